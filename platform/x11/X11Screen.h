#pragma once

#include "platform/ScreenSource.h"
#include "platform/x11/XcbConnection.h"

namespace vb {

// The X server's screen: the root window, which spans every monitor (one
// X screen with RandR or Xinerama), read with GetImage.
class X11Screen final : public ScreenSource {
public:
    explicit X11Screen(const char *display = nullptr);

    bool isValid() const { return m_connection.isValid(); }

    QRect virtualScreen() override;
    QImage grab(const QRect &area) override;

private:
    XcbConnection m_connection;
};

} // namespace vb
