#include "ui/ReadableColor.h"

#include <algorithm>
#include <cmath>

namespace vb {

namespace {

// Enough for small text to be read comfortably (the usual guideline for
// body text).
constexpr double kReadableContrast = 4.5;

double channelLuminance(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor &first, const QColor &second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableTextColor(const QColor &wanted, const QColor &background, const QColor &fallback) {
    if (contrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    if (fallback.isValid() && contrastRatio(fallback, background) >= kReadableContrast)
        return fallback;
    // Same hue, moved in lightness away from the background: black and white
    // are the ends, and one of them always reads on any background.
    const bool darkBackground = luminance(background) < 0.18;
    const QColor hsl = wanted.toHsl();
    const float hue = std::max(hsl.hslHueF(), 0.0f); // greys have no hue (-1)
    QColor shifted = wanted;
    for (int step = 1; step <= 20; ++step) {
        const float part = float(step) / 20.0f;
        const float lightness = darkBackground ? hsl.lightnessF() + (1.0f - hsl.lightnessF()) * part
                                               : hsl.lightnessF() * (1.0f - part);
        shifted = QColor::fromHslF(hue, hsl.hslSaturationF(), lightness).toRgb();
        if (contrastRatio(shifted, background) >= kReadableContrast)
            return shifted;
    }
    return shifted;
}

} // namespace vb
