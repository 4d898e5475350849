#pragma once

#include "platform/WindowSystem.h"
#include "platform/x11/ActiveWindowWatcher.h"
#include "platform/x11/XcbConnection.h"

#include <QByteArray>

#include <memory>

struct _XDisplay;

namespace vb {

// The desktop's windows on X11. Window handles are XIDs of client top-level
// windows (the windows programs create, not the window manager's frames).
//
// Uses the window manager's EWMH hints where it announces them (the active
// window, the stacking list, activation and restacking requests) and plain
// X requests otherwise. Owns its own connection, plus an Xlib one opened on
// first use for the X-Resource process lookup.
class X11Windows final : public WindowSystem {
public:
    // Connects to `display` (nullptr: $DISPLAY).
    explicit X11Windows(const char *display = nullptr);
    ~X11Windows() override;

    bool isValid() const { return m_connection.isValid(); }

    // _NET_ACTIVE_WINDOW; without a window manager that keeps it (or when it
    // names a window that has gone), the window with the input focus,
    // climbed to its top-level client window.
    WindowHandle foregroundWindow() override;
    // _NET_WM_NAME, else WM_NAME.
    QString windowTitle(WindowHandle window) override;
    // The class part of WM_CLASS.
    QString windowClass(WindowHandle window) override;
    // Shown on the screen, or minimised (a minimised window is still a shown
    // window, as the taskbar shows it); false for withdrawn windows.
    bool isWindowVisible(WindowHandle window) override;
    // _NET_WM_STATE_HIDDEN or an iconic WM_STATE.
    bool isMinimized(WindowHandle window) override;
    // _NET_WM_PID, else the client's process as X-Resource reports it.
    qint64 windowProcessId(WindowHandle window) override;
    // /proc/<pid>/exe.
    QString processExecutable(qint64 processId) override;
    bool isOwnWindow(WindowHandle window) override;
    // Through the window manager's _NET_ACTIVE_WINDOW hint; false without a
    // window manager that keeps it (the input focus alone sends no notice a
    // client can select on the root window).
    bool watchForeground(std::function<void()> changed) override;

    // _NET_CLIENT_LIST_STACKING reversed, else the root's children reversed.
    QList<WindowHandle> topLevelWindows() override;
    QList<WindowHandle> descendantWindows(WindowHandle window) override;

    // Un-iconifies (through the window manager's activation request where
    // there is one) and waits, boundedly, until it has happened.
    void restoreWindow(WindowHandle window) override;
    void raiseWindow(WindowHandle window) override;
    // Asks the window manager to activate the window (as a pager would, which
    // its focus-stealing rules allow), or maps, raises and focuses it
    // without one; then waits, boundedly, until the window has the focus.
    bool activateWindow(WindowHandle window) override;

    // The pointer position: X11 has no caret position to offer.
    std::optional<QPoint> caretPosition() override;
    QPoint pointerPosition() override;
    // From QScreen when the application has screens, else the root window
    // and _NET_WORKAREA.
    QRect screenGeometry(QPoint at) override;
    QRect workArea(QPoint at) override;

private:
    struct DisplayCloser {
        void operator()(_XDisplay *display) const;
    };
    struct Property {
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        QByteArray data;
    };

    Property property(xcb_window_t window, const QByteArray &name, xcb_atom_t type,
                      quint32 maxLongs = 1u << 16);
    QList<quint32> cardinals(xcb_window_t window, const QByteArray &name, xcb_atom_t type);
    bool windowManagerSupports(const QByteArray &hint);
    bool isManagedClient(xcb_window_t window);
    bool exists(xcb_window_t window);
    QList<xcb_window_t> children(xcb_window_t window);
    xcb_window_t parentOf(xcb_window_t window);
    xcb_window_t findClient(xcb_window_t window, int depth);
    quint32 wmState(xcb_window_t window);
    bool focusIsIn(xcb_window_t window);
    xcb_timestamp_t serverTime();
    void sendRootMessage(xcb_window_t window, const QByteArray &type, quint32 d0, quint32 d1,
                         quint32 d2);
    qint64 resourceProcessId(xcb_window_t window);

    XcbConnection m_connection;
    std::unique_ptr<ActiveWindowWatcher> m_activeWatcher;
    xcb_window_t m_timeWindow = XCB_NONE; // ours, for server timestamps
    QByteArray m_displayName;
    std::unique_ptr<_XDisplay, DisplayCloser> m_xlib;
    bool m_xlibTried = false;
};

} // namespace vb
