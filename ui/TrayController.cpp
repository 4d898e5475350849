#include "ui/TrayController.h"

#include "ui/AppIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace vb {

TrayController::TrayController(QWidget *window, QAction *showHide,
                               const QList<QAction *> &entries, std::function<bool()> isHidden,
                               QObject *parent)
    : QObject(parent)
    , m_showHide(showHide)
    , m_isHidden(std::move(isHidden)) {
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->addAction(showHide);
    for (QAction *entry : entries) {
        if (entry)
            m_menu->addAction(entry);
        else
            m_menu->addSeparator();
    }
    connect(m_menu, &QMenu::aboutToShow, this, &TrayController::captionShowHide);

    m_icon = new QSystemTrayIcon(appIcon(), this);
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setToolTip(QStringLiteral("Vellumbox"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                captionShowHide();
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT iconClicked();
            });
}

void TrayController::show() {
    m_icon->show();
}

void TrayController::hide() {
    m_icon->hide();
}

void TrayController::captionShowHide() {
    m_showHide->setText(m_isHidden() ? QStringLiteral("Show Vellumbox")
                                     : QStringLiteral("Hide Vellumbox"));
}

} // namespace vb
