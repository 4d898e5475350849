#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <xcb/xcb.h>

#include <memory>

namespace vb {

// Frees a reply or error that xcb allocated with malloc.
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// Whether the server time `time` is not earlier than `reference`. Server
// times wrap around after 49 days, so they are compared by their difference.
inline bool timeNotBefore(xcb_timestamp_t time, xcb_timestamp_t reference) {
    return int32_t(time - reference) >= 0;
}

// One connection to the X server with its default screen and an atom cache.
// Closes the connection on destruction. Backend services each own one, so
// that their event streams stay apart.
class XcbConnection {
public:
    // Connects to `display` (nullptr: $DISPLAY).
    explicit XcbConnection(const char *display = nullptr);
    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    // False when no X server could be reached; every other call then returns
    // empty values.
    bool isValid() const { return m_connection != nullptr && m_screen != nullptr; }
    xcb_connection_t *get() const { return m_connection; }
    xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen ? m_screen->root : XCB_NONE; }
    int fileDescriptor() const;

    // The atom for a name, interned on first use and cached; XCB_NONE when
    // the server does not answer.
    xcb_atom_t atom(const QByteArray &name);
    // The name of an atom (cached); empty for XCB_NONE or an unknown atom.
    QByteArray atomName(xcb_atom_t atom);

    void flush();
    // Flushes and waits until the server has processed every request sent so
    // far, so their effects are visible to other clients when it returns.
    void sync();

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;
};

} // namespace vb
