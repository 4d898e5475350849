#pragma once

#include <QImage>
#include <QRect>

namespace vb {

// The pixels the desktop shows: every monitor together as one virtual
// screen, in the coordinates of the box around them all.
class ScreenSource {
public:
    ScreenSource() = default;
    virtual ~ScreenSource() = default;
    ScreenSource(const ScreenSource &) = delete;
    ScreenSource &operator=(const ScreenSource &) = delete;

    // The box around all monitors; empty when the desktop cannot be reached.
    virtual QRect virtualScreen() = 0;
    // What the screen shows now inside `area` (virtual-screen coordinates,
    // clipped to the virtual screen), including windows drawn by a
    // compositor; a null image when it cannot be read.
    virtual QImage grab(const QRect &area) = 0;
};

} // namespace vb
