/*
 * Sets up the tray icon with its context menu, and moves the main window between shown and hidden.
 * The show/hide action leads to toggleWindow, and a click on the icon leads to
 * bringWindowBackFromIcon. m_hidden records whether this controller last hid the window;
 * captionShowHide reads it to relabel the first menu entry whenever the menu is about to show or
 * the icon is activated. Hooks let the caller replace tray detection, add a desktop-level
 * activation and block toggling while a dialog is open.
 */
#include "ui/TrayController.h"

#include "ui/AppIcon.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace vb {

TrayController::TrayController(QWidget *window, QAction *showHide, const QList<QAction *> &entries,
                               Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_showHide(showHide)
    , m_hooks(std::move(hooks)) {
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->addAction(showHide);
    for (QAction *entry : entries) {
        if (entry)
            m_menu->addAction(entry);
        else
            m_menu->addSeparator();
    }
    connect(showHide, &QAction::triggered, this, &TrayController::toggleWindow);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayController::captionShowHide);

    m_icon = new QSystemTrayIcon(appIcon(), this);
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setToolTip(QStringLiteral("Vellumbox"));
    m_icon->setContextMenu(m_menu);
    // Every activation relabels the entry first, because the menu may be about to open; only a
    // plain click (Trigger) brings the window back.
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                captionShowHide();
                if (reason == QSystemTrayIcon::Trigger)
                    bringWindowBackFromIcon();
            });
}

bool TrayController::isAvailable() const {
    return m_hooks.trayAvailable ? m_hooks.trayAvailable()
                                 : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::showIcon() {
    m_icon->show();
}

void TrayController::hideIcon() {
    m_icon->hide();
}

void TrayController::hideWindow() {
    if (m_hidden)
        return;
    // Without a tray the window is only minimised, and m_hidden stays false, so the next toggle
    // tries to hide again instead of showing.
    if (!isAvailable()) {
        m_window->showMinimized();
        return;
    }
    m_window->hide();
    m_hidden = true;
}

void TrayController::bringWindowBack() {
    // Only the minimised bit is cleared, so a maximised or full-screen state is kept.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_hooks.activateWindow)
        m_hooks.activateWindow();
    // Set last, after any hook has run, so captionShowHide labels the entry for hiding from now
    // on.
    m_hidden = false;
}

void TrayController::bringWindowBackFromIcon() {
    bringWindowBack();
    const QScreen *where =
        m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // Only the horizontal position is checked, against the width of the screen's geometry; a
    // window starting beyond it moves to x 200 and keeps its y.
    if (where && m_window->x() > where->geometry().width())
        m_window->move(200, m_window->y());
}

void TrayController::toggleWindow() {
    if (m_hooks.dialogOpen && m_hooks.dialogOpen())
        return;
    if (m_hidden)
        bringWindowBack();
    else
        hideWindow();
}

void TrayController::captionShowHide() {
    m_showHide->setText(m_hidden ? QStringLiteral("Show Vellumbox")
                                 : QStringLiteral("Hide Vellumbox"));
}

} // namespace vb
