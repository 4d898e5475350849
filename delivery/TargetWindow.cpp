/*
 * Implements the two window primitives on WindowSystem. makeWindowActive() restores a window, or
 * raises and activates it. handleFromTitle() walks each top-level window and then its descendants,
 * testing every one with qualifies().
 */
#include "delivery/TargetWindow.h"

#include "platform/WindowSystem.h"

namespace vb {

namespace {

// Window titles are read into a buffer of 256 characters with its terminator.
constexpr qsizetype kTitleReadLength = 255;

bool qualifies(WindowSystem &windows, WindowHandle window, const QString &title) {
    // Cut to the length the title buffer holds before comparing, so a longer title can never equal
    // `title` in full.
    const QString windowTitle = windows.windowTitle(window).left(kTitleReadLength);
    return !windowTitle.isEmpty() && windows.isWindowVisible(window) && windowTitle == title;
}

} // namespace

void makeWindowActive(WindowSystem &windows, WindowHandle window, QPoint &caretPos) {
    if (windows.isMinimized(window)) {
        windows.restoreWindow(window);
        return;
    }
    const WindowHandle foreground = windows.foregroundWindow();
    // Only another program's caret is saved. When this program's window is in front, caretPos
    // keeps its earlier value.
    if (!windows.isOwnWindow(foreground)) {
        // Read before the switch: afterwards the caret belongs to the target.
        if (const auto caret = windows.caretPosition())
            caretPos = *caret;
    }
    windows.raiseWindow(window);
    windows.activateWindow(window);
}

WindowHandle handleFromTitle(WindowSystem &windows, const QString &title) {
    for (const WindowHandle topLevel : windows.topLevelWindows()) {
        if (qualifies(windows, topLevel, title))
            return topLevel;
        for (const WindowHandle descendant : windows.descendantWindows(topLevel)) {
            if (qualifies(windows, descendant, title))
                return descendant;
        }
    }
    // 0 is the handle that stands for "no window".
    return 0;
}

} // namespace vb
