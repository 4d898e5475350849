#pragma once

#include "platform/PlatformTypes.h"

#include <QPoint>
#include <QString>

namespace vb {

class WindowSystem;

// The two window primitives every paste path shares: bring the target window
// forward, and find a window by its title.

// Brings `window` to the foreground with the keyboard focus. A minimised
// window is only restored (restoring activates it); nothing else happens then
// and caretPos is untouched. Otherwise, when another program is in front, the
// caret position of its focused control is read first, in screen
// coordinates, into caretPos (left untouched when it cannot be told); then the
// window is raised and activated. When one of this program's own windows is
// in front no caret is read. A refused activation is not reported: the
// keystrokes that follow then go to whatever window has the focus.
void makeWindowActive(WindowSystem &windows, WindowHandle window, QPoint &caretPos);

// The first visible window whose whole title equals `title` exactly (letter
// case included), or 0. Top-level windows are searched in stacking order,
// topmost first; each one is tried before its descendants, and its
// descendants (depth first) before the next top-level window, so a matching
// child of an upper window wins over a lower top-level window. Titles are
// compared as they are read, on their first 255 characters. An empty title
// matches nothing.
WindowHandle handleFromTitle(WindowSystem &windows, const QString &title);

} // namespace vb
