// Makes COUNT distinct text copies exactly INTERVAL_MS apart, as COUNT
// programs would: each copy is its own window taking the CLIPBOARD
// selection, answering for its own text only, and only for requests routed
// to it while it owned the selection (the server routes to the current
// owner). The programs are started beforehand, so the copies' times are not
// blurred by process start-ups.
//
//   vb_burst_copier COUNT INTERVAL_MS PREFIX
//
// Copy i offers "PREFIX i" as UTF8_STRING, STRING, TEXT and
// text/plain;charset=utf-8. After the last copy it keeps answering until
// another program takes the selection or it is killed, then prints how far
// apart the copies were made.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t intern(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

class Copier {
public:
    Copier(xcb_connection_t *c, xcb_window_t root, int count, const std::string &prefix)
        : m_c(c) {
        m_clipboard = intern(c, "CLIPBOARD");
        m_targets = intern(c, "TARGETS");
        for (const char *name : {"UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
            m_textTargets.push_back(intern(c, name));
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            m_windows.push_back(window);
            m_texts.push_back(prefix + " " + std::to_string(i));
        }
        xcb_flush(c);
    }

    void copy(int index) {
        xcb_set_selection_owner(m_c, m_windows.at(size_t(index)), m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    // Handles the events waiting; false once the last copy has been
    // replaced by another program's (or the connection is gone).
    bool serve() {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_c)) {
            Reply<xcb_generic_event_t> event(raw);
            const int type = raw->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                const auto *clear = reinterpret_cast<xcb_selection_clear_event_t *>(raw);
                if (clear->owner == m_windows.back())
                    return false;
            } else if (type == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<xcb_selection_request_event_t *>(raw));
            }
        }
        xcb_flush(m_c);
        return !xcb_connection_has_error(m_c);
    }

private:
    void answer(const xcb_selection_request_event_t &request) {
        const auto it = std::find(m_windows.cbegin(), m_windows.cend(), request.owner);
        xcb_atom_t property = request.property ? request.property : request.target;
        const bool text = std::find(m_textTargets.cbegin(), m_textTargets.cend(), request.target) !=
                          m_textTargets.cend();
        if (it == m_windows.cend()) {
            property = XCB_NONE;
        } else if (request.target == m_targets) {
            std::vector<xcb_atom_t> atoms = {m_targets};
            atoms.insert(atoms.end(), m_textTargets.cbegin(), m_textTargets.cend());
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        } else if (text) {
            const std::string &value = m_texts.at(size_t(it - m_windows.cbegin()));
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, uint32_t(value.size()), value.data());
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        char buffer[32] = {};
        std::memcpy(buffer, &notify, sizeof(notify));
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
    }

    xcb_connection_t *m_c;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    std::vector<xcb_atom_t> m_textTargets;
    std::vector<xcb_window_t> m_windows;
    std::vector<std::string> m_texts;
};

volatile std::sig_atomic_t g_stop = 0;

// Serves requests until `until`; false once the copier is done.
bool serveUntil(Copier &copier, int fd, Clock::time_point until) {
    for (;;) {
        if (g_stop || !copier.serve())
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        // poll() counts whole milliseconds; the last one is slept in short
        // steps, answering in between.
        if (left > 1500) {
            pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(left / 1000) - 1) < 0 && errno != EINTR)
                return false;
        } else {
            const timespec pause = {0, long(std::min<long long>(left, 200)) * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s COUNT INTERVAL_MS PREFIX\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::chrono::milliseconds interval(std::atoi(argv[2]));
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    Copier copier(c, screens.data->root, count, argv[3]);
    const int fd = xcb_get_file_descriptor(c);

    struct sigaction stop = {};
    stop.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &stop, nullptr);

    std::vector<Clock::time_point> made;
    const Clock::time_point start = Clock::now();
    bool serving = true;
    for (int i = 0; i < count && serving; ++i) {
        serving = serveUntil(copier, fd, start + i * interval);
        copier.copy(i);
        made.push_back(Clock::now());
    }
    while (serving && !g_stop) {
        pollfd pfd = {fd, POLLIN, 0};
        if (::poll(&pfd, 1, -1) < 0 && errno != EINTR)
            break;
        serving = copier.serve();
    }
    double shortest = 1e9, longest = 0;
    for (size_t i = 1; i < made.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(made[i] - made[i - 1]).count();
        shortest = std::min(shortest, ms);
        longest = std::max(longest, ms);
    }
    std::printf("burst copier: %zu copies made, %.1f to %.1f ms apart\n", made.size(), shortest,
                longest);
    xcb_disconnect(c);
    return 0;
}
