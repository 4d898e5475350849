#include "ui/PickerPlacement.h"

namespace vb {

namespace {

// Moves `frame` into `area`: first so its far edges are inside, then so its
// near edges are, which wins when the frame is larger than the area.
QRect keptInside(QRect frame, const QRect &area) {
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    return frame;
}

// The gap between the picker and its preview.
constexpr int kPreviewGap = 2;

} // namespace

QPoint placePicker(QSize size, QPoint anchor, const QRect &workArea) {
    return keptInside(QRect(anchor, size), workArea).topLeft();
}

QPoint placePreview(QSize size, const QRect &picker, const QRect &workArea) {
    const int roomRight = workArea.right() - picker.right() - kPreviewGap;
    const int roomLeft = picker.left() - workArea.left() - kPreviewGap;
    const bool right = roomRight >= size.width() || roomRight >= roomLeft;
    const int x =
        right ? picker.right() + 1 + kPreviewGap : picker.left() - kPreviewGap - size.width();
    return keptInside(QRect(QPoint(x, picker.top()), size), workArea).topLeft();
}

} // namespace vb
