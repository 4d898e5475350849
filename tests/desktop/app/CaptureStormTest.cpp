// A program copying faster than the capture commits (a script, a clipboard
// sync tool) must not freeze the window: the capture handles a batch of
// copies at a time and lets the event loop run in between, and still stores
// every copy, in order.

#include "ProgramSession.h"
#include "store/ClipStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <tuple>
#include <vector>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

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
            if (left <= 0ms || xcb_connection_has_error(c))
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

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Waits until the database file has not changed for `quiet` (the program
// has stored what it had); false when that does not happen within `limit`.
// The file is only looked at: a reader holding the database's lock while the
// program commits would make the program's write fail.
bool waitUntilStored(const QString &database, std::chrono::milliseconds quiet,
                     std::chrono::milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    const auto state = [&database] {
        const QFileInfo file(database);
        const bool journal = QFileInfo::exists(database + u"-journal"_s);
        return std::make_tuple(file.lastModified().toMSecsSinceEpoch(), file.size(), journal);
    };
    auto last = state();
    Clock::time_point since = Clock::now();
    while (Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
        const auto now = state();
        if (now != last || std::get<2>(now)) {
            last = now;
            since = Clock::now();
        } else if (Clock::now() - since >= quiet) {
            return true;
        }
    }
    return false;
}

TEST(CaptureStorm, TheWindowAnswersThroughASteadyStreamOfCopiesAndEveryCopyIsStored) {
    constexpr int kCopies = 2000; // 10 s of copies
    constexpr int kIntervalMs = 5;
    constexpr auto kAnswerWithin = 100ms;
    constexpr auto kLateAtMost = 1000ms;

    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcess terminal;
    QProcess copier;
    const auto stopAll = qScopeGuard([&] {
        stopProcess(copier);
        stopProcess(terminal);
        stopProcess(program);
    });
    home.launch(program);
    QString mainWindow;
    ASSERT_TRUE(pollUntil([&] { return !(mainWindow = visibleMainWindow()).isEmpty(); }))
        << "no main window";
    ASSERT_FALSE(startSourceTerminal(terminal).isEmpty())
        << "the source window did not come to the front";

    WindowPing ping(mainWindow.toUInt());
    ASSERT_TRUE(ping.isValid());
    ASSERT_TRUE(ping.roundTrip(10s).has_value()) << "the main window does not answer pings";

    copier.start(QStringLiteral(VB_COPY_STORM),
                 {QString::number(kCopies), QString::number(kIntervalMs), u"storm copy"_s});
    ASSERT_TRUE(copier.waitForReadyRead(20000) && copier.readLine().trimmed() == "ready")
        << "the copier did not start";
    copier.write("go\n");
    ASSERT_TRUE(copier.waitForBytesWritten(5000));

    // Pings one after the other, a few milliseconds apart, for as long as
    // the copies come. An unanswered ping is waited for until the program
    // answers (a frozen window answers once the copies stop).
    const Clock::time_point start = Clock::now();
    std::vector<Clock::duration> trips;
    int unanswered = 0;
    while (!copier.waitForReadyRead(0)) {
        if (const auto trip = ping.roundTrip(60s))
            trips.push_back(*trip);
        else
            ++unanswered;
        std::this_thread::sleep_for(10ms);
        ASSERT_LT(Clock::now() - start, 120s) << "the copies did not end";
    }
    const auto stormTime =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const QByteArray copied = copier.readLine().trimmed();
    std::printf("%s\n", copied.constData());
    ASSERT_TRUE(copied.startsWith(QByteArray("copied " + QByteArray::number(kCopies) + " in ")))
        << copied.constData();

    ASSERT_FALSE(trips.empty());
    std::vector<Clock::duration> sorted = trips;
    std::sort(sorted.begin(), sorted.end());
    const Clock::duration longest = sorted.back();
    std::printf("%zu pings during %d copies %d ms apart: median %.1f ms, 90th percentile %.1f ms, "
                "99th %.1f ms, longest %.1f ms\n",
                sorted.size(), kCopies, kIntervalMs, milliseconds(sorted[sorted.size() / 2]),
                milliseconds(sorted[sorted.size() * 9 / 10]),
                milliseconds(sorted[sorted.size() * 99 / 100]), milliseconds(longest));
    EXPECT_EQ(unanswered, 0);
    // A ping waits for what the program is doing when it arrives, at most
    // one batch of copies with its commit. On a busy machine (the test runs
    // beside others, on two cores) a commit's flush or the scheduler now and
    // then holds a turn past the bound, so one ping in ten may be late, by
    // less than a second; a capture that keeps the event loop waiting while
    // copies come misses both by seconds.
    const Clock::duration ninetieth = sorted[sorted.size() * 9 / 10];
    EXPECT_LT(ninetieth, kAnswerWithin)
        << "one ping in ten waited " << milliseconds(ninetieth) << " ms or more";
    EXPECT_LT(longest, kLateAtMost)
        << "the window did not answer for " << milliseconds(longest) << " ms";
    // A window that answers often enough was asked all along.
    EXPECT_GE(trips.size(), size_t(stormTime / 50ms));

    ASSERT_TRUE(waitUntilStored(home.database(), 2s, 120s)) << "the program kept writing";
    QStringList stored;
    {
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(
            u"SELECT Name FROM CLIPDATA WHERE Name LIKE 'storm copy %' ORDER BY ROWID"_s);
        while (cursor.step())
            stored.append(cursor.text(0));
    }
    QStringList expected;
    for (int i = 0; i < kCopies; ++i)
        expected.append(u"storm copy %1"_s.arg(i));
    if (stored != expected) {
        qsizetype first = 0;
        while (first < std::min(stored.size(), expected.size()) &&
               stored.at(first) == expected.at(first))
            ++first;
        ADD_FAILURE() << stored.size() << " of " << kCopies
                      << " copies stored; the first difference is at " << first << ": \""
                      << stored.value(first).toStdString() << "\" where \""
                      << expected.value(first).toStdString() << "\" was due";
    }
}

} // namespace
