#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vb {

// The notification-area icon and its pop-up menu. The menu's first entry
// says what it will do ("Show Vellumbox" while the window is hidden, "Hide
// Vellumbox" while it shows), whichever button opened the menu; a left
// click on the icon asks for the window to come back.
class TrayController final : public QObject {
    Q_OBJECT
public:
    // `isHidden` tells whether the main window is hidden to the tray; the
    // menu holds `showHide` first, then `entries` (nullptr for a separator).
    TrayController(QWidget *window, QAction *showHide, const QList<QAction *> &entries,
                   std::function<bool()> isHidden, QObject *parent = nullptr);

    void show();
    void hide();
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    // A left click on the icon.
    void iconClicked();

private:
    void captionShowHide();

    QAction *m_showHide = nullptr;
    std::function<bool()> m_isHidden;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace vb
