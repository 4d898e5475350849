#pragma once

#include <QRect>
#include <QSize>

namespace vb {

// Where a picture goes in scale-to-fit mode: its natural size, shrunk one
// percent at a time (fractions dropped) until it lies at least 10 pixels
// inside the viewing area on both axes, but never below 1 percent; then
// centred, with 5 pixels held back, rounding toward zero. The result can
// start left of or above the area when even 1 percent does not fit.
QRect fitImage(QSize picture, QSize area);

} // namespace vb
