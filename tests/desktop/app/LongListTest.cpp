// A category of 100,000 clips handled the way a user does with the keyboard:
// the list scrolled to its end, every clip selected and deleted to the
// Trash, the Trash emptied from the Tools menu. The window must keep
// answering throughout: a watcher pings it (_NET_WM_PING) back to back from
// the first key to the end of the emptying, and no answer may take longer
// than a bound generous enough for a loaded machine, yet far below what a
// window doing the work on its own thread takes. Each step is confirmed by
// its effect on the database before the next, so a key lost or delivered
// early fails where it happens.

#include "ProgramSession.h"
#include "WindowPing.h"
#include "store/ClipStore.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr qint64 kClips = 100000;
// Each clip's payload, about the size of a copied paragraph: what the
// removal has to overwrite (deleted content is wiped) is what makes it long.
constexpr qint64 kPayloadBytes = 4000;
// The longest a single ping may wait for its answer while the work runs:
// far above what the window needs here (well under a second), far below
// what deleting on the window's thread took (16 s), so a loaded test
// machine does not fail it.
constexpr auto kLongestWait = 5000ms;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

qint64 scalar(ClipStore &store, const QString &sql, const SqlParams &params = {}) {
    Cursor cursor = store.query(sql, params);
    return cursor.step() ? cursor.int64(0) : -1;
}

void press(const QString &keys) {
    runTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
}

// Pings a window back to back on a thread of its own and keeps the longest
// round trip; a ping unanswered for a minute counts as a minute.
class ResponsivenessWatch {
public:
    explicit ResponsivenessWatch(xcb_window_t window)
        : m_thread([this, window] {
            WindowPing ping(window);
            m_valid = ping.isValid();
            m_started = true;
            while (m_valid && !m_stop) {
                const auto trip = ping.roundTrip(60s);
                const Clock::duration took = trip ? *trip : Clock::duration(60s);
                ++m_pings;
                if (took > m_longest.load())
                    m_longest = took;
                std::this_thread::sleep_for(10ms);
            }
        }) {
        while (!m_started)
            std::this_thread::sleep_for(1ms);
    }
    ~ResponsivenessWatch() { stop(); }

    bool isValid() const { return m_valid; }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The longest round trip since the last call.
    Clock::duration takeLongest() { return m_longest.exchange(Clock::duration::zero()); }
    int pings() const { return m_pings; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_valid{false};
    std::atomic<Clock::duration> m_longest{Clock::duration::zero()};
    std::atomic<int> m_pings{0};
    std::thread m_thread;
};

class LongList : public ::testing::Test {
protected:
    void TearDown() override { stopProcess(program); }

    // Whether the running program's file holds a clip filed in `category`
    // (any clip for none). A read of an index entry or two: a longer one,
    // made often, would hold the program's writes back.
    bool holdsClips(std::optional<qint64> category = std::nullopt) {
        // (A read refused while the program writes counts as a yes.)
        ClipStore store;
        store.open(home.database());
        return (category ? scalar(store, u"SELECT EXISTS (SELECT 1 FROM CLIPDATA WHERE CatID=?)"_s,
                                  {*category})
                         : scalar(store, u"SELECT EXISTS (SELECT 1 FROM CLIPDATA)"_s)) != 0;
    }

    ProgramHome home;
    QProcess program;
};

TEST_F(LongList, AHundredThousandClipsAreScrolledDeletedToTheTrashAndEmptied) {
    ASSERT_TRUE(home.isValid());
    // A first start makes the database, its categories and its own tables.
    home.launch(program);
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    stopProcess(program);

    qint64 category = 0;
    qint64 trash = 0;
    qint64 listed = 0;
    {
        QElapsedTimer filling;
        filling.start();
        ClipStore store;
        store.open(home.database());
        store.createTables();
        category = scalar(store, u"SELECT CAST(VALUE AS INTEGER) FROM SETTINGS WHERE "
                                 "NAME='DefCat40'"_s);
        trash = scalar(store, u"SELECT CAST(VALUE AS INTEGER) FROM SETTINGS WHERE "
                              "NAME='TrashCat40'"_s);
        ASSERT_GT(category, 0);
        ASSERT_GT(trash, 0);
        // The clips, their payloads and their search rows in three
        // set-based statements: the program finds them as if it had
        // captured them (its indexer has nothing left to do).
        const qint64 before = scalar(store, u"SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA"_s);
        store.execute(u"BEGIN"_s);
        store.execute(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, Notes, "
            "HotKeyChars, HotKeyAction) SELECT ?, 'clip ' || i, 12, "
            "'12/14/2026 2:05:09 PM', 'Editor', 'Text', '', '', '', 0 FROM n"_s,
            {kClips, category});
        store.execute(u"INSERT INTO BLOBS (ClipID, ITEM) SELECT ROWID, CAST('text of ' || Name || "
                      "' ' || hex(zeroblob(? / 2)) AS BLOB) FROM CLIPDATA WHERE ROWID>?"_s,
                      {kPayloadBytes, before});
        if (store.hasSearchIndex())
            store.execute(u"INSERT INTO CLIPSEARCH (rowid, Body, Name, Window, URL, Notes) "
                          "SELECT ROWID, 'text of ' || Name, Name, Window, URL, Notes "
                          "FROM CLIPDATA WHERE ROWID>?"_s,
                          {before});
        store.execute(u"COMMIT"_s);
        listed = scalar(store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {category});
        ASSERT_GE(listed, kClips);
        std::printf("%lld clips written in %lld ms\n", static_cast<long long>(kClips),
                    static_cast<long long>(filling.elapsed()));
    }

    home.launch(program);
    QString window;
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }, 60000))
        << "no main window over the long list";
    // The keys go to the active window.
    ASSERT_TRUE(pollUntil(
        [&] {
            runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
            return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
        },
        30000))
        << "the main window does not come to the front";
    {
        WindowPing settle(window.toUInt());
        ASSERT_TRUE(settle.isValid());
        ASSERT_TRUE(settle.roundTrip(30s)) << "the window does not answer after start-up";
    }

    ResponsivenessWatch watch(window.toUInt());
    ASSERT_TRUE(watch.isValid());
    QElapsedTimer steps;
    steps.start();

    // The start leaves the keyboard with the category tree: the filter
    // box's key, then Down, hand it to the clip list.
    press(u"ctrl+shift+f"_s);
    press(u"Down"_s);
    press(u"End"_s);
    press(u"ctrl+a"_s);
    press(u"Delete"_s);
    // The selection goes to the Trash in one statement: all or nothing.
    ASSERT_TRUE(pollUntil([&] { return !holdsClips(category); }, 60000))
        << "the clips are not deleted to the Trash";
    {
        ClipStore store;
        store.open(home.database());
        ASSERT_EQ(scalar(store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {trash}), listed);
    }
    const qint64 deletedAt = steps.elapsed();
    const Clock::duration longestDeleting = watch.takeLongest();

    // Tools, Empty Trash; its question is a second window of the program's
    // name, answered Yes.
    press(u"alt+t"_s);
    press(u"e"_s);
    ASSERT_TRUE(pollUntil(
        [] {
            return runTool(u"xdotool"_s,
                           {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
                       .split(u'\n', Qt::SkipEmptyParts)
                       .size() >= 2;
        },
        30000))
        << "Empty Trash asked nothing";
    press(u"Return"_s);
    const qint64 askedAt = steps.elapsed();
    // (Not fatal at once: how long the window was gone says why.)
    const bool emptied = pollUntil([&] { return !holdsClips(); }, 120000);
    EXPECT_TRUE(emptied) << "the Trash is not emptied";
    const qint64 emptiedAt = steps.elapsed();
    watch.stop();

    std::printf("deleted to the Trash after %lld ms; the Trash emptied in %lld ms\n",
                static_cast<long long>(deletedAt), static_cast<long long>(emptiedAt - askedAt));
    const Clock::duration longestEmptying = watch.takeLongest();
    std::printf("%d pings; the longest answered in %.1f ms while deleting to the Trash, "
                "in %.1f ms while emptying it\n",
                watch.pings(), ms(longestDeleting), ms(longestEmptying));
    EXPECT_LT(longestDeleting, Clock::duration(kLongestWait))
        << "the window did not answer for " << ms(longestDeleting) << " ms";
    EXPECT_LT(longestEmptying, Clock::duration(kLongestWait))
        << "the window did not answer for " << ms(longestEmptying) << " ms";
    if (!emptied)
        return;

    stopProcess(program);
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ClipStore store;
    store.open(home.database());
    EXPECT_EQ(scalar(store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 0);
    EXPECT_EQ(scalar(store, u"SELECT COUNT(*) FROM BLOBS"_s), 0);
}

} // namespace
