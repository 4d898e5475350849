#pragma once

#include "platform/PlatformTypes.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace vb {

// The desktop's windows and the processes that own them.
class WindowSystem {
public:
    WindowSystem() = default;
    virtual ~WindowSystem() = default;
    WindowSystem(const WindowSystem &) = delete;
    WindowSystem &operator=(const WindowSystem &) = delete;

    // The top-level window the user is working in; 0 when none.
    virtual WindowHandle foregroundWindow() = 0;
    // Whole title; empty for none or an unknown window.
    virtual QString windowTitle(WindowHandle window) = 0;
    // Class name (on X11 the class part of WM_CLASS).
    virtual QString windowClass(WindowHandle window) = 0;
    virtual bool isWindowVisible(WindowHandle window) = 0;
    virtual bool isMinimized(WindowHandle window) = 0;
    // The owning process id; 0 when it cannot be told.
    virtual qint64 windowProcessId(WindowHandle window) = 0;
    // Full path of a process's executable; empty when it cannot be told.
    virtual QString processExecutable(qint64 processId) = 0;
    // True for windows of this process (where the program itself is in front).
    virtual bool isOwnWindow(WindowHandle window) = 0;
    // Asks to be told when the foreground window may have changed: `changed`
    // then runs from the event loop of the calling thread. False when this
    // desktop cannot tell, and the caller has to look for itself from time
    // to time. An empty function stops the notices.
    virtual bool watchForeground(std::function<void()> changed) {
        (void)changed;
        return false;
    }

    // Top-level windows in the system's order, topmost first.
    virtual QList<WindowHandle> topLevelWindows() = 0;
    // Every descendant of a window, depth first, parents before children.
    virtual QList<WindowHandle> descendantWindows(WindowHandle window) = 0;

    // Restores a minimised window.
    virtual void restoreWindow(WindowHandle window) = 0;
    // Moves a window to the top of the stacking order without moving it.
    virtual void raiseWindow(WindowHandle window) = 0;
    // Makes a window the foreground window with the keyboard focus; false when
    // the system refused.
    virtual bool activateWindow(WindowHandle window) = 0;

    // Where the text caret of the foreground program is, in screen
    // coordinates; nothing when it cannot be told (X11 has no caret position;
    // that backend answers with the pointer position).
    virtual std::optional<QPoint> caretPosition() = 0;
    virtual QPoint pointerPosition() = 0;
    // The screen containing a point, and the part of it not taken by panels.
    virtual QRect screenGeometry(QPoint at) = 0;
    virtual QRect workArea(QPoint at) = 0;
};

} // namespace vb
