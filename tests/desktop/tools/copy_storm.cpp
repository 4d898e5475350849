// A steady stream of copies, as a script or a clipboard sync tool makes
// them, for the desktop tests of the program:
//
//   vb_copy_storm COUNT INTERVAL_MS PREFIX [progress]
//
// Copy i (from 0) offers "PREFIX i" as UTF8_STRING and
// text/plain;charset=utf-8. Each copy is a window of its own taking the
// CLIPBOARD selection, made beforehand, as COUNT programs already running
// would be: a copy answers only for itself, and only while it owns the
// selection (the server hands requests to the current owner).
//
// Copy i is made at start + i * INTERVAL_MS, but not before copy i - 1 has
// been read (its text asked for), or a second has passed since it was made.
// A copy that no program read before the next one replaced it is lost to
// every clipboard manager; how soon a reader gets to a copy depends on the
// machine's load, and waiting for it keeps the stream about what the tests
// look at, how the program copes with copies that keep coming.
//
// Prints "ready" once the windows exist and waits for a line on its standard
// input before copying; prints "copied N in T ms" after the last copy, then
// answers until another program takes the selection or it is killed. With
// "progress", also prints "made I" as copy I is made.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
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

class Storm {
public:
    Storm(xcb_connection_t *c, xcb_window_t root, int count, const std::string &prefix)
        : m_c(c)
        , m_clipboard(intern(c, "CLIPBOARD"))
        , m_targets(intern(c, "TARGETS"))
        , m_texts{intern(c, "UTF8_STRING"), intern(c, "text/plain;charset=utf-8")} {
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            m_windows.push_back(window);
            m_values.push_back(prefix + " " + std::to_string(i));
        }
        m_read.assign(size_t(count), false);
        xcb_flush(c);
    }

    bool isValid() const { return m_clipboard != XCB_NONE && !xcb_connection_has_error(m_c); }

    void copy(size_t index) {
        xcb_set_selection_owner(m_c, m_windows.at(index), m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    // Whether copy `index` has been asked for its text.
    bool wasRead(size_t index) const { return m_read.at(index); }

    // Answers what is waiting; false once the last copy has been replaced by
    // another program's, or the server is gone.
    bool serve() {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_c)) {
            Reply<xcb_generic_event_t> event(raw);
            switch (raw->response_type & 0x7f) {
            case XCB_SELECTION_CLEAR:
                if (reinterpret_cast<xcb_selection_clear_event_t *>(raw)->owner == m_windows.back())
                    return false;
                break;
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<xcb_selection_request_event_t *>(raw));
                break;
            default:
                break;
            }
        }
        xcb_flush(m_c);
        return !xcb_connection_has_error(m_c);
    }

private:
    void answer(const xcb_selection_request_event_t &request) {
        const auto own = std::find(m_windows.cbegin(), m_windows.cend(), request.owner);
        xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        const bool text =
            std::find(m_texts.cbegin(), m_texts.cend(), request.target) != m_texts.cend();
        if (own != m_windows.cend() && request.target == m_targets) {
            std::vector<xcb_atom_t> atoms = {m_targets};
            atoms.insert(atoms.end(), m_texts.cbegin(), m_texts.cend());
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        } else if (own != m_windows.cend() && text) {
            const size_t index = size_t(own - m_windows.cbegin());
            const std::string &value = m_values.at(index);
            m_read.at(index) = true;
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, uint32_t(value.size()), value.data());
        } else {
            property = XCB_NONE; // refused
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        char event[32] = {};
        std::memcpy(event, &notify, sizeof notify);
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
    }

    xcb_connection_t *m_c;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_targets;
    std::vector<xcb_atom_t> m_texts;
    std::vector<xcb_window_t> m_windows;
    std::vector<std::string> m_values;
    std::vector<bool> m_read;
};

// Answers requests until `until`, and then until `ready` holds; false once
// the stream has been replaced.
template <typename Ready>
bool serveUntil(Storm &storm, int fd, Clock::time_point until, Ready ready) {
    for (;;) {
        if (!storm.serve())
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0 && ready())
            return true;
        if (left > 1500) {
            pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(left / 1000) - 1) < 0 && errno != EINTR)
                return false;
        } else if (left > 0) {
            // poll() waits whole milliseconds: the last one is slept in
            // short steps, answering in between, so that copies keep their
            // schedule.
            const timespec pause = {0, long(std::min<long long>(left, 200)) * 1000};
            ::nanosleep(&pause, nullptr);
        } else {
            pollfd pfd = {fd, POLLIN, 0};
            if (::poll(&pfd, 1, 1) < 0 && errno != EINTR)
                return false;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    const bool progress = argc == 5 && std::strcmp(argv[4], "progress") == 0;
    if ((argc != 4 && !progress) || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s COUNT INTERVAL_MS PREFIX [progress]\n", argv[0]);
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
    Storm storm(c, screens.data->root, count, argv[3]);
    if (!storm.isValid()) {
        std::fprintf(stderr, "the X server refused the windows\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char go[16];
    if (::read(STDIN_FILENO, go, sizeof go) <= 0)
        return 1;

    const int fd = xcb_get_file_descriptor(c);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastCopy = start;
    int made = 0;
    const auto previousRead = [&] {
        return made == 0 || storm.wasRead(size_t(made - 1)) ||
               Clock::now() - lastCopy >= std::chrono::seconds(1);
    };
    while (made < count && serveUntil(storm, fd, start + made * interval, previousRead)) {
        storm.copy(size_t(made++));
        lastCopy = Clock::now();
        if (progress) {
            std::printf("made %d\n", made - 1);
            std::fflush(stdout);
        }
    }
    std::printf(
        "copied %d in %lld ms\n", made,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(lastCopy - start).count()));
    std::fflush(stdout);
    bool serving = made == count;
    while (serving) {
        pollfd pfd = {fd, POLLIN, 0};
        if (::poll(&pfd, 1, -1) < 0 && errno != EINTR)
            break;
        serving = storm.serve();
    }
    xcb_disconnect(c);
    return 0;
}
