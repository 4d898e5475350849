#pragma once

#include <QColor>

namespace vb {

// The contrast ratio of two colours by their relative luminance, from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor &first, const QColor &second);

// The colour to draw text the user coloured `wanted` on `background`:
// `wanted` itself when it reads well there; otherwise the palette's own
// `fallback` (its link colour) when that does; otherwise `wanted` made lighter
// (on a dark background) or darker (on a light one) until it reads well. A
// colour chosen on a light desktop stays readable when the desktop turns dark.
QColor readableTextColor(const QColor &wanted, const QColor &background, const QColor &fallback);

} // namespace vb
