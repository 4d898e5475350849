/*
 * Tests ListFilterWorker::find, the synchronous search over a store's clips, and the worker that
 * runs the same search on its own thread. The worker reports each query's results through a
 * callback tagged with the ticket that start() returned. find is checked for case folding, literal
 * wildcard characters, category scope and exclusion, hotkeys only and limits, always newest first.
 * The threaded test starts three queries in a row and waits until the last one has reported a
 * first page and then its complete result.
 */
#include "store/ListFilterWorker.h"

#include "store/ClipRecord.h"
#include "store/ClipWriter.h"
#include "tests/store/StoreTestUtil.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// Category ids for the clips; the second also serves as the category a query leaves out.
constexpr qint64 kNotes = 1;
constexpr qint64 kTrash = 2;

// Inserts one clip of the given type and payload and returns its id; a non-empty hotkey is set
// afterwards by loading the record, changing hotkeyChars and saving its properties.
qint64 add(ClipStore &store, qint64 category, const QString &type, const QByteArray &payload,
           const QString &hotkey = {}) {
    const qint64 id = ClipWriter(store).insert(
        NewClip{category, u"clip"_s, payload.size(), {}, {}, type, {}}, payload);
    if (!hotkey.isEmpty()) {
        ClipRecord record = *ClipRecord::load(store, id);
        record.hotkeyChars = hotkey;
        store.updateClipProperties(record);
    }
    return id;
}

// Keeps the result's order, which the expectations compare exactly.
QList<qint64> idsOf(const std::vector<ClipRecord> &clips) {
    QList<qint64> ids;
    for (const ClipRecord &clip : clips)
        ids.append(clip.id);
    return ids;
}

} // namespace

TEST(ListFilterWorker, FindsByTheTextRuleNewestFirstWithinScopeHotkeysAndLimit) {
    TempStore temp;
    ClipStore &store = temp.store;
    const qint64 a = add(store, kNotes, u"Text"_s, "apple pie");
    const qint64 b = add(store, kNotes, u"Text"_s, "APPLE tart", u"A"_s);
    const qint64 c = add(store, kTrash, u"Text"_s, "apple in the trash");
    // A Bitmap whose payload holds "apple" is never found, so only text clips are matched.
    const qint64 picture = add(store, kNotes, u"Bitmap"_s, "apple");
    const qint64 d = add(store, kNotes, u"Text"_s, "pear 100% apple_x");
    const qint64 e = add(store, kNotes, u"Text"_s, "äpple");
    (void)picture;
    // The query fields as used here are the text, the category to search (empty for all), the
    // category to leave out, hotkeys only, and a limit where -1 means none; the optional sixth,
    // false in the last three cases, asks for results without records.
    const struct {
        const char *what;
        ListFilterQuery query;
        QList<qint64> expected;
    } cases[] = {
        {"one category", {u"apple"_s, kNotes, {}, false, -1}, {d, b, a}},
        {"every category", {u"apple"_s, {}, {}, false, -1}, {d, c, b, a}},
        {"trash left out", {u"apple"_s, {}, kTrash, false, -1}, {d, b, a}},
        {"hotkeys only", {u"apple"_s, kNotes, {}, true, -1}, {b}},
        {"newest two", {u"APPLE"_s, {}, {}, false, 2}, {d, c}},
        {"limit zero", {u"apple"_s, {}, {}, false, 0}, {}},
        {"short text, scanned", {u"ap"_s, kNotes, {}, false, -1}, {d, b, a}},
        {"wildcards are literal", {u"0% a"_s, kNotes, {}, false, -1}, {d}},
        {"'_' too", {u"e_x"_s, kNotes, {}, false, -1}, {d}},
        {"only A-Z folds", {u"ÄPPLE"_s, kNotes, {}, false, -1}, {}},
        {"exact non-ASCII", {u"äpp"_s, kNotes, {}, false, -1}, {e}},
        {"nothing", {u"plum"_s, kNotes, {}, false, -1}, {}},
        // Without the records the conditions on them still hold.
        {"ids only", {u"apple"_s, {}, {}, false, -1, false}, {d, c, b, a}},
        {"ids only, trash left out", {u"apple"_s, {}, kTrash, false, -1, false}, {d, b, a}},
        {"ids only, hotkeys only", {u"apple"_s, kNotes, {}, true, -1, false}, {b}},
    };
    // Ids grow in insertion order, so newest first reads e, d, c, b, a; in "newest two" the
    // upper-case "APPLE" matches a, b, c and d, and the limit of 2 keeps d and c.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idsOf(ListFilterWorker::find(store, c.query)), c.expected);
    }
}

TEST(ListFilterWorker, ReportsTheNewestQueryLastFromItsOwnThread) {
    TempStore temp;
    // There are 400 clips alternating "even one" and "odd one", so "odd" matches exactly 200 while
    // "o" matches all 400.
    for (int i = 0; i < 400; ++i)
        add(temp.store, kNotes, u"Text"_s, i % 2 ? "odd one" : "even one");
    // The callback runs on the worker thread, so everything it writes is guarded by this mutex and
    // read under it.
    std::mutex mutex;
    QList<std::pair<quint64, qsizetype>> reports;
    Qt::HANDLE reportingThread = nullptr;
    QList<bool> completes;
    ListFilterWorker worker(temp.store, [&](quint64 ticket, std::vector<ClipRecord> clips,
                                            bool complete, std::optional<QString> error) {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(error.has_value());
        reportingThread = QThread::currentThreadId();
        reports.append({ticket, qsizetype(clips.size())});
        completes.append(complete);
    });
    // Each query supersedes the one before; a short text is a scan of every
    // payload, the kind of query a keystroke interrupts.
    worker.start({u"o"_s, kNotes, {}, false, -1});
    worker.start({u"od"_s, kNotes, {}, false, -1});
    const quint64 last = worker.start({u"odd"_s, kNotes, {}, false, -1});
    QElapsedTimer waited;
    waited.start();
    // Polls every 5 ms, for at most 10 s, until the newest ticket has reported a complete result;
    // the earlier tickets may or may not report before they are superseded.
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (!reports.isEmpty() && reports.last().first == last && completes.last())
                break;
        }
        ASSERT_LT(waited.elapsed(), 10000) << "no result for the newest query";
        QThread::msleep(5);
    }
    std::lock_guard lock(mutex);
    // Many matches: the newest first page, then all of them.
    ASSERT_GE(reports.size(), 2);
    // The newest ticket first reports a page of kFirstPage clips marked incomplete, then the
    // complete 200.
    EXPECT_EQ(reports[reports.size() - 2],
              (std::pair<quint64, qsizetype>{last, ListFilterWorker::kFirstPage}));
    EXPECT_FALSE(completes[completes.size() - 2]);
    EXPECT_EQ(reports.last().second, 200);
    EXPECT_NE(reportingThread, QThread::currentThreadId());
    // Reports never go back to an older ticket once a newer one has reported.
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
}
