#include "platform/x11/ClipboardWatcher.h"

#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/SelectionTransfer.h"
#include "platform/x11/SnapshotReader.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XcbConnection.h"

#include <QLoggingCategory>
#include <QPoint>
#include <QRect>

#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcWatcher, "vb.clipboard", QtWarningMsg)

using Clock = std::chrono::steady_clock;
using Event = SelectionTransfer::Event;

int responseType(const xcb_generic_event_t *event) {
    return event->response_type & 0x7f;
}

// The clipboard as it was at one change: every request carries the time the
// change was announced with, so that an owner that checks it refuses to
// answer for a later copy. The targets are asked for once. A change with no
// owner reads as empty; one already superseded by another program's copy
// reads as empty and incomplete, without asking (its owner may be gone, and
// whoever answers now answers for the later copy).
class ChangeReaderAt final : public ClipboardReader {
public:
    enum class Owner { Present, None, Superseded };

    // `replaced` tells whether the clipboard has changed hands since the
    // change: a request sent now would be answered by a later owner.
    ChangeReaderAt(SelectionTransfer &transfer, xcb_timestamp_t time, Owner owner,
                   xcb_window_t ownerWindow, quint32 sequence, std::function<bool()> replaced)
        : m_transfer(transfer)
        , m_time(time)
        , m_owner(owner)
        , m_ownerWindow(ownerWindow)
        , m_sequence(sequence)
        , m_replaced(std::move(replaced)) {}

    WindowHandle ownerWindow() override { return m_ownerWindow; }

    ClipboardFormats offeredFormats(std::chrono::milliseconds deadline) override {
        const auto targets = this->targets(Clock::now() + deadline);
        return targets ? ClipboardTargets::formatsOf(*targets) : ClipboardFormats();
    }

    ClipboardSnapshot snapshot(const ClipboardFormats &wanted,
                               std::chrono::milliseconds deadline) override {
        const Clock::time_point until = Clock::now() + deadline;
        ClipboardSnapshot snapshot;
        snapshot.sequence = m_sequence;
        const auto targets = this->targets(until);
        if (!targets) {
            // No owner, or one that refuses even TARGETS: an empty clipboard.
            snapshot.complete = !m_timedOut && m_owner != Owner::Superseded;
            return snapshot;
        }
        const auto fetch = [&](const QByteArray &target) {
            if (m_replaced()) {
                // Whoever answers now answers for a later copy.
                SnapshotReader::Reply lost;
                lost.status = SnapshotReader::Status::TimedOut;
                return lost;
            }
            return m_transfer.fetch(target, until, m_time);
        };
        SnapshotReader::read(*targets, wanted, fetch, snapshot);
        return snapshot;
    }

private:
    const std::optional<QByteArrayList> &targets(Clock::time_point until) {
        if (!m_asked && m_owner == Owner::Present) {
            if (m_replaced())
                m_timedOut = true;
            else
                m_targets = m_transfer.readTargets(until, m_timedOut, m_time);
        }
        m_asked = true;
        return m_targets;
    }

    SelectionTransfer &m_transfer;
    xcb_timestamp_t m_time;
    Owner m_owner;
    xcb_window_t m_ownerWindow;
    quint32 m_sequence;
    std::function<bool()> m_replaced;
    bool m_asked = false;
    bool m_timedOut = false;
    std::optional<QByteArrayList> m_targets;
};

// The window system for change readers. Asking for the foreground window
// and its title takes several round trips, which a burst of copies cannot
// spare between one copy's read and the next, so the answers are kept: the
// window until the window manager announces another active window, the
// title until the window announces another title (the watcher hears both
// and calls the invalidate functions). As a safety net, and on desktops
// whose window manager announces nothing, an answer older than kFreshFor
// (kFreshForAnnounced when announcements come) is asked again. Everything
// else is asked each time.
class CachedForeground final : public WindowSystem {
public:
    static constexpr std::chrono::milliseconds kFreshFor{40};
    static constexpr std::chrono::milliseconds kFreshForAnnounced{1000};
    // Told which window is in front now, to hear its title changes.
    using Follow = std::function<void(WindowHandle previous, WindowHandle current)>;

    CachedForeground(WindowSystem &windows, Follow follow)
        : m_windows(windows)
        , m_follow(std::move(follow)) {}

    void setAnnounced(bool announced) { m_announced = announced; }
    void invalidate() { m_takenAt.reset(); }
    void invalidateTitle(WindowHandle window) {
        if (window == m_foreground)
            m_title.reset();
    }
    WindowHandle cachedForeground() const { return m_takenAt ? m_foreground : 0; }

    WindowHandle foregroundWindow() override {
        const Clock::time_point now = Clock::now();
        if (!m_takenAt || now - *m_takenAt > (m_announced ? kFreshForAnnounced : kFreshFor)) {
            const WindowHandle previous = m_foreground;
            m_foreground = m_windows.foregroundWindow();
            m_title.reset();
            m_takenAt = now;
            if (m_follow && previous != m_foreground)
                m_follow(previous, m_foreground);
        }
        return m_foreground;
    }
    QString windowTitle(WindowHandle window) override {
        if (window == m_foreground && m_takenAt) {
            if (!m_title)
                m_title = m_windows.windowTitle(window);
            return *m_title;
        }
        return m_windows.windowTitle(window);
    }
    QString windowClass(WindowHandle window) override { return m_windows.windowClass(window); }
    bool isWindowVisible(WindowHandle window) override { return m_windows.isWindowVisible(window); }
    bool isMinimized(WindowHandle window) override { return m_windows.isMinimized(window); }
    qint64 windowProcessId(WindowHandle window) override {
        return m_windows.windowProcessId(window);
    }
    QString processExecutable(qint64 processId) override {
        return m_windows.processExecutable(processId);
    }
    bool isOwnWindow(WindowHandle window) override { return m_windows.isOwnWindow(window); }
    QList<WindowHandle> topLevelWindows() override { return m_windows.topLevelWindows(); }
    QList<WindowHandle> descendantWindows(WindowHandle window) override {
        return m_windows.descendantWindows(window);
    }
    void restoreWindow(WindowHandle window) override { m_windows.restoreWindow(window); }
    void raiseWindow(WindowHandle window) override { m_windows.raiseWindow(window); }
    bool activateWindow(WindowHandle window) override { return m_windows.activateWindow(window); }
    std::optional<QPoint> caretPosition() override { return m_windows.caretPosition(); }
    QPoint pointerPosition() override { return m_windows.pointerPosition(); }
    QRect screenGeometry(QPoint at) override { return m_windows.screenGeometry(at); }
    QRect workArea(QPoint at) override { return m_windows.workArea(at); }

private:
    WindowSystem &m_windows;
    Follow m_follow;
    bool m_announced = false;
    std::optional<Clock::time_point> m_takenAt;
    WindowHandle m_foreground = 0;
    std::optional<QString> m_title;
};

} // namespace

// The connection, the window and the readers the thread works with.
class ClipboardWatcher::Worker {
public:
    // How long an answer is still awaited from an owner that has been
    // replaced since it was asked.
    static constexpr std::chrono::milliseconds kReplacedOwnerGrace{100};

    Worker(ClipboardWatcher &owner, const QByteArray &display)
        : m_owner(owner)
        , m_connection(display.isEmpty() ? nullptr : display.constData())
        , m_windows(display.isEmpty() ? nullptr : display.constData())
        , m_foreground(m_windows, [this](WindowHandle previous, WindowHandle current) {
            follow(previous, current);
        }) {}

    ~Worker() {
        if (m_window != XCB_NONE) {
            xcb_destroy_window(m_connection.get(), m_window);
            m_connection.flush();
        }
    }

    bool initialise() {
        if (!m_connection.isValid() || !m_windows.isValid())
            return false;
        xcb_connection_t *c = m_connection.get();
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return false;
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (!version)
            return false;
        m_xfixesEventBase = xfixes->first_event;
        m_clipboard = m_connection.atom("CLIPBOARD");
        if (m_clipboard == XCB_NONE)
            return false;

        // The requestor of every read: INCR pieces are announced by its
        // property events.
        m_window = xcb_generate_id(c);
        const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection.root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &eventMask);
        m_transfer.emplace(
            m_connection, m_window, m_clipboard, m_owner.m_maxTransferBytes,
            QByteArrayLiteral("_VB_CLIPBOARD_WATCH_"),
            [this](Event event) { m_backlog.push_back(std::move(event)); }, m_owner.m_stopFd);
        if (!m_transfer->isValid())
            return false;
        m_transfer->setAbandonCheck(
            [this](const xcb_generic_event_t *event) { return answerDeadline(event); });
        // The window manager announces another active window on the root.
        m_activeWindow = m_connection.atom("_NET_ACTIVE_WINDOW");
        m_netWmName = m_connection.atom("_NET_WM_NAME");
        const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, m_connection.root(), XCB_CW_EVENT_MASK, &rootMask);
        XcbReply<xcb_get_property_reply_t> active(xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_connection.root(), m_activeWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        m_foreground.setAnnounced(active && active->type == XCB_ATOM_WINDOW);
        xcb_xfixes_select_selection_input(
            c, m_window, m_clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Every change after this point is heard.
        m_connection.sync();
        return !xcb_connection_has_error(c);
    }

    void run(int stopFd) {
        xcb_connection_t *c = m_connection.get();
        for (;;) {
            while (Event event = next())
                handle(event.get());
            xcb_flush(c);
            if (xcb_connection_has_error(c))
                return; // the server is gone
            pollfd fds[2] = {{m_connection.fileDescriptor(), POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

private:
    // Events kept while a read waited come first, in arrival order.
    Event next() {
        if (!m_backlog.empty()) {
            Event event = std::move(m_backlog.front());
            m_backlog.pop_front();
            return event;
        }
        return Event(xcb_poll_for_event(m_connection.get()));
    }

    void handle(const xcb_generic_event_t *event) {
        if (responseType(event) == m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto *notify =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            if (notify->selection == m_clipboard && notify->owner != m_owner.m_ownWindow)
                takeChange(*notify);
            return;
        }
        if (responseType(event) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->window == m_connection.root() && notify->atom == m_activeWindow) {
                m_foreground.setAnnounced(true);
                m_foreground.invalidate();
            } else if (notify->window == m_foreground.cachedForeground() &&
                       (notify->atom == m_netWmName || notify->atom == XCB_ATOM_WM_NAME)) {
                m_foreground.invalidateTitle(notify->window);
            }
            return;
        }
        if (responseType(event) == XCB_SELECTION_NOTIFY) {
            // An answer that arrived after its request timed out.
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            if (notify->requestor == m_window && notify->property != XCB_NONE)
                xcb_delete_property(m_connection.get(), m_window, notify->property);
        }
    }

    void takeChange(const xcb_xfixes_selection_notify_event_t &notify) {
        Taken taken;
        taken.sequence = ++m_owner.m_sequence;
        Clipboard::ChangeReader reader;
        {
            const std::lock_guard lock(m_owner.m_mutex);
            reader = m_owner.m_reader;
        }
        if (reader) {
            using Owner = ChangeReaderAt::Owner;
            Owner owner = Owner::None;
            if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                notify.owner != XCB_NONE)
                owner = isSuperseded() ? Owner::Superseded : Owner::Present;
            if (owner == Owner::Superseded)
                qCDebug(lcWatcher, "change %u was superseded before it could be read",
                        taken.sequence);
            ChangeReaderAt at(*m_transfer, notify.selection_timestamp, owner,
                              owner == Owner::None ? XCB_NONE : notify.owner, taken.sequence,
                              [this] { return isReplaced(); });
            const uint32_t before = m_transfer->lastRequest();
            ClipboardChange change;
            try {
                change = reader(at, m_foreground);
            } catch (const std::exception &error) {
                qCWarning(lcWatcher, "a clipboard change could not be read: %s", error.what());
                change.snapshot = unreadSnapshot(taken.sequence);
            }
            if (change.snapshot && m_transfer->lastRequest() != before &&
                isAnsweredByLater(m_transfer->lastRequest())) {
                qCDebug(lcWatcher, "change %u was superseded while it was read", taken.sequence);
                change.snapshot = unreadSnapshot(taken.sequence);
            }
            taken.change = std::make_shared<const ClipboardChange>(std::move(change));
        }
        m_owner.keep(std::move(taken));
    }

    // Hears the title changes of the window in front, and no longer those of
    // the one before (a window that has gone answers with an error event,
    // which is ignored).
    void follow(WindowHandle previous, WindowHandle current) {
        xcb_connection_t *c = m_connection.get();
        const auto isOurs = [this](WindowHandle window) {
            return window == 0 || window == m_connection.root() || window == m_window;
        };
        if (!isOurs(previous)) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(c, xcb_window_t(previous), XCB_CW_EVENT_MASK, &none);
        }
        if (!isOurs(current)) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, xcb_window_t(current), XCB_CW_EVENT_MASK, &mask);
        }
    }

    static ClipboardSnapshot unreadSnapshot(quint32 sequence) {
        ClipboardSnapshot snapshot;
        snapshot.sequence = sequence;
        snapshot.complete = false;
        return snapshot;
    }

    // Whether the clipboard changed hands (to anyone, the program included)
    // before the server handled the read's request numbered `request`: the
    // server then routed it, and perhaps requests before it, to the later
    // owner, whose answer is another copy's content. Every such change was
    // announced before the answer arrived, so it is among the events
    // received, with the number of the last request handled when it was made.
    bool isAnsweredByLater(uint32_t request) {
        return anyNewOwner([request](xcb_window_t, uint32_t announcedAfter) {
            // Numbers wrap around; the difference's sign orders them.
            return int32_t(announcedAfter - request) < 0;
        });
    }

    // Whether anyone (the program included) has taken the clipboard since
    // the change being handled: requests go to that later owner now.
    bool isReplaced() {
        return anyNewOwner([](xcb_window_t, uint32_t) { return true; });
    }

    // Told each event that arrives while the transfer awaits the answer to
    // its last request: when to stop waiting for that answer, if sooner than
    // the read's deadline. Meanwhile the next copies, whose owners may go
    // at any moment, wait unread.
    // - The clipboard changed hands before the server routed the request: a
    //   later owner has it, whose answer would be discarded (and which may
    //   be gone at once, never answering). Now.
    // - The owner that has it closed or destroyed its window while still
    //   owning the clipboard: nobody answers. Now.
    // - The owner that has it was replaced after it: a live owner answers
    //   what reached it before it lost the clipboard, at once; one that went
    //   with it never does. kReplacedOwnerGrace from then.
    std::optional<Clock::time_point> answerDeadline(const xcb_generic_event_t *event) {
        if (responseType(event) != m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY)
            return std::nullopt;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection != m_clipboard)
            return std::nullopt;
        const uint32_t request = m_transfer->lastRequest();
        if (m_awaited != request) {
            m_awaited = request;
            m_awaitedOwnerReplaced = false;
        }
        // Numbers wrap around; the difference's sign orders them.
        const bool beforeRouting = int32_t(event->full_sequence - request) < 0;
        if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
            if (beforeRouting) {
                // With no owner the server refuses the request itself.
                if (notify->owner == XCB_NONE)
                    return std::nullopt;
                return Clock::now();
            }
            if (m_awaitedOwnerReplaced)
                return std::nullopt;
            m_awaitedOwnerReplaced = true;
            return Clock::now() + kReplacedOwnerGrace;
        }
        if (beforeRouting || m_awaitedOwnerReplaced)
            return std::nullopt;
        return Clock::now();
    }

    // Whether another program has taken the clipboard since the change
    // being handled: its announcement is among the events already received.
    // Reading the earlier change now would only take time from reading the
    // later one. The program's own taking over (as clipboard manager, the
    // earlier owner's content) does not count.
    bool isSuperseded() {
        return anyNewOwner(
            [this](xcb_window_t owner, uint32_t) { return owner != m_owner.m_ownWindow; });
    }

    // Whether the events received so far (collected into the backlog, which
    // keeps them for the change loop) announce a new clipboard owner, not an
    // owner leaving, for which `accept(owner, sequence)` holds; `sequence`
    // is the number of the last request the server had handled then.
    template <typename Accept> bool anyNewOwner(Accept accept) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_connection.get()))
            m_backlog.emplace_back(raw);
        return std::any_of(m_backlog.cbegin(), m_backlog.cend(), [&](const Event &event) {
            if (responseType(event.get()) != m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY)
                return false;
            const auto *later =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get());
            return later->selection == m_clipboard &&
                   later->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                   later->owner != XCB_NONE && accept(later->owner, event->full_sequence);
        });
    }

    ClipboardWatcher &m_owner;
    XcbConnection m_connection;
    X11Windows m_windows;
    CachedForeground m_foreground;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_NONE;
    xcb_atom_t m_netWmName = XCB_NONE;
    uint8_t m_xfixesEventBase = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::optional<SelectionTransfer> m_transfer;
    std::deque<Event> m_backlog;
    // The request answerDeadline() last judged, and whether its owner has
    // been replaced since the request reached it.
    uint32_t m_awaited = 0;
    bool m_awaitedOwnerReplaced = false;
};

ClipboardWatcher::ClipboardWatcher(const QByteArray &display, xcb_window_t ownWindow,
                                   std::atomic<quint32> &sequence, qsizetype maxTransferBytes,
                                   std::function<void()> wake)
    : m_display(display)
    , m_ownWindow(ownWindow)
    , m_sequence(sequence)
    , m_maxTransferBytes(maxTransferBytes)
    , m_wake(std::move(wake)) {}

ClipboardWatcher::~ClipboardWatcher() {
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        if (::write(m_stopFd, &one, sizeof one) < 0) {
            // An eventfd write fails only when its counter would overflow.
        }
        m_thread.join();
    }
    m_worker.reset();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

bool ClipboardWatcher::start() {
    if (m_thread.joinable())
        return true;
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0)
        return false;
    m_worker = std::make_unique<Worker>(*this, m_display);
    if (!m_worker->initialise()) {
        m_worker.reset();
        return false;
    }
    m_thread = std::thread([this] { m_worker->run(m_stopFd); });
    return true;
}

void ClipboardWatcher::setReader(Clipboard::ChangeReader reader) {
    const std::lock_guard lock(m_mutex);
    m_reader = std::move(reader);
}

void ClipboardWatcher::keep(Taken taken) {
    bool wasEmpty = false;
    int dropped = 0;
    {
        const std::lock_guard lock(m_mutex);
        wasEmpty = m_waiting.isEmpty();
        dropped = m_waiting.push(std::move(taken));
    }
    if (dropped > 0) {
        // Logged at the first drop and then once a hundred, not per copy.
        const int total = m_dropped += dropped;
        if (total == dropped || total / 100 != (total - dropped) / 100)
            qCWarning(lcWatcher,
                      "the program is behind the clipboard: %d changes dropped unread so far",
                      total);
    }
    if (wasEmpty && m_wake)
        m_wake();
}

std::optional<ClipboardWatcher::Taken> ClipboardWatcher::take() {
    const std::lock_guard lock(m_mutex);
    return m_waiting.take();
}

} // namespace vb
