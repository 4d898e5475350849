#pragma once

#include "platform/x11/XcbConnection.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vb {

// Tells when the window manager's _NET_ACTIVE_WINDOW hint on the root window
// changes, so that following the foreground window costs nothing while the
// user stays in one window. It listens on a connection of its own: property
// notices are the only events that connection ever receives, and they never
// mix with the replies of the connection that asks about windows.
class ActiveWindowWatcher {
public:
    // Connects to `display` (nullptr: $DISPLAY) and selects property-change
    // events on the root window. `changed` runs from the event loop of the
    // thread that made the watcher, once for each batch of notices that
    // names the hint.
    ActiveWindowWatcher(const char *display, std::function<void()> changed);
    ~ActiveWindowWatcher();
    ActiveWindowWatcher(const ActiveWindowWatcher &) = delete;
    ActiveWindowWatcher &operator=(const ActiveWindowWatcher &) = delete;

    bool isValid() const { return m_connection.isValid(); }

private:
    void readEvents();

    XcbConnection m_connection;
    xcb_atom_t m_activeWindowAtom = XCB_NONE;
    std::function<void()> m_changed;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vb
