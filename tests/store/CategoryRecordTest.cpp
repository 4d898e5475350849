#include "store/CategoryRecord.h"
#include "store/ClipStore.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// Texts that would break a statement built by splicing; bound, each is
// stored and compared as it is.
const QString kQuoted = u"O'Brien's \"notes\"; DROP TABLE CLIPDATA; --"_s;

qint64 countRows(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : -1;
}

} // namespace

TEST(CategoryRecord, NamesAndCodesAreStoredAsGiven) {
    TempStore temp;
    ClipStore &store = temp.store;
    const qint64 id = CategoryRecord::create(store, 0, kQuoted);
    EXPECT_EQ(CategoryRecord::nameOf(store, id), kQuoted);
    EXPECT_EQ(CategoryRecord::purgeOptsOf(store, id), u"N00000"_s);

    CategoryRecord::rename(store, id, u"it's renamed"_s);
    CategoryRecord::setPurgeOpts(store, id, u"D'0001"_s);
    CategoryRecord::setParent(store, id, 42);
    const auto record = CategoryRecord::load(store, id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, u"it's renamed"_s);
    EXPECT_EQ(record->purgeOpts, u"D'0001"_s);
    EXPECT_EQ(record->parentId, 42);
    EXPECT_EQ(countRows(store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 0); // still there

    // A missing row: no name, no code.
    EXPECT_EQ(CategoryRecord::nameOf(store, id + 1), QString());
    EXPECT_FALSE(CategoryRecord::purgeOptsOf(store, id + 1));
    // A NULL code reads as the empty text, not as a missing row.
    store.execute(u"UPDATE CATEGORIES SET PurgeOpts=NULL WHERE ROWID=?"_s, {id});
    EXPECT_EQ(CategoryRecord::purgeOptsOf(store, id), QString());
    EXPECT_EQ(CategoryRecord::allPurgeOpts(store), (QHash<qint64, QString>{{id, QString()}}));
}

// Clips still filed under a deleted category (their removal runs in the
// background, or another tool left them) never appear in a new one.
TEST(CategoryRecord, ANewCategoryNeverTakesTheIdOfClipsStillFiled) {
    TempStore temp;
    ClipStore &store = temp.store;
    const qint64 first = CategoryRecord::create(store, 0, u"A"_s);
    const qint64 deleted = CategoryRecord::create(store, 0, u"B"_s);
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name) VALUES (?, 'left behind')"_s, {deleted});
    store.execute(u"DELETE FROM CATEGORIES WHERE ROWID=?"_s, {deleted});
    const qint64 next = CategoryRecord::create(store, 0, u"C"_s);
    EXPECT_GT(next, deleted);
    EXPECT_GT(deleted, first);
    store.execute(u"INSERT INTO CLIPDATA (CatID, Name) VALUES (?, 'orphan')"_s, {next + 40});
    EXPECT_EQ(CategoryRecord::create(store, 0, u"D"_s), next + 41);
    // At the end of the id range SQLite picks a free id itself.
    store.execute(u"UPDATE CLIPDATA SET CatID=? WHERE Name='orphan'"_s,
                  {std::numeric_limits<qint64>::max()});
    const qint64 last = CategoryRecord::create(store, 0, u"E"_s);
    EXPECT_GT(last, 0);
    EXPECT_NE(last, std::numeric_limits<qint64>::max());
    EXPECT_EQ(CategoryRecord::nameOf(store, last), u"E"_s);
}

TEST(CategoryRecord, PresenceTellsAnUnansweredLookupFromAMissingRow) {
    TempStore temp;
    const qint64 id = CategoryRecord::create(temp.store, 0, u"A"_s);
    EXPECT_EQ(CategoryRecord::presence(temp.store, id), CategoryRecord::Presence::Present);
    EXPECT_EQ(CategoryRecord::presence(temp.store, id + 1), CategoryRecord::Presence::Absent);
    temp.store.execute(u"DROP TABLE CATEGORIES"_s);
    EXPECT_EQ(CategoryRecord::presence(temp.store, id), CategoryRecord::Presence::Unknown);
}

TEST(CategoryRecord, FindTopLevelMatchesTheExactNameAtTheTopOnly) {
    TempStore temp;
    ClipStore &store = temp.store;
    const qint64 parent = CategoryRecord::create(store, 0, u"Work"_s);
    CategoryRecord::create(store, parent, u"Trash"_s); // not top-level
    CategoryRecord::create(store, 0, u"trash"_s);      // another case
    EXPECT_FALSE(CategoryRecord::findTopLevel(store, u"Trash"_s));

    const qint64 first = CategoryRecord::create(store, 0, u"Trash"_s);
    CategoryRecord::create(store, 0, u"Trash"_s);
    EXPECT_EQ(CategoryRecord::findTopLevel(store, u"Trash"_s), first);
    const qint64 quoted = CategoryRecord::create(store, 0, kQuoted);
    EXPECT_EQ(CategoryRecord::findTopLevel(store, kQuoted), quoted);
}

TEST(CategoryRecord, RemoveAllTakesExactlyTheListedRows) {
    TempStore temp;
    ClipStore &store = temp.store;
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << CategoryRecord::create(store, 0, u"C%1"_s.arg(i));

    CategoryRecord::removeAll(store, {});
    EXPECT_EQ(CategoryRecord::all(store).size(), 5u);
    // Ids of no row (negative, the largest id) change nothing.
    CategoryRecord::removeAll(store, {ids[1], ids[3], -7, std::numeric_limits<qint64>::max()});
    QList<qint64> left;
    for (const CategoryRecord &row : CategoryRecord::all(store))
        left << row.id;
    EXPECT_EQ(left, (QList<qint64>{ids[0], ids[2], ids[4]}));
}
