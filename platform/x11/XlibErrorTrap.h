#pragma once

struct _XDisplay;

namespace vb {

// Keeps Xlib's default error handler, which ends the process, away from a
// stretch of requests: errors raised while a trap is alive are dropped (the
// failing request simply has no effect). Xlib's handler is process-wide, so
// the previous one is put back when the trap ends. Synchronises with the
// server at both ends so that only the requests in between are covered.
class XlibErrorTrap {
public:
    explicit XlibErrorTrap(_XDisplay *display);
    ~XlibErrorTrap();
    XlibErrorTrap(const XlibErrorTrap &) = delete;
    XlibErrorTrap &operator=(const XlibErrorTrap &) = delete;

private:
    _XDisplay *m_display;
    // Xlib's XErrorHandler, kept without Xlib's header (its macros clash
    // with Qt's); cast back before it is put back.
    void (*m_previous)() = nullptr;
};

} // namespace vb
