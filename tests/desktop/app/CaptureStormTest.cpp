// A program copying faster than the capture commits (a script, a clipboard
// sync tool) must not freeze the window: the capture handles a batch of
// copies at a time and lets the event loop run in between, and still stores
// every copy, in order.

#include "ProgramSession.h"
#include "WindowPing.h"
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
    // Commits go to the write-ahead log, and reach the file at checkpoints.
    const auto state = [&database] {
        const QFileInfo file(database);
        const QFileInfo log(database + u"-wal"_s);
        const bool journal = QFileInfo::exists(database + u"-journal"_s);
        return std::make_tuple(file.lastModified().toMSecsSinceEpoch(), file.size(),
                               log.lastModified().toMSecsSinceEpoch(), log.size(), journal);
    };
    auto last = state();
    Clock::time_point since = Clock::now();
    while (Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
        const auto now = state();
        if (now != last || std::get<4>(now)) {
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
