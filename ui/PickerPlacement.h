#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vb {

// Where the paste picker and its preview go on the screen. Pure functions
// over rectangles in screen coordinates, so every case can be checked
// without a desktop.

// The top-left corner for a picker of `size` that opens at `anchor` (the
// caret, or the pointer when no caret can be read). The picker's top-left
// corner goes at the anchor; then it is kept inside `workArea` (the screen
// less its panels): moved up when its bottom is below the area, left when
// its right edge is beyond it, then down and right when it starts above or
// left of it, so that a panel on any edge never covers it. A picker larger
// than the area keeps its top-left corner in view.
QPoint placePicker(QSize size, QPoint anchor, const QRect &workArea);

// The top-left corner for a preview window of `size` beside the picker
// occupying `picker`: right of it when it fits in `workArea`, else left of
// it when that fits, else on whichever side has more room; its top level
// with the picker's, then kept inside the area as the picker is.
QPoint placePreview(QSize size, const QRect &picker, const QRect &workArea);

} // namespace vb
