/*
 * Packs a QColor into the settings' 0x00BBGGRR integer and back; alpha is dropped.
 */
#include "ui/ColorValue.h"

namespace vb {

int colorValue(const QColor &color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor colorOf(int value) {
    if (value < 0)
        return QColor(Qt::blue);
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace vb
