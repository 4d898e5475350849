#include "ui/ClipListModel.h"

#include "store/ClipDate.h"
#include "tests/store/StoreTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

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
