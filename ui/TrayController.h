#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vb {

// The notification-area icon and its pop-up menu, and the main window's
// hiding to it and coming back. The menu's first entry says what it will do
// ("Show Vellumbox" while the window is hidden, "Hide Vellumbox" while it
// shows), whichever button opened the menu; a left click on the icon brings
// the window back.
class TrayController final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whether a notification area exists to hide the window into (empty:
        // ask the desktop).
        std::function<bool()> trayAvailable;
        // Brings the window to the front through the desktop (the window
        // manager may not listen to Qt's polite request alone).
        std::function<void()> activateWindow;
        // True while a dialog is open that the show/hide entry must not
        // take the window away from.
        std::function<bool()> dialogOpen;
    };

    // The menu holds `showHide` first, then `entries` (nullptr for a
    // separator); `showHide` is wired here.
    TrayController(QWidget *window, QAction *showHide, const QList<QAction *> &entries, Hooks hooks,
                   QObject *parent = nullptr);

    bool isAvailable() const;
    // Shows or hides the icon.
    void showIcon();
    void hideIcon();
    QMenu *menu() const { return m_menu; }

    bool isWindowHidden() const { return m_hidden; }
    // Hides the window to the notification area; without one it stays on
    // the taskbar, minimised (a hidden window could not be brought back).
    void hideWindow();
    // Brings the window back on screen and to the front.
    void bringWindowBack();
    // The icon was clicked: back, and onto the screen when its left edge
    // lies beyond it.
    void bringWindowBackFromIcon();
    // "Show Vellumbox" / "Hide Vellumbox" (nothing while a dialog is open).
    void toggleWindow();

private:
    void captionShowHide();

    QWidget *m_window = nullptr;
    QAction *m_showHide = nullptr;
    Hooks m_hooks;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    bool m_hidden = false;
};

} // namespace vb
