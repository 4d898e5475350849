/*
 * Wraps one XCB connection: the constructor connects and selects the screen that the display
 * string names. atom and atomName intern and look up atoms through a two-way cache, so each name
 * or atom costs at most one round trip per connection. After a failed connect the object holds no
 * connection, and every method then returns an empty result or does nothing.
 */
#include "platform/x11/XcbConnection.h"

#include <cstdlib>

namespace vb {

XcbConnection::XcbConnection(const char *display) {
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even on failure, and that object still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // screenNumber comes from the display string; if the setup lists fewer screens, m_screen is
    // null.
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_screen = it.rem ? it.data : nullptr;
}

XcbConnection::~XcbConnection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

int XcbConnection::fileDescriptor() const {
    return m_connection ? xcb_get_file_descriptor(m_connection) : -1;
}

xcb_atom_t XcbConnection::atom(const QByteArray &name) {
    if (!m_connection || name.isEmpty())
        return XCB_NONE;
    if (const auto it = m_atoms.constFind(name); it != m_atoms.cend())
        return *it;
    // only_if_exists is 0, so the server creates the atom when needed. A failed reply is not
    // cached, so the next call asks again.
    const auto cookie =
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.constData());
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    if (!reply)
        return XCB_NONE;
    m_atoms.insert(name, reply->atom);
    m_names.insert(reply->atom, name);
    return reply->atom;
}

QByteArray XcbConnection::atomName(xcb_atom_t atom) {
    if (!m_connection || atom == XCB_NONE)
        return {};
    if (const auto it = m_names.constFind(atom); it != m_names.cend())
        return *it;
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    const QByteArray name(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    // Filling both maps keeps atom from asking again for a name learned here.
    m_names.insert(atom, name);
    m_atoms.insert(name, atom);
    return name;
}

void XcbConnection::flush() {
    if (m_connection)
        xcb_flush(m_connection);
}

// Blocks until the server has processed every request sent before it; the reply itself is
// discarded.
void XcbConnection::sync() {
    if (!m_connection)
        return;
    // Any request with a reply is a round trip; the server answers in order.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace vb
