/*
 * Tests the ClipStore row operations a clip list and the purge rely on: deleting clips by id list
 * or by category together with their BLOBS payload rows, finding and re-filing clips by category,
 * the newest-first scans, hotkey and date listings, property updates, and the paged and per-column
 * reads of a list. Each test gets a fresh TempStore from the fixture. Clips come from insertClip
 * plus writePayload, or from raw INSERTs into CLIPDATA where a test needs NULL, empty or quoted
 * column values. Results are checked both through the store's own scans and by reading BLOBS
 * directly, so a deletion that leaves a payload row behind fails the test.
 */
#include "store/ClipRecord.h"
#include "store/ClipRemovalRows.h"
#include "store/ClipStore.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::insertClip;
using vb::test::TempStore;

namespace {

// A store with clips in categories 1, 2 and 3, each with a payload.
class ClipRowsFixture : public ::testing::Test {
protected:
    // Every clip added here gets a payload naming its own id, so each clip has a BLOBS row whose
    // owner payloadOwners can report.
    qint64 addClip(qint64 category) {
        const qint64 id = insertClip(store, category, u"clip"_s);
        store.writePayload(id, QByteArray("payload of " + QByteArray::number(id)));
        return id;
    }
    // forEachClipNewestFirst visits the highest id first; prepending each id turns that into
    // ascending order, the order the tests build their id lists in.
    QList<qint64> clipIds() {
        QList<qint64> ids;
        store.forEachClipNewestFirst([&](qint64 clipId, qint64) { ids.prepend(clipId); });
        return ids;
    }
    // Reads BLOBS with its own SQL, sorted by CLIPID, so payload rows the store's methods would
    // not report still show up.
    QList<qint64> payloadOwners() {
        QList<qint64> owners;
        Cursor cursor = store.query(u"SELECT CLIPID FROM BLOBS ORDER BY CLIPID"_s);
        while (cursor.step())
            owners << cursor.int64(0);
        return owners;
    }

    // temp is declared before store, so by the time the reference is bound the TempStore and its
    // store already exist.
    TempStore temp;
    ClipStore &store = temp.store;
};

} // namespace

// An empty list deletes nothing, and ids that name no clip are passed over while the real ids in
// the same list are still deleted with their payloads.
TEST_F(ClipRowsFixture, DeleteClipsTakesTheListedClipsWithTheirPayloads) {
    const QList<qint64> ids{addClip(1), addClip(1), addClip(2), addClip(3)};
    store.deleteClips({});
    EXPECT_EQ(clipIds(), ids);
    // Neither -1 nor the largest qint64 matches a row; the call must not throw, and ids[0] and
    // ids[2] must still go.
    store.deleteClips({ids[0], ids[2], -1, std::numeric_limits<qint64>::max()});
    EXPECT_EQ(clipIds(), (QList<qint64>{ids[1], ids[3]}));
    EXPECT_EQ(payloadOwners(), (QList<qint64>{ids[1], ids[3]}));
}

// categoriesHoldClips is true as soon as any one listed category has a clip; an empty list, or
// categories with none, gives false.
TEST_F(ClipRowsFixture, ClipsOfCategoriesAreFoundAndDeletedByList) {
    const QList<qint64> ids{addClip(1), addClip(2), addClip(2), addClip(3)};
    EXPECT_FALSE(store.categoriesHoldClips({}));
    // 4 has no clips, and 0 and -2 are never used as a category here, so all three hold nothing.
    EXPECT_FALSE(store.categoriesHoldClips({4, 0, -2}));
    EXPECT_TRUE(store.categoriesHoldClips({4, 3}));

    // Category 4 is empty, so only the two clips of category 2 (ids[1], ids[2]) and their payloads
    // go.
    store.deleteClipsOfCategories({2, 4});
    EXPECT_FALSE(store.categoriesHoldClips({2}));
    EXPECT_EQ(clipIds(), (QList<qint64>{ids[0], ids[3]}));
    EXPECT_EQ(payloadOwners(), (QList<qint64>{ids[0], ids[3]}));
    store.deleteClipsOfCategories({1, 3});
    EXPECT_TRUE(clipIds().isEmpty());
    EXPECT_TRUE(payloadOwners().isEmpty());
}

// The removal is split in two steps: clipIdsOfCategories records the ids first, and
// deleteClipsFiledIn later deletes only those ids still filed in one of the listed categories.
TEST_F(ClipRowsFixture, ARemovalByTakenIdsSparesClipsMovedOutSince) {
    const QList<qint64> ids{addClip(1), addClip(2), addClip(1), addClip(3)};
    // The taken ids come back in ascending order and include only clips of categories 1 and 2;
    // ids[3] of category 3 is left out.
    const QList<qint64> taken = ClipRemovalRows::clipIdsOfCategories(store, {1, 2});
    EXPECT_EQ(taken, (QList<qint64>{ids[0], ids[1], ids[2]}));
    // After the ids were taken one clip was filed elsewhere.
    store.moveClip(ids[2], 3);
    // ids[2] now sits in category 3, not in 1 or 2, so of the three taken ids only ids[0] and
    // ids[1] are deleted.
    ClipRemovalRows::deleteClipsFiledIn(store, taken, {1, 2});
    EXPECT_EQ(clipIds(), (QList<qint64>{ids[2], ids[3]}));
    EXPECT_EQ(payloadOwners(), (QList<qint64>{ids[2], ids[3]}));

    // Re-filing moves only the listed clips still in the listed categories.
    const qint64 left = addClip(4);
    // left is in category 4, which is listed, so it moves to 1; ids[2] is in category 3, which is
    // not, so it stays there.
    ClipRemovalRows::refileClips(store, {left, ids[2]}, {4}, 1);
    EXPECT_EQ(ClipRecord::load(store, left)->catId, 1);
    EXPECT_EQ(ClipRecord::load(store, ids[2])->catId, 3);
}

// forEachClipNewestFirst reports (clip id, category id) pairs by descending id; the second half
// checks which clips the age purge is offered.
TEST_F(ClipRowsFixture, ScansForThePurge) {
    const qint64 first = addClip(1);
    const qint64 second = addClip(2);
    const qint64 third = addClip(1);
    QList<std::pair<qint64, qint64>> newestFirst;
    store.forEachClipNewestFirst([&](qint64 clipId, qint64 categoryId) {
        newestFirst.append({clipId, categoryId});
    });
    EXPECT_EQ(newestFirst, (QList<std::pair<qint64, qint64>>{{third, 1}, {second, 2}, {first, 1}}));

    // Only categories whose code begins with an upper-case D are aged; a
    // clip filed in no existing category is never listed.
    const auto category = [&](const QString &code) {
        // The code that decides a category's purge is stored in PurgeOpts; the new category's id
        // is the row id just inserted.
        store.execute(u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'c', ?)"_s,
                      {code});
        return store.lastInsertId();
    };
    const qint64 aged = category(u"D00007"_s);
    const qint64 odd = category(u"Dx"_s);
    const qint64 lower = category(u"d00007"_s);
    const qint64 kept = category(u"L00001"_s);
    // CLIPDATA is emptied so only the five dated rows below are scanned.
    store.execute(u"DELETE FROM CLIPDATA"_s);
    const auto dated = [&](qint64 categoryId, const QString &date) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Date) VALUES (?, ?)"_s, {categoryId, date});
        return store.lastInsertId();
    };
    const qint64 a = dated(aged, u"1/2/2026 3:04:05"_s);
    // The Date text is handed on unparsed: a row in a D category whose date is not a date is still
    // listed.
    const qint64 b = dated(odd, u"it's no date"_s);
    dated(lower, u"1/2/2026 3:04:05"_s);
    dated(kept, u"1/2/2026 3:04:05"_s);
    // 99 is the id of no category, so this row is not listed.
    dated(99, u"1/2/2026 3:04:05"_s);
    QList<std::tuple<QString, qint64, QString>> rows;
    store.forEachClipOfAgePurgedCategory(
        [&](const QString &date, qint64 clipId, const QString &code) {
            rows.append({date, clipId, code});
        });
    // The scan's order is not asserted; sorting by clip id makes the comparison independent of it.
    std::sort(rows.begin(), rows.end(),
              [](const auto &x, const auto &y) { return std::get<1>(x) < std::get<1>(y); });
    EXPECT_EQ(rows, (QList<std::tuple<QString, qint64, QString>>{
                        {u"1/2/2026 3:04:05"_s, a, u"D00007"_s}, {u"it's no date"_s, b, u"Dx"_s}}));
}

// newestClipNames walks ids downwards: a limit of 2 gives c then b, 0 gives nothing and -1 gives
// every clip; the third member of each heading stays empty.
TEST_F(ClipRowsFixture, NewestClipNamesAreCountedFromTheHighestId) {
    const qint64 a = insertClip(store, 1, u"it's a"_s);
    const qint64 b = insertClip(store, 2, u"b"_s);
    const qint64 c = insertClip(store, 1, u"c"_s);
    EXPECT_EQ(store.newestClipNames(2),
              (QList<ClipStore::ClipHeading>{{c, u"c"_s, {}}, {b, u"b"_s, {}}}));
    EXPECT_TRUE(store.newestClipNames(0).isEmpty());
    EXPECT_EQ(store.newestClipNames(-1).size(), 3); // no limit at all
    EXPECT_EQ(store.newestClipNames(-1).back().name, u"it's a"_s);
    EXPECT_EQ(store.newestClipNames(-1).back().id, a);
}

// Only clips whose HotkeyChars is neither NULL nor empty are listed; a NULL HotkeyAction reads as
// 0.
TEST_F(ClipRowsFixture, HotkeysAreListedForClipsThatHaveOne) {
    const auto clip = [&](const SqlValue &chars, const SqlValue &action) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, HotkeyChars, HotkeyAction) VALUES (1, ?, ?)"_s,
                      {chars, action});
        return store.lastInsertId();
    };
    const qint64 paste = clip(u"1A"_s, qint64(1));
    // An empty HotkeyChars and a NULL one both count as no hotkey, so these two rows are skipped.
    clip(u""_s, qint64(2));
    clip(nullptr, qint64(2));
    const qint64 quoted = clip(u"'"_s, nullptr);
    QList<std::tuple<qint64, QString, qint64>> rows;
    store.forEachClipHotkey([&](const ClipStore::ClipHotkey &row) {
        rows.append({row.clipId, row.hotkeyChars, row.action});
    });
    EXPECT_EQ(rows, (QList<std::tuple<qint64, QString, qint64>>{{paste, u"1A"_s, 1},
                                                                {quoted, u"'"_s, 0}}));
}

// forEachClipOfCategory gives the clips of one category by descending id; with withHotkeyOnly set,
// clips with empty or NULL HotkeyChars are dropped.
TEST_F(ClipRowsFixture, ClipsOfACategoryNewestFirstWithOrWithoutHotkeys) {
    const auto clip = [&](qint64 category, const SqlValue &chars) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Notes, HotkeyChars) "
                      u"VALUES (?, 'it''s', NULL, 'n', ?)"_s,
                      {category, chars});
        return store.lastInsertId();
    };
    const qint64 a = clip(1, u"1A"_s);
    const qint64 b = clip(1, nullptr);
    clip(2, u"1B"_s);
    const qint64 c = clip(1, u""_s);
    const qint64 d = clip(1, u"F5"_s);
    const auto listed = [&](bool withHotkeyOnly) {
        QList<qint64> ids;
        store.forEachClipOfCategory(1, withHotkeyOnly, [&](const ClipRecord &record) {
            EXPECT_EQ(record.name, u"it's"_s);
            EXPECT_EQ(record.catId, 1);
            EXPECT_TRUE(record.notes.isEmpty());    // not read for a list
            EXPECT_TRUE(record.sizeText.isEmpty()); // not read either
            ids << record.id;
        });
        return ids;
    };
    EXPECT_EQ(listed(false), (QList<qint64>{d, c, b, a}));
    // Of the category 1 clips, c has an empty hotkey and b a NULL one, leaving d (F5) and a (1A).
    EXPECT_EQ(listed(true), (QList<qint64>{d, a}));

    // Columns are found by name: a table without Notes and HotkeyChars
    // still lists its clips in full.
    store.execute(u"DROP TABLE CLIPDATA"_s);
    // The replacement table has only Name, CatID and Type; its one row gets ROWID 1, which the
    // record's id must come from.
    store.execute(u"CREATE TABLE CLIPDATA (Name TEXT, CatID INT64, Type TEXT)"_s);
    store.execute(u"INSERT INTO CLIPDATA (Name, CatID, Type) VALUES ('it''s', 1, 'RTF')"_s);
    QList<ClipRecord> records;
    store.forEachClipOfCategory(1, false, [&](const ClipRecord &record) { records << record; });
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[0].type, u"RTF"_s);
    EXPECT_TRUE(records[0].hotkeyChars.isEmpty());
    bool visited = false;
    // The hotkey-only listing has nothing to read from this table; the call returns without
    // throwing and visits nothing.
    store.forEachClipOfCategory(1, true, [&](const ClipRecord &) { visited = true; });
    EXPECT_FALSE(visited) << "no HotkeyChars column: the statement cannot be prepared";
}

// forEachClipDateOfCategory gives each clip of the category with its Date text, in ascending id
// here; a NULL Date reads as a null QString, and category 2's row is skipped.
TEST_F(ClipRowsFixture, DatesOfACategory) {
    store.execute(u"INSERT INTO CLIPDATA (CatID, Date) VALUES (1, '1/2/2026 3:04:05')"_s);
    const qint64 a = store.lastInsertId();
    store.execute(u"INSERT INTO CLIPDATA (CatID, Date) VALUES (2, 'other')"_s);
    store.execute(u"INSERT INTO CLIPDATA (CatID, Date) VALUES (1, NULL)"_s);
    const qint64 b = store.lastInsertId();
    QList<std::pair<qint64, QString>> dates;
    store.forEachClipDateOfCategory(1, [&](qint64 clipId, const QString &date) {
        dates.append({clipId, date});
    });
    EXPECT_EQ(dates,
              (QList<std::pair<qint64, QString>>{{a, u"1/2/2026 3:04:05"_s}, {b, QString()}}));
}

// newestClips takes a limit and an optional category to leave out; the Type text comes back as
// stored, leading space included.
TEST_F(ClipRowsFixture, NewestClipsLeaveOutOneCategory) {
    const auto clip = [&](qint64 category, const QString &name, const QString &type) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"_s,
                      {category, name, type});
        return store.lastInsertId();
    };
    const qint64 a = clip(1, u"a"_s, u"Text"_s);
    const qint64 b = clip(9, u"b"_s, u" Bitmap"_s);
    const qint64 c = clip(1, u"c"_s, u"Drop Files"_s);
    using Headings = QList<ClipStore::ClipHeading>;
    // No category left out and a limit of 2: the two highest ids, c and b.
    EXPECT_EQ(store.newestClips(2, std::nullopt),
              (Headings{{c, u"c"_s, u"Drop Files"_s}, {b, u"b"_s, u" Bitmap"_s}}));
    // Category 9 left out and no limit: c and a, skipping b.
    EXPECT_EQ(store.newestClips(-1, 9),
              (Headings{{c, u"c"_s, u"Drop Files"_s}, {a, u"a"_s, u"Text"_s}}));
    EXPECT_TRUE(store.newestClips(0, 9).isEmpty());
}

// updateClipProperties writes name, window, url, notes and the hotkey, but not the type;
// clipWithHotkey finds a clip by its exact hotkey characters.
TEST_F(ClipRowsFixture, PropertiesAndTheHotkeyHolder) {
    const qint64 a = insertClip(store, 1, u"a"_s);
    const qint64 b = insertClip(store, 1, u"b"_s);
    // No clip has a hotkey yet, so the optional is empty.
    EXPECT_FALSE(store.clipWithHotkey(u"1A"_s));

    ClipRecord edited = *ClipRecord::load(store, b);
    // Quotes, a semicolon and a double dash must be stored and read back unchanged.
    edited.name = u"it's \"b\"; --"_s;
    edited.window = u" Terminal "_s;
    edited.url = u"http://x/?a='1'"_s;
    edited.notes = u"line 1\nline 2"_s;
    edited.hotkeyChars = u"1A"_s;
    edited.hotkeyAction = HotkeyAction::SendKeys;
    edited.type = u"Bitmap"_s; // not a property: stays as stored
    store.updateClipProperties(edited);
    const ClipRecord stored = *ClipRecord::load(store, b);
    EXPECT_EQ(stored.name, edited.name);
    EXPECT_EQ(stored.window, edited.window);
    EXPECT_EQ(stored.url, edited.url);
    EXPECT_EQ(stored.notes, edited.notes);
    EXPECT_EQ(stored.hotkeyChars, u"1A"_s);
    EXPECT_EQ(stored.hotkeyAction, HotkeyAction::SendKeys);
    // The type stays the one insertClip stored, not the Bitmap set on the edited record.
    EXPECT_EQ(stored.type, u"Text"_s);
    EXPECT_EQ(ClipRecord::load(store, a)->name, u"a"_s);

    EXPECT_EQ(store.clipWithHotkey(u"1A"_s), b);
    EXPECT_FALSE(store.clipWithHotkey(u"1a"_s)); // letter case counts
    // Writing the same properties to a makes two clips share the hotkey 1A; the lookup then gives
    // the lower id.
    edited.id = a;
    store.updateClipProperties(edited);
    EXPECT_EQ(store.clipWithHotkey(u"1A"_s), a); // the first in the table
}

// clipIdsOfCategory lists ids by descending id, optionally only those with a hotkey; a page reads
// records for given ids; column reads give one column per clip; moveClips refiles several clips at
// once.
TEST_F(ClipRowsFixture, TheClipListReadsIdsPagesAndColumns) {
    const auto clip = [&](qint64 category, const QString &name, const SqlValue &size,
                          const SqlValue &chars) {
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Notes, HotkeyChars) "
                      u"VALUES (?, ?, ?, 'n', ?)"_s,
                      {category, name, size, chars});
        return store.lastInsertId();
    };
    const qint64 a = clip(1, u"a"_s, qint64(5), u"1A"_s);
    // A size stored as the text " 12 " and a NULL size are both read as integers below: 12 and 0.
    const qint64 b = clip(1, u"b"_s, u" 12 "_s, nullptr);
    const qint64 other = clip(2, u"elsewhere"_s, qint64(1), u""_s);
    const qint64 c = clip(1, u"c"_s, nullptr, u"F5"_s);

    EXPECT_EQ(store.clipIdsOfCategory(1, false), (std::vector<qint64>{c, b, a}));
    EXPECT_EQ(store.clipIdsOfCategory(1, true), (std::vector<qint64>{c, a}));
    EXPECT_TRUE(store.clipIdsOfCategory(3, false).empty());

    // A page: the rows found, whatever their category; unknown ids skipped.
    QStringList names;
    // The page mixes an unknown id (-1), a clip of another category, and clips out of id order.
    const std::vector<qint64> page{b, -1, other, a};
    store.forEachClipOfPage(page, [&](const ClipRecord &record) {
        EXPECT_TRUE(record.notes.isEmpty()); // a list does not show notes
        names << record.name;
    });
    // The page's visiting order is not asserted, so the names are sorted before comparing.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"a"_s, u"b"_s, u"elsewhere"_s}));

    // A column, ascending by id, by category or by ids; sizes as integers.
    using Column = std::tuple<qint64, QString, qint64>;
    QList<Column> read;
    const auto collect = [&](qint64 id, QStringView text, qint64 number) {
        read.append({id, text.toString(), number});
    };
    // Size is a numeric column: each row's text is empty and its number is the size, ascending by
    // id (a 5, b 12, c 0).
    store.forEachListColumnOfCategory(1, false, ClipStore::ListColumn::Size, collect);
    EXPECT_EQ(read, (QList<Column>{{a, QString(), 5}, {b, QString(), 12}, {c, QString(), 0}}));
    read.clear();
    // b has a NULL hotkey and is skipped; for a text column the number is 0.
    store.forEachListColumnOfCategory(1, true, ClipStore::ListColumn::HotkeyChars, collect);
    EXPECT_EQ(read, (QList<Column>{{a, u"1A"_s, 0}, {c, u"F5"_s, 0}}));
    read.clear();
    const std::vector<qint64> ascending{a, other, c};
    // The ids are read in the order given, whatever their category.
    store.forEachListColumnWithIds(ascending, ClipStore::ListColumn::Name, collect);
    EXPECT_EQ(read, (QList<Column>{{a, u"a"_s, 0}, {other, u"elsewhere"_s, 0}, {c, u"c"_s, 0}}));

    // A whole selection moves in one statement.
    const std::vector<qint64> moving{c, a};
    store.moveClips(moving, 2);
    // In category 2 the ids run c, other, a downwards, because other was inserted between a and c.
    EXPECT_EQ(store.clipIdsOfCategory(2, false), (std::vector<qint64>{c, other, a}));
    EXPECT_EQ(store.clipIdsOfCategory(1, false), (std::vector<qint64>{b}));
}
