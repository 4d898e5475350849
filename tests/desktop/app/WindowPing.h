#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>

namespace vb::test {

// Asks a window whether its program is still answering, as a window manager
// does before it offers to kill a program that hangs: a _NET_WM_PING client
// message, which the window's toolkit answers from its event loop by sending
// the message back to the root window. Qt lists _NET_WM_PING in the
// WM_PROTOCOLS of every top-level window and answers on the thread that runs
// the event loop, so the round trip is the time the event loop takes to get
// to a new event: how long a click or a repaint would wait. Qt sends the
// answer to the clients that listen for structure changes of the root window
// (and to the window manager), which any number of clients may do.
class WindowPing {
public:
    using Clock = std::chrono::steady_clock;

    explicit WindowPing(xcb_window_t window)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_window(window) {
        xcb_connection_t *c = m_connection.get();
        if (xcb_connection_has_error(c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_protocols = intern("WM_PROTOCOLS");
        m_ping = intern("_NET_WM_PING");
        // Added to the root's mask for this client only.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    bool isValid() const {
        return !xcb_connection_has_error(m_connection.get()) && m_protocols != XCB_NONE &&
               m_ping != XCB_NONE;
    }

    // Sends one ping and waits up to `timeout` for its answer; the round
    // trip, or nothing when no answer came.
    std::optional<Clock::duration> roundTrip(std::chrono::milliseconds timeout) {
        xcb_connection_t *c = m_connection.get();
        const uint32_t serial = ++m_serial;
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = m_window;
        ping.type = m_protocols;
        ping.data.data32[0] = m_ping;
        ping.data.data32[1] = serial; // the timestamp field, echoed back
        ping.data.data32[2] = m_window;
        char event[32] = {};
        std::memcpy(event, &ping, sizeof ping);
        const Clock::time_point sent = Clock::now();
        xcb_send_event(c, 0, m_window, XCB_EVENT_MASK_NO_EVENT, event);
        xcb_flush(c);
        const Clock::time_point until = sent + timeout;
        for (;;) {
            while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(raw,
                                                                                       &std::free);
                if ((raw->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(raw);
                if (answer->window == m_root && answer->type == m_protocols &&
                    answer->data.data32[0] == m_ping && answer->data.data32[1] == serial)
                    return Clock::now() - sent;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= std::chrono::milliseconds(0) || xcb_connection_has_error(c))
                return std::nullopt;
            pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&pfd, 1, int(left.count()) + 1);
        }
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
    };

    xcb_atom_t intern(const char *name) {
        xcb_connection_t *c = m_connection.get();
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    uint32_t m_serial = 0;
};

} // namespace vb::test
