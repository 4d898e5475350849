#include "ui/ClipListModel.h"

#include "capture/CaptureHost.h"
#include "store/ClipDate.h"
#include "tests/store/StoreTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <algorithm>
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
