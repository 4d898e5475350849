#pragma once

#include "platform/ScreenSource.h"
#include "platform/x11/XcbConnection.h"

#include <optional>

namespace vb {

// The X server's screen: the root window, which spans every monitor (one
// X screen with RandR or Xinerama). Read through shared memory (MIT-SHM)
// when the server offers it and can attach this process's segments, which
// spares the copy of every pixel over the connection; otherwise, and from
// the first grab whose segment the server could not attach (a remote
// display), with GetImage. Either way gives the same pixels.
class X11Screen final : public ScreenSource {
public:
    enum class Transfer {
        Automatic, // shared memory when it works, GetImage otherwise
        Copied,    // GetImage only
    };

    explicit X11Screen(const char *display = nullptr, Transfer transfer = Transfer::Automatic);

    bool isValid() const { return m_connection.isValid(); }
    // Whether grabs go through shared memory (as far as is known: until a
    // grab has tried, whether the server offers it).
    bool usesSharedMemory() const { return m_sharedMemory; }

    QRect virtualScreen() override;
    QImage grab(const QRect &area) override;

private:
    // `area` through a shared segment; nothing when that failed (and then
    // shared memory is not tried again).
    std::optional<QImage> grabShared(const QRect &area);
    QImage grabCopied(const QRect &area);

    XcbConnection m_connection;
    bool m_sharedMemory = false;
};

} // namespace vb
