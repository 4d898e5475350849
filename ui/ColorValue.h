#pragma once

#include <QColor>

namespace vb {

// Colours as the settings keep them: 0x00BBGGRR (red in the low byte).
int colorValue(const QColor &color);
// A negative value is a system colour code: it is shown as the link default.
QColor colorOf(int value);

} // namespace vb
