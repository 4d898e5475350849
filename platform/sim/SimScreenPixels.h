#pragma once

#include "platform/ScreenSource.h"

namespace vb {

// A simulated desktop's pixels: one picture standing for every monitor,
// its top-left corner at `origin` of the virtual screen. Tests paint it and
// count the grabs.
class SimScreenPixels final : public ScreenSource {
public:
    SimScreenPixels();

    // What the screen shows from now on.
    void setPicture(const QImage &picture, QPoint origin = {});
    // The screen cannot be read (a grab yields a null image).
    void setBroken(bool broken) { m_broken = broken; }
    int grabCount() const { return m_grabs; }

    QRect virtualScreen() override;
    QImage grab(const QRect &area) override;

private:
    QImage m_picture;
    QPoint m_origin;
    bool m_broken = false;
    int m_grabs = 0;
};

} // namespace vb
