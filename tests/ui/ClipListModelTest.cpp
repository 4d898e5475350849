#include "ui/ClipListModel.h"

#include "capture/CaptureHost.h"
#include "store/ClipDate.h"
#include "tests/store/StoreTestUtil.h"

#include "store/StoreTransaction.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ClipListModel, ListsACategoryNewestFirstWithItsStatusText) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    store.execute(
        u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Trash', 'N00000')"_s);
    const qint64 trash = store.lastInsertId();
    const QString date = ClipDate::format(QDateTime(QDate(2026, 12, 14), QTime(14, 5, 9)));
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
                  "VALUES (?, 'first', 12, ?, 'Editor', 'Text', '', '')"_s,
                  {trash, date});
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
                  "VALUES (?, 'picture', 4000, 'yesterday', 'Viewer', 'Bitmap', '', '')"_s,
                  {trash});
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
                  "VALUES (?, 'page', 80, '', 'Browser', 'RTF', ' https://example.org ', '')"_s,
                  {trash});
    test::insertClip(store, trash + 100, u"elsewhere"_s);

    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.load(store, trash, false);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.statusText(), u"Trash - 3 items     "_s);
    EXPECT_EQ(model.index(0, ClipListModel::Name).data().toString(), u"page"_s);
    EXPECT_EQ(model.index(2, ClipListModel::Name).data().toString(), u"first"_s);
    EXPECT_EQ(model.index(2, ClipListModel::ClipId).data().toString(),
              QString::number(model.clipIdAt(2)));
    EXPECT_EQ(model.index(1, ClipListModel::Size).data().toString(), u"4000"_s);
    // Dates that read are shown in the locale's short form; others as stored.
    EXPECT_EQ(model.index(1, ClipListModel::Date).data().toString(), u"yesterday"_s);
    EXPECT_NE(model.index(2, ClipListModel::Date).data().toString(), date);
    // Icons: a page address wins over the type.
    EXPECT_EQ(model.index(0, 0).data(ClipListModel::IconIndexRole).toInt(), 10);
    EXPECT_EQ(model.index(1, 0).data(ClipListModel::IconIndexRole).toInt(), 9);
    EXPECT_EQ(model.index(2, 0).data(ClipListModel::IconIndexRole).toInt(), 8);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), u"URL"_s);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QString());

    store.execute(u"UPDATE CLIPDATA SET HotKeyChars='65;6' WHERE Name='picture'"_s);
    model.load(store, trash, true);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), u"picture"_s);

    // A category that is not a row: no rows, no name.
    model.load(store, 999, false);
    EXPECT_EQ(model.statusText(), u" - 0 items     "_s);
}

} // namespace

namespace {

TEST(ClipListModel, SortsByEachKeyTheWayTheListShowsThem) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    auto add = [&](const QString &name, const QString &size, const QDateTime &when,
                   const QString &window) {
        store.execute(
            u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
            "VALUES (1, ?, ?, ?, ?, 'Text', '', '')"_s,
            {name, size, when.isValid() ? ClipDate::format(when) : u"not a date"_s, window});
    };
    const QDate day(2026, 3, 4);
    add(u"beta"_s, u"9"_s, QDateTime(day, QTime(10, 0)), u"b"_s);
    add(u"Alpha"_s, u" 10 "_s, QDateTime(day, QTime(9, 0)), u"C"_s);
    add(u"gamma"_s, u"100"_s, QDateTime(), u"a"_s);
    add(u"delta"_s, u"2"_s, QDateTime(day.addDays(1), QTime(8, 0)), u"B"_s);

    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.load(store, 1, false);
    auto names = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 0).data().toString();
        return out;
    };
    struct Case {
        int key;
        bool descending;
        QStringList expected;
    };
    const Case cases[] = {
        {ClipListModel::Name, false, {u"Alpha"_s, u"beta"_s, u"delta"_s, u"gamma"_s}},
        {ClipListModel::Name, true, {u"gamma"_s, u"delta"_s, u"beta"_s, u"Alpha"_s}},
        // Numbers, not texts: 10 after 9; blanks around a size are ignored.
        {ClipListModel::Size, false, {u"delta"_s, u"beta"_s, u"Alpha"_s, u"gamma"_s}},
        // Older first; a date that does not read counts as the earliest.
        {ClipListModel::Date, false, {u"gamma"_s, u"Alpha"_s, u"beta"_s, u"delta"_s}},
        // Upper-cased: "b" and "B" tie and keep their order.
        {ClipListModel::Window, false, {u"gamma"_s, u"beta"_s, u"delta"_s, u"Alpha"_s}},
    };
    for (const Case &c : cases) {
        model.sortRows(store, c.key, c.descending);
        EXPECT_EQ(names(), c.expected) << c.key << (c.descending ? " descending" : "");
    }
}

} // namespace

namespace {

TEST(ClipListModel, CellsReadTheSameThroughDataAndCellAt) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    const QDateTime when(QDate(2026, 12, 14), QTime(14, 5, 9));
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
                  "VALUES (1, 'loaded', 12, ?, 'Editor', 'Text', '', '1A')"_s,
                  {ClipDate::format(when)});
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, HotKeyChars) "
                  "VALUES (1, 'undated', 3, 'not a date', 'Editor', ' RTF', '', '')"_s);

    ClipListModel model;
    model.load(store, 1, false);
    StoredClip captured;
    captured.clipId = 77;
    captured.name = u"captured"_s;
    captured.sizeText = u"5"_s;
    captured.dateText = ClipDate::format(when);
    captured.window = u"Terminal"_s;
    captured.type = ClipType::Bitmap;
    model.insertClipAtTop(captured);
    ASSERT_EQ(model.rowCount(), 3);

    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < ClipListModel::ColumnCount; ++column)
            EXPECT_EQ(model.cellAt(row, column), model.index(row, column).data().toString())
                << row << ", " << column;
        EXPECT_EQ(model.cellAt(row, ClipListModel::ClipId), QString::number(model.clipIdAt(row)));
    }
    // Loaded and captured rows show a date the same way; one that does not
    // read stays as stored, and a type keeps its blanks.
    EXPECT_EQ(model.cellAt(0, ClipListModel::Date), ClipListModel::displayDate(captured.dateText));
    EXPECT_EQ(model.cellAt(2, ClipListModel::Date), model.cellAt(0, ClipListModel::Date));
    EXPECT_EQ(model.cellAt(1, ClipListModel::Date), u"not a date"_s);
    EXPECT_EQ(model.cellAt(1, ClipListModel::Type), u" RTF"_s);
    EXPECT_EQ(model.cellAt(0, ClipListModel::Type), u"Bitmap"_s);
    EXPECT_EQ(model.cellAt(2, ClipListModel::Hotkey), u"CTRL-ALT-A"_s);

    // A name that starts with a line break is shown on one line; what the
    // other commands read (rules, exports) is the stored name.
    captured.name = u"\r\n\tCopied page\r\nmore"_s;
    model.insertClipAtTop(captured);
    EXPECT_EQ(model.index(0, ClipListModel::Name).data().toString(), u"Copied page more"_s);
    EXPECT_EQ(model.cellAt(0, ClipListModel::Name), captured.name);
}

// The date sort reads the forms the capture writes without the locale's
// parser: every stored text must still order as ClipDate::parse reads it.
TEST(ClipListModel, DateSortOrdersEveryStoredFormAsTheDateParserReadsIt) {
    const QStringList stored = {
        u"12/14/2026 2:05:09 PM"_s,
        u"12/14/2026 13:59:59"_s,
        u"12/14/2026 12:30:00 AM"_s,
        u"12/14/2026 1:00:00 am"_s,
        u"12/14/2026 12:00:00 PM"_s,
        u"12/14/2026 11:59:59 AM"_s,
        u" 1/2/2027 0:00:01 "_s,
        u"12/14/2026"_s,
        u"12/14/2026 14:05"_s,
        u"12/14/2026  14:05:08"_s,
        u"12/14/2026 00:30:00 AM"_s,
        u"12/31/2026 13:00:00 PM"_s,
        u"02/30/2026 10:00:00"_s,
        u"12/14/2026 24:00:00"_s,
        u"12/14/2026 14:05:09.500"_s,
        u"012/014/2026 09:00:00"_s,
        u"not a date"_s,
        u""_s,
    };
    test::TempStore temp;
    for (qsizetype i = 0; i < stored.size(); ++i)
        temp.store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Type) "
                           "VALUES (1, ?, 1, ?, 'Text')"_s,
                           {QString::number(i), stored.at(i)});
    ClipListModel model;
    model.load(temp.store, 1, false);
    model.sortRows(temp.store, ClipListModel::Date, false);

    // The parser's moments, from the list's starting order (newest first),
    // in a stable sort; texts it cannot read come first.
    std::vector<qsizetype> expected;
    for (qsizetype i = stored.size() - 1; i >= 0; --i)
        expected.push_back(i);
    auto key = [&](qsizetype i) {
        const std::optional<QDateTime> moment = ClipDate::parse(stored.at(i));
        return moment ? std::optional(std::pair(moment->date(), moment->time())) : std::nullopt;
    };
    std::stable_sort(expected.begin(), expected.end(),
                     [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    QStringList names, wanted;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.cellAt(row, ClipListModel::Name);
    for (qsizetype i : expected)
        wanted << QString::number(i) + u' ' + stored.at(i);
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] += u' ' + stored.at(names.at(i).toInt());
    EXPECT_EQ(names, wanted);
    // Spelled out for two of them: 2:05:09 PM is after 13:59:59, and half
    // past midnight before one in the morning.
    EXPECT_LT(names.indexOf(u"1 12/14/2026 13:59:59"_s),
              names.indexOf(u"0 12/14/2026 2:05:09 PM"_s));
    EXPECT_LT(names.indexOf(u"2 12/14/2026 12:30:00 AM"_s),
              names.indexOf(u"3 12/14/2026 1:00:00 am"_s));
}

} // namespace

namespace {

// More rows than the list keeps cells for: every cell still reads right, in
// any order, and a row read again comes from the store as it is now.
TEST(ClipListModel, ALongListReadsItsRowsFromTheStoreAsTheyAreShown) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    constexpr int kClips = 5000;
    store.execute(u"BEGIN"_s);
    for (int i = 0; i < kClips; ++i)
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Type, URL, HotKeyChars) "
                      "VALUES (1, ?, ?, '', ?, '', '')"_s,
                      {u"clip %1"_s.arg(i), qint64(i), i % 2 ? u"Bitmap"_s : u"Text"_s});
    store.execute(u"COMMIT"_s);

    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.load(store, 1, false);
    model.finishLoading(); // the rows below the first ones join
    ASSERT_EQ(model.rowCount(), kClips);
    const auto expectRow = [&](int row, int clip) {
        EXPECT_EQ(model.cellAt(row, ClipListModel::Name), u"clip %1"_s.arg(clip)) << row;
        EXPECT_EQ(model.cellAt(row, ClipListModel::Size), QString::number(clip)) << row;
        EXPECT_EQ(model.index(row, 0).data(ClipListModel::IconIndexRole).toInt(), clip % 2 ? 9 : 8)
            << row;
    };
    // Bottom up, then a jump from the end to the top and back.
    for (int row = kClips - 1; row >= 0; row -= 7)
        expectRow(row, kClips - 1 - row);
    for (const int row : {0, kClips - 1, 1, kClips - 2, kClips / 2})
        expectRow(row, kClips - 1 - row);

    // The top row's record changes under the list: once the list has shown
    // enough other rows to let it go, it shows the record as stored now.
    store.execute(u"UPDATE CLIPDATA SET Name='renamed' WHERE ROWID=?"_s, {model.clipIdAt(0)});
    for (int row = kClips - 1; row > kClips - 3000; --row)
        model.cellAt(row, ClipListModel::Name);
    EXPECT_EQ(model.cellAt(0, ClipListModel::Name), u"renamed"_s);
    // A clip the properties dialog wrote shows its new cells, whether its
    // row is cached (the top) or not (the bottom, let go meanwhile).
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (const int row : {0, kClips - 1}) {
        store.execute(u"UPDATE CLIPDATA SET Name='edited' WHERE ROWID=?"_s, {model.clipIdAt(row)});
        model.updateDetails(model.clipIdAt(row), u"edited"_s, u"w"_s, QString());
        EXPECT_EQ(model.cellAt(row, ClipListModel::Name), u"edited"_s) << row;
        EXPECT_EQ(changed.takeFirst().at(0).toModelIndex().row(), row);
    }
}

TEST(ClipListModel, RowsLeaveTogetherInRunsOrAsOneReset) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    QHash<qint64, QString> nameOf;
    for (int i = 0; i < 100; ++i)
        nameOf.insert(test::insertClip(store, 1, QString::number(i)), QString::number(i));
    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        const char *what;
        std::vector<int> rows;
        bool reset;
    };
    std::vector<int> everyOther;
    for (int row = 0; row < 100; row += 2)
        everyOther.push_back(row);
    const Case cases[] = {
        {"two runs", {0, 1, 2, 50}, false},
        {"one row at each end", {0, 99}, false},
        {"fifty runs", everyOther, true},
        {"rows past the end are ignored", {98, 99, 100, 250}, false},
    };
    for (const Case &c : cases) {
        model.load(store, 1, false);
        std::vector<qint64> expected = model.clipIds();
        for (auto row = c.rows.crbegin(); row != c.rows.crend(); ++row)
            if (*row < static_cast<int>(expected.size()))
                expected.erase(expected.begin() + *row);
        int resets = 0;
        int removals = 0;
        const auto onReset =
            QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        const auto onRemoval =
            QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
        model.removeClipRows(c.rows);
        QObject::disconnect(onReset);
        QObject::disconnect(onRemoval);
        EXPECT_EQ(model.clipIds(), expected) << c.what;
        EXPECT_EQ(resets, c.reset ? 1 : 0) << c.what;
        EXPECT_EQ(removals > 0, !c.reset) << c.what;
        // The cells follow their rows.
        for (const int row : {0, model.rowCount() - 1})
            EXPECT_EQ(model.cellAt(row, ClipListModel::Name), nameOf.value(expected[row]))
                << c.what;
    }
}

// Filtered rows and search results are sorted by their ids' records.
TEST(ClipListModel, FilteredRowsAndSearchResultsSortByTheirRecords) {
    test::TempStore temp;
    ClipStore &store = temp.store;
    const auto add = [&](qint64 category, const QString &name, qint64 size) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Type, URL, HotKeyChars) "
                      "VALUES (?, ?, ?, '', 'Text', '', '')"_s,
                      {category, name, size});
        return store.lastInsertId();
    };
    const qint64 b = add(1, u"b"_s, 30);
    const qint64 a = add(1, u" A"_s, 20);
    add(1, u"left out"_s, 1);
    const qint64 c = add(2, u"c"_s, 10);
    ClipListModel model;
    model.load(store, 1, false);
    const auto names = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.cellAt(row, ClipListModel::Name);
        return out;
    };

    model.showFilteredClipIds({a, b});
    model.sortRows(store, ClipListModel::Size, true);
    EXPECT_EQ(names(), (QStringList{u"b"_s, u" A"_s}));
    model.sortRows(store, ClipListModel::Name, false);
    EXPECT_EQ(names(), (QStringList{u" A"_s, u"b"_s})); // the blank sorts first

    // Long names that start alike order by their whole text, a name that
    // is the start of another first, equal ones in list order.
    const qint64 longB = add(1, u"A shared long start, then b"_s, 1);
    const qint64 longA = add(1, u"a shared long start, then A"_s, 2);
    const qint64 start = add(1, u"A shared long start"_s, 3);
    const qint64 same = add(1, u"a SHARED long start, then a"_s, 4);
    model.showFilteredClipIds({same, longB, start, longA});
    model.sortRows(store, ClipListModel::Name, false);
    EXPECT_EQ(names(),
              (QStringList{u"A shared long start"_s, u"a SHARED long start, then a"_s,
                           u"a shared long start, then A"_s, u"A shared long start, then b"_s}));
    model.sortRows(store, ClipListModel::Name, true);
    EXPECT_EQ(names(),
              (QStringList{u"A shared long start, then b"_s, u"a SHARED long start, then a"_s,
                           u"a shared long start, then A"_s, u"A shared long start"_s}));

    // Search results show and sort names trimmed, across categories.
    model.showSearchResults(store, {b, a, c});
    model.sortRows(store, ClipListModel::Name, true);
    EXPECT_EQ(names(), (QStringList{u"c"_s, u"b"_s, u"A"_s}));
    model.sortRows(store, ClipListModel::Size, false);
    EXPECT_EQ(names(), (QStringList{u"c"_s, u"A"_s, u"b"_s}));
}

// A category longer than the first rows: its newest rows are listed at once
// and the rest join below them, so the list ends as one read in full would.
class LongCategory : public ::testing::Test {
protected:
    void SetUp() override {
        StoreTransaction transaction(store);
        for (qint64 i = 0; i < ClipListModel::kFirstRows * 2 + 500; ++i) {
            const qint64 id = test::insertClip(store, 1, u"clip"_s);
            if (i % 4 == 0)
                test::insertClip(store, 2, u"other"_s);
            ids.insert(ids.begin(), id);
        }
        transaction.commit();
    }

    // The rows a listing of category 1 should end with, above them `top`.
    std::vector<qint64> expected(std::vector<qint64> top = {}) const {
        top.insert(top.end(), ids.cbegin(), ids.cend());
        return top;
    }

    test::TempStore temp;
    ClipStore &store = temp.store;
    std::vector<qint64> ids; // category 1's, newest first
};

TEST_F(LongCategory, ListsTheNewestRowsAtOnceAndTheRestWhenTheyAreIn) {
    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.load(store, 1, false);
    EXPECT_EQ(model.rowCount(), ClipListModel::kFirstRows);
    EXPECT_TRUE(model.isLoadingRest());
    EXPECT_EQ(model.clipIdAt(0), ids.front());

    // A clip captured meanwhile joins at the top; the rest still below.
    const qint64 captured = test::insertClip(store, 1, u"captured"_s);
    StoredClip clip;
    clip.clipId = captured;
    clip.name = u"captured"_s;
    clip.type = ClipType::Text;
    model.insertClipAtTop(clip);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The rest comes from the event loop without anyone asking.
    for (int i = 0; i < 500 && model.isLoadingRest(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(model.isLoadingRest());
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.clipIds(), expected({captured}));
    EXPECT_TRUE(model.statusText().contains(u" - %1 items"_s.arg(ids.size() + 1)));
    EXPECT_EQ(model.index(model.rowCount() - 1, ClipListModel::Name).data().toString(), u"clip"_s);
}

TEST_F(LongCategory, EveryUseOfTheWholeListWaitsForTheRest) {
    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each acts before the event loop could list the rest.
    const std::vector<std::pair<const char *, std::function<void()>>> uses = {
        {"clipIds", [&] { (void)model.clipIds(); }},
        {"sort", [&] { model.sortRows(store, ClipListModel::Name, true); }},
        {"key press",
         [&] {
             QObject anyone;
             QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
             QCoreApplication::sendEvent(&anyone, &press);
         }},
        {"click",
         [&] {
             QObject anyone;
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&anyone, &press);
         }},
    };
    for (const auto &[what, use] : uses) {
        model.load(store, 1, false);
        ASSERT_EQ(model.rowCount(), ClipListModel::kFirstRows) << what;
        use();
        EXPECT_FALSE(model.isLoadingRest()) << what;
        EXPECT_EQ(model.rowCount(), static_cast<int>(ids.size())) << what;
    }
    model.load(store, 1, false);
    EXPECT_EQ(model.clipIds(), expected());
}

TEST_F(LongCategory, ARestNoLongerWantedNeverJoins) {
    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.load(store, 1, false);
    model.load(store, 2, false);
    const int otherRows = model.rowCount();
    model.load(store, 1, true); // no clip has a hotkey
    EXPECT_EQ(model.rowCount(), 0);
    model.load(store, 2, false);
    QTest::qWait(200);
    EXPECT_EQ(model.rowCount(), otherRows);
    EXPECT_FALSE(model.isLoadingRest());
    model.load(store, 1, false);
    model.clear();
    QTest::qWait(200);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
