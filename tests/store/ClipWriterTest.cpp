/*
 * Tests that ClipWriter stores a clip record together with its payload, rolls back both when
 * either write fails, formats dates, and keeps one CLIPDAYS row per clip. Each test builds a fresh
 * TempStore and writes through a ClipWriter on its store. It reads the results back through
 * ClipRecord::load, readPayload or raw SQL via the count helper. Failures are forced by a trigger
 * that aborts inserts into one table, and the trigger is then dropped to show the store takes
 * clips again.
 */
#include "store/ClipWriter.h"
#include "store/ClipRecord.h"
#include "store/ClipStore.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vb;
using vb::test::TempStore;

namespace {

// Returns -1 when the query yields no row, so a missing result fails every count comparison
// instead of passing as zero.
qint64 count(ClipStore &store, const QString &table) {
    Cursor cursor = store.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return cursor.step() ? cursor.int64(0) : -1;
}

// The name holds an apostrophe, double quotes and CR LF, so the round trip shows they are stored
// exactly as given; url stays a null QString.
NewClip sampleClip() {
    return NewClip{.catId = 7,
                   .name = QStringLiteral("it's \"quoted\"\r\n"),
                   .size = 42,
                   .date = QStringLiteral("12/14/2026 14:05:09"),
                   .window = QStringLiteral("Editor - notes.txt"),
                   .type = QStringLiteral("Text"),
                   .url = QString()};
}

} // namespace

TEST(ClipWriter, StoresRecordAndPayloadLinkedToIt) {
    TempStore temp;
    ClipWriter writer(temp.store);
    // Runs once with RTF bytes and once with an empty payload; both still add a BLOBS row, hence
    // the count of two at the end.
    for (const QByteArray &payload : {QByteArray("{\\rtf1 abc}"), QByteArray()}) {
        const qint64 id = writer.insert(sampleClip(), payload);
        const auto record = ClipRecord::load(temp.store, id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->catId, 7);
        EXPECT_EQ(record->name, sampleClip().name);
        EXPECT_EQ(record->size, 42);
        EXPECT_EQ(record->date, sampleClip().date);
        EXPECT_EQ(record->window, sampleClip().window);
        EXPECT_EQ(record->type, u"Text");
        EXPECT_TRUE(record->notes.isEmpty());
        // The three columns the writer never sets must be SQL NULL, not empty text; the AND of the
        // IS NULL tests yields 1 only when all three are.
        Cursor nulls = temp.store.query(
            QStringLiteral("SELECT Notes IS NULL AND HotkeyChars IS NULL AND BlobFile IS NULL "
                           "FROM CLIPDATA WHERE ROWID=?"),
            {id});
        ASSERT_TRUE(nulls.step());
        EXPECT_EQ(nulls.int64(0), 1);
        EXPECT_EQ(temp.store.readPayload(id), payload);
    }
    EXPECT_EQ(count(temp.store, QStringLiteral("BLOBS")), 2);
}

// A failure at either write leaves neither row behind, and the store takes
// the next clip normally afterwards.
TEST(ClipWriter, FailurePartWayLeavesNoRecordWithoutPayload) {
    // One pass per table, so the abort hits the first write in one pass and the second write in
    // the other.
    for (const char *table : {"CLIPDATA", "BLOBS"}) {
        SCOPED_TRACE(table);
        TempStore temp;
        ClipWriter writer(temp.store);
        temp.store.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ") +
                           QString::fromLatin1(table) +
                           QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        EXPECT_THROW(writer.insert(sampleClip(), QByteArray("payload")), StoreError);
        EXPECT_EQ(count(temp.store, QStringLiteral("CLIPDATA")), 0);
        EXPECT_EQ(count(temp.store, QStringLiteral("BLOBS")), 0);
        // Depth zero shows the writer's transaction was rolled back and closed rather than left
        // open after the throw.
        EXPECT_EQ(temp.store.transactionDepth(), 0);

        temp.store.execute(QStringLiteral("DROP TRIGGER refuse"));
        const qint64 id = writer.insert(sampleClip(), QByteArray("payload"));
        EXPECT_EQ(temp.store.readPayload(id), QByteArray("payload"));
    }
}

TEST(ClipWriter, DateTextReadsBackAndInvalidMomentIsEmpty) {
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Only the date part is checked, in month/day/year order followed by a space; the time part is
    // not checked.
    EXPECT_TRUE(ClipWriter::dateText(moment).startsWith(u"03/04/2026 "));
    EXPECT_TRUE(ClipWriter::dateText(QDateTime()).isEmpty());
}

// Payload rows are found by ClipID through an index that createTables adds
// after the six tables; a file without it still opens (read-only ones too).
TEST(ClipWriter, PayloadLookupsUseTheClipIdIndex) {
    TempStore temp;
    // The last column of EXPLAIN QUERY PLAN holds the detail text, which names the index the
    // lookup uses.
    Cursor plan = temp.store.query(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT ITEM FROM Blobs WHERE ClipID = ?"), {qint64(1)});
    ASSERT_TRUE(plan.step());
    EXPECT_TRUE(plan.text(plan.columnCount() - 1).contains(QStringLiteral("BLOBS_CLIPID")));
    // Resetting the cursor ends the statement so that the index can then be dropped.
    plan = Cursor();

    temp.store.execute(QStringLiteral("DROP INDEX BLOBS_CLIPID"));
    const qint64 id = ClipWriter(temp.store).insert(sampleClip(), QByteArray("kept"));
    temp.store.close();
    QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    ClipStore readOnly;
    readOnly.open(temp.path());
    if (readOnly.isReadOnly()) { // root may write anyway
        // createTables must not throw on a read-only file, even though it cannot add the missing
        // index there.
        EXPECT_NO_THROW(readOnly.createTables());
        EXPECT_EQ(readOnly.readPayload(id), QByteArray("kept"));
    }
    readOnly.close();
    QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ClipStore reopened;
    reopened.open(temp.path());
    reopened.createTables();
    // The WHERE clause is passed in as the table name, so count checks that createTables
    // re-created the index once the file was writable.
    EXPECT_EQ(count(reopened, QStringLiteral("sqlite_master WHERE name='BLOBS_CLIPID'")), 1);
    EXPECT_EQ(reopened.readPayload(id), QByteArray("kept"));
}

TEST(ClipWriter, EveryClipCarriesItsDayRowAndTakesItAlong) {
    TempStore temp;
    ASSERT_TRUE(temp.store.hasDayTable());
    ClipWriter writer(temp.store);
    // Returns nullopt when the clip has no CLIPDAYS row and -1 when the row exists with a NULL
    // day, so the two cases stay distinct.
    const auto dayOf = [&](qint64 clipId) -> std::optional<qint64> {
        Cursor cursor =
            temp.store.query(QStringLiteral("SELECT Day FROM CLIPDAYS WHERE ClipID=?"), {clipId});
        if (!cursor.step())
            return std::nullopt;
        return cursor.isNull(0) ? -1 : cursor.int64(0);
    };
    NewClip clip = sampleClip();
    const qint64 first = writer.insert(clip, "a");
    // "12/14/2026" is read as month/day/year, which gives the Julian day of 14 December 2026.
    EXPECT_EQ(dayOf(first), QDate(2026, 12, 14).toJulianDay());
    clip.date = QStringLiteral("no date");
    const qint64 undated = writer.insert(clip, "b");
    EXPECT_EQ(dayOf(undated), -1); // a row, with no day

    // An id used again (the newest clip removed by another program, which
    // leaves its row behind) gets its row afresh.
    temp.store.execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID=?"), {undated});
    clip.date = QStringLiteral("1/5/2020 10:00:00");
    // SQLite hands out the freed highest ROWID again, so the new clip reuses undated's id, and its
    // stale row must now hold 5 January 2020.
    ASSERT_EQ(writer.insert(clip, "c"), undated);
    EXPECT_EQ(dayOf(undated), QDate(2020, 1, 5).toJulianDay());

    // Each of the three delete paths must remove the day row; deleteClipsOfCategories clears catId
    // 7, which holds other.
    temp.store.deleteClip(first);
    EXPECT_FALSE(dayOf(first));
    const qint64 other = writer.insert(clip, "d");
    temp.store.deleteClips({undated});
    EXPECT_FALSE(dayOf(undated));
    temp.store.deleteClipsOfCategories({clip.catId});
    EXPECT_FALSE(dayOf(other));
    EXPECT_EQ(count(temp.store, QStringLiteral("CLIPDAYS")), 0);
}
