/*
 * Tests PurgeCode, the six-character per-category purge setting, and PurgeRunner, which deletes
 * clips together with their payloads either by age or by keeping only a number of the latest. Runs
 * use a fixed today and the C locale, so date text reads the same on every machine. The fixture
 * creates each category with its code as both its name and its stored setting, and adds clips with
 * raw date text plus one payload. Later tests vary the CLIPDAYS rows that ClipWriter keeps for
 * each clip and expect the date text, not those rows, to decide every outcome.
 */
#include "categories/PurgeCode.h"
#include "categories/PurgeRunner.h"
#include "store/CategoryRecord.h"
#include "store/ClipDate.h"
#include "store/ClipWriter.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;
using Kind = PurgeCode::Kind;

namespace {

// Every age decision is made against this fixed day, never the clock.
const QDate kToday(2026, 12, 15);
const QLocale kLocale = QLocale::c();

// Returns -1 when the query yields no row, so it never matches a real count.
qint64 count(ClipStore &store, const QString &sql, const SqlParams &params = {}) {
    Cursor cursor = store.query(sql, params);
    return cursor.step() ? cursor.int64(0) : -1;
}

class PurgeFixture : public ::testing::Test {
protected:
    // The code doubles as the category name, which makes failure output readable.
    qint64 category(const QString &code) {
        const qint64 id = CategoryRecord::create(temp.store, 0, code);
        PurgeCode::write(temp.store, id, code);
        return id;
    }
    // Stores the date text exactly as given, so tests can write text the date reader must skip.
    qint64 clip(qint64 category, const QString &date) {
        temp.store.execute(
            u"INSERT INTO CLIPDATA (CatID, Name, Date, Type) VALUES (?, 'c', ?, 'Text')"_s,
            {category, date});
        const qint64 id = temp.store.lastInsertId();
        temp.store.writePayload(id, QByteArray("payload"));
        return id;
    }
    qint64 clipAt(qint64 category, const QDateTime &moment) {
        // Formats with the same locale the purge reads with.
        return clip(category, ClipDate::format(moment, kLocale));
    }
    bool exists(qint64 clipId) {
        return count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE ROWID=?"_s, {clipId}) == 1;
    }
    qint64 blobs(qint64 clipId) {
        return count(temp.store, u"SELECT COUNT(*) FROM BLOBS WHERE CLIPID=?"_s, {clipId});
    }

    TempStore temp;
};

QDateTime daysAgo(int days, QTime time) {
    return QDateTime(kToday.addDays(-days), time);
}

} // namespace

TEST(PurgeCode, ParsesAndWritesTheSixCharacterCodes) {
    struct Case {
        QString stored;
        bool valid;
        Kind kind;
        qint64 number;
        QString written;
    };
    // Only upper-case N, D and L parse; the number after N is dropped, digits are read in full but
    // written padded or cut to five (D123456 keeps 123456 yet prints D12345), and anything
    // unparsable becomes Never with 0.
    const Case cases[] = {
        {u"N00000"_s, true, Kind::Never, 0, u"N00000"_s},
        {u"N12345"_s, true, Kind::Never, 0, u"N00000"_s},
        {u"D00030"_s, true, Kind::OlderThanDays, 30, u"D00030"_s},
        {u"D00000"_s, true, Kind::OlderThanDays, 0, u"D00000"_s},
        {u"L00100"_s, true, Kind::KeepLatest, 100, u"L00100"_s},
        {u"L7"_s, true, Kind::KeepLatest, 7, u"L00007"_s},
        {u"D123456"_s, true, Kind::OlderThanDays, 123456, u"D12345"_s},
        {u"Dabcde"_s, false, Kind::Never, 0, u"N00000"_s},
        {u"D"_s, false, Kind::Never, 0, u"N00000"_s},
        {u"X00010"_s, false, Kind::Never, 0, u"N00000"_s},
        {u"d00010"_s, false, Kind::Never, 0, u"N00000"_s},
        {QString(), false, Kind::Never, 0, u"N00000"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Starting the flag at the opposite of the expected value proves parse writes it in every
        // case.
        bool valid = !c.valid;
        const PurgeCode code = PurgeCode::parse(c.stored, &valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(code.kind, c.kind);
        EXPECT_EQ(code.number, c.number);
        EXPECT_EQ(code.text(), c.written);
    }
}

TEST(PurgeCode, FieldTextIsPaddedOrCutToFiveDigits) {
    struct Case {
        Kind kind;
        QString field;
        QString code;
    };
    // The field is zero-padded on the left or cut to its first five digits, an empty field counts
    // as zero, and Never ignores it.
    const Case cases[] = {
        {Kind::OlderThanDays, u"30"_s, u"D00030"_s},
        {Kind::OlderThanDays, u"123456"_s, u"D12345"_s},
        {Kind::OlderThanDays, QString(), u"D00000"_s},
        {Kind::KeepLatest, u"00100"_s, u"L00100"_s},
        {Kind::KeepLatest, u"0"_s, u"L00000"_s},
        {Kind::Never, u"77"_s, u"N00000"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PurgeCode::fromField(c.kind, c.field).text(), c.code) << c.field.toStdString();
}

TEST(PurgeCode, ReadsNeverForAMissingRow) {
    TempStore temp;
    // An id with no row and a new category with no written code both read as never purge.
    EXPECT_EQ(PurgeCode::read(temp.store, 42), u"N00000"_s);
    const qint64 id = CategoryRecord::create(temp.store, 0, u"x"_s);
    EXPECT_EQ(PurgeCode::read(temp.store, id), u"N00000"_s);
    PurgeCode::write(temp.store, id, u"L00002"_s);
    EXPECT_EQ(PurgeCode::read(temp.store, id), u"L00002"_s);
}

TEST_F(PurgeFixture, CountPassKeepsTheNewestAndTouchesNoOtherCategory) {
    const qint64 keepTwo = category(u"L00002"_s);
    const qint64 never = category(u"N00000"_s);
    const qint64 keepNone = category(u"L00000"_s);
    const qint64 bad = category(u"Lxx"_s);
    QList<qint64> kept, neverClips, gone;
    // All keepTwo clips share one date, and the test expects the three inserted first to go and
    // the last two to stay.
    for (int i = 0; i < 5; ++i) {
        // Interleaved, so the newest rows of one category are not the newest overall.
        (i < 3 ? gone : kept) << clip(keepTwo, u"12/15/2026 10:00:00"_s);
        neverClips << clip(never, u"01/01/2000 10:00:00"_s);
    }
    gone << clip(keepNone, u"12/15/2026 10:00:00"_s);
    // Lxx does not parse, and its category is left alone rather than treated as keeping zero.
    const qint64 badClip = clip(bad, u"12/15/2026 10:00:00"_s);

    const auto result = PurgeRunner::run(temp.store, kToday, kLocale);
    EXPECT_EQ(result.byAge, 0);
    // byCount is 4: three clips from keepTwo and the single one of keepNone; no category has a D
    // code, so byAge is 0.
    EXPECT_EQ(result.byCount, 4);
    for (qint64 id : kept + neverClips + QList<qint64>{badClip}) {
        EXPECT_TRUE(exists(id)) << id;
        EXPECT_EQ(blobs(id), 1);
    }
    for (qint64 id : gone) {
        EXPECT_FALSE(exists(id)) << id;
        EXPECT_EQ(blobs(id), 0);
    }
}

TEST_F(PurgeFixture, AgePassComparesWithTodaysMidnight) {
    const qint64 zero = category(u"D00000"_s);
    const qint64 week = category(u"D00007"_s);
    const qint64 never = category(u"N00000"_s);
    struct Case {
        const char *name;
        qint64 category;
        QDateTime moment;
        bool purged;
    };
    // The cutoff is midnight of today minus N days and only earlier clips go: for D7 a clip at
    // exactly midnight seven days back stays, while one a second before it, eight days back at
    // 23:59:59, is purged.
    const Case cases[] = {
        {"D0: today just after midnight", zero, daysAgo(0, QTime(0, 0, 1)), false},
        {"D0: today at midnight", zero, daysAgo(0, QTime(0, 0, 0)), false},
        {"D0: yesterday just before midnight", zero, daysAgo(1, QTime(23, 59, 59)), true},
        {"D7: 7 days ago at 10:00", week, daysAgo(7, QTime(10, 0)), false},
        {"D7: 7 days ago at midnight", week, daysAgo(7, QTime(0, 0)), false},
        {"D7: 8 days ago at 23:59", week, daysAgo(8, QTime(23, 59, 59)), true},
        {"D7: a year ago", week, daysAgo(365, QTime(12, 0)), true},
        {"N: a year ago", never, daysAgo(365, QTime(12, 0)), false},
    };
    std::vector<qint64> ids;
    for (const Case &c : cases)
        ids.push_back(clipAt(c.category, c.moment));
    // Rows that do not read are skipped.
    const qint64 unreadable = clip(zero, u"not a date"_s);
    const qint64 empty = clip(zero, QString());
    const qint64 badTime = clip(zero, u"01/01/2000 25:61:00"_s);
    const qint64 badCode = category(u"Dxx"_s);
    // Dxx does not parse, so even a clip 100 days old is kept.
    const qint64 badCodeClip = clipAt(badCode, daysAgo(100, QTime(1, 0)));

    const auto result = PurgeRunner::run(temp.store, kToday, kLocale);
    int purged = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(exists(ids[i]), !cases[i].purged);
        EXPECT_EQ(blobs(ids[i]), cases[i].purged ? 0 : 1);
        purged += cases[i].purged;
    }
    // Skipped rows add nothing to byAge.
    EXPECT_EQ(result.byAge, purged);
    for (qint64 id : {unreadable, empty, badTime, badCodeClip})
        EXPECT_TRUE(exists(id)) << id;
}

TEST_F(PurgeFixture, DatesInTwelveHourFormReadBack) {
    const qint64 week = category(u"D00007"_s);
    // A twelve-hour time with PM must read: the clip two weeks back goes, the one a day back
    // stays.
    const qint64 old = clip(week, u"12/01/2026 2:05:09 PM"_s);
    const qint64 recent = clip(week, u"12/14/2026 2:05:09 PM"_s);
    PurgeRunner::run(temp.store, kToday, kLocale);
    EXPECT_FALSE(exists(old));
    EXPECT_TRUE(exists(recent));
}

TEST_F(PurgeFixture, FailingDeleteEndsThePurgeAndKeepsEarlierPasses) {
    const qint64 zero = category(u"D00000"_s);
    const qint64 keepOne = category(u"L00001"_s);
    const qint64 aged = clip(zero, u"01/01/2000 10:00:00"_s);
    const qint64 counted = clip(keepOne, u"12/15/2026 10:00:00"_s);
    clip(keepOne, u"12/15/2026 10:00:00"_s);
    // The trigger aborts any delete in keepOne, so the count pass fails while the age pass on zero
    // can succeed.
    temp.store.execute(u"CREATE TRIGGER refuse BEFORE DELETE ON CLIPDATA WHEN OLD.CatID="_s +
                       QString::number(keepOne) + u" BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    EXPECT_THROW(PurgeRunner::run(temp.store, kToday, kLocale), StoreError);
    // The age pass committed its delete before the count pass failed.
    EXPECT_FALSE(exists(aged));
    EXPECT_TRUE(exists(counted));
    EXPECT_EQ(blobs(counted), 1); // the failed pass is rolled back whole
    // No transaction is left open after the throw.
    EXPECT_EQ(temp.store.transactionDepth(), 0);
}

namespace {

// Only category, date and type are set; ClipWriter then writes the day row that the following
// tests alter.
NewClip textClip(qint64 categoryId, const QString &date) {
    NewClip clip;
    clip.catId = categoryId;
    clip.date = date;
    clip.type = u"Text"_s;
    return clip;
}

// What a file's day rows can look like when the purge meets them.
enum class DayRows { Written, Missing, DamagedTable, NameTakenByAView };

// Brings the store's file into `state`, reopening it as a start-up would.
void putDayRowsInto(TempStore &temp, DayRows state) {
    // Written and Missing keep the open store; the damaged and view states reopen it and rerun
    // createTables, which must cope with a CLIPDAYS of the wrong shape or kind.
    switch (state) {
    case DayRows::Written:
        return;
    case DayRows::Missing: // clips another program (or an older copy) added
        temp.store.execute(u"DELETE FROM CLIPDAYS"_s);
        return;
    case DayRows::DamagedTable:
        temp.store.execute(u"DROP TABLE CLIPDAYS; CREATE TABLE CLIPDAYS (Other TEXT);"
                           "INSERT INTO CLIPDAYS VALUES ('x')"_s);
        break;
    case DayRows::NameTakenByAView:
        temp.store.execute(u"DROP TABLE CLIPDAYS; CREATE VIEW CLIPDAYS AS SELECT 1 AS X"_s);
        break;
    }
    temp.store.close();
    temp.store.open(temp.path());
    temp.store.createTables();
}

} // namespace

// Against D00007 the cutoff is midnight seven days before today; padded, unpadded, twelve-hour,
// date-only and fractional-second forms decide by that cutoff, while impossible times, non-dates,
// empty text, today's midnight and a future date are all kept.
TEST(PurgeDayRows, AgePassHasTheSameResultWhateverTheDayRowsLookLike) {
    // Dates in the forms the date reader accepts, each decided against
    // D00007 on 12/15/2026.
    const struct {
        QString date;
        bool purged;
    } cases[] = {
        {u"12/07/2026 23:59:59"_s, true},
        {u"12/08/2026 10:00:00"_s, false},
        {u"12/1/2026 2:05:09 PM"_s, true},
        {u"12/14/2026 2:05:09 PM"_s, false},
        {u" 1/5/2026 10:00 "_s, true},
        {u"01/05/2026"_s, true},
        {u"01/05/2026 10:00:00.250"_s, true},
        {u"01/05/2026 25:61:00"_s, false},
        {u"not a date"_s, false},
        {QString(), false},
        {u"12/15/2026 00:00:00"_s, false},
        {u"12/16/2027 10:00:00"_s, false},
    };
    const struct {
        const char *name;
        DayRows state;
        bool hasTable;
    } states[] = {
        {"written by the program", DayRows::Written, true},
        {"missing", DayRows::Missing, true},
        {"table damaged", DayRows::DamagedTable, true},
        {"name taken by a view", DayRows::NameTakenByAView, false},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        TempStore temp;
        // Each state gets a fresh store, so nothing carries over between states.
        const qint64 week = CategoryRecord::create(temp.store, 0, u"week"_s);
        PurgeCode::write(temp.store, week, u"D00007"_s);
        ClipWriter writer(temp.store);
        std::vector<qint64> ids;
        for (const auto &c : cases)
            ids.push_back(writer.insert(textClip(week, c.date), "p"));
        // Clips are written first and their day rows spoiled afterwards.
        putDayRowsInto(temp, state.state);
        ASSERT_EQ(temp.store.hasDayTable(), state.hasTable);

        PurgeRunner::run(temp.store, kToday, kLocale);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].date.toStdString());
            // The same case table must leave the same survivors in every state, so no outcome may
            // depend on the day rows being right.
            EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE ROWID=?"_s, {ids[i]}),
                      cases[i].purged ? 0 : 1);
        }
        // Every clip left has its day row again, and none is left for a
        // deleted clip.
        if (state.hasTable) {
            EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDAYS"_s),
                      count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s));
            EXPECT_TRUE(temp.store.dayRowsLookComplete());
        }
    }
}

TEST_F(PurgeFixture, DayRowsPickCandidatesButTheDateDecides) {
    const qint64 week = category(u"D00007"_s);
    const qint64 never = category(u"N00000"_s);
    ClipWriter writer(temp.store);
    const auto add = [&](qint64 categoryId, const QString &date) {
        return writer.insert(textClip(categoryId, date), "p");
    };
    // A row claiming an ancient day for a clip of yesterday (another program
    // changed the date): looked at, and kept.
    const qint64 recent = add(week, u"12/14/2026 10:00:00"_s);
    // Day 0 makes the row look ancient while the clip's own date is yesterday, so it is looked at
    // and kept.
    temp.store.execute(u"UPDATE CLIPDAYS SET Day=0 WHERE ClipID=?"_s, {recent});
    // An old clip moved by another program into a category never purged.
    const qint64 moved = add(week, u"01/01/2020 10:00:00"_s);
    // Its category now never purges, so the old date no longer matters and the clip stays.
    temp.store.moveClip(moved, never);
    // Rows of clips that are gone, one of them for an id no clip has.
    temp.store.execute(u"INSERT INTO CLIPDAYS (ClipID, Day) VALUES (9999, 0)"_s);
    // old is added after a stray day row for an id no clip has; that row must cause neither an
    // error nor a deletion.
    const qint64 old = add(week, u"01/01/2020 10:00:00"_s);
    // Days that are not numbers are never candidates, and break nothing.
    const qint64 odd = add(week, u"12/13/2026 10:00:00"_s);
    temp.store.execute(u"UPDATE CLIPDAYS SET Day='soon' WHERE ClipID=?"_s, {odd});

    const auto result = PurgeRunner::run(temp.store, kToday, kLocale);
    // Only old is purged by age.
    EXPECT_EQ(result.byAge, 1);
    EXPECT_TRUE(exists(recent));
    EXPECT_TRUE(exists(moved));
    EXPECT_TRUE(exists(odd));
    EXPECT_FALSE(exists(old));
    EXPECT_EQ(blobs(old), 0);
    // Purging old also removed its day row along with its payload.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDAYS WHERE ClipID=?"_s, {old}), 0);
}
