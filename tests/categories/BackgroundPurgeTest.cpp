/*
 * Tests BackgroundPurge, which deletes clips in the background by each category's purge code while
 * the program keeps writing on its own connection, and reports Progress through a callback. It
 * then overwrites freed pages so purged text is gone from the file. The fixture helpers create a
 * category with a purge code and insert text clips with given dates through ClipWriter. start
 * takes the callback, today's date and a locale; wait, stop and result read its end state. A later
 * start finishes work that an earlier stop or an owed erasure left.
 */
#include "categories/BackgroundPurge.h"
#include "categories/PurgeCode.h"
#include "store/CategoryRecord.h"
#include "store/ClipWriter.h"
#include "store/FreePageEraser.h"
#include "store/StoreTransaction.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <mutex>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// A fixed today keeps age-based results the same on every run.
const QDate kToday(2026, 12, 15);

// Returns the first column of the first row, or -1 when the query yields no row.
qint64 count(ClipStore &store, const QString &sql, const SqlParams &params = {}) {
    Cursor cursor = store.query(sql, params);
    return cursor.step() ? cursor.int64(0) : -1;
}

// The mutex guards list against concurrent calls of the callback.
struct Reports {
    std::mutex mutex;
    QList<BackgroundPurge::Progress> list;
    // The lambda captures this, so the Reports object must outlive any purge that holds the
    // callback.
    BackgroundPurge::Report callback() {
        return [this](const BackgroundPurge::Progress &progress) {
            std::lock_guard lock(mutex);
            list.append(progress);
        };
    }
};

class BackgroundPurgeFixture : public ::testing::Test {
protected:
    qint64 category(const QString &code) {
        // The purge code doubles as the category name, and the parent is 0.
        const qint64 id = CategoryRecord::create(temp.store, 0, code);
        PurgeCode::write(temp.store, id, code);
        return id;
    }
    qint64 clip(qint64 categoryId, const QString &date, const QString &text = u"text"_s) {
        NewClip clip;
        clip.catId = categoryId;
        clip.date = date;
        clip.type = u"Text"_s;
        // Returns the new clip's id. The date string uses the month/day/year time form the purge
        // reads.
        return writer.insert(clip, text.toUtf8());
    }

    TempStore temp;
    ClipWriter writer{temp.store};
};

} // namespace

TEST_F(BackgroundPurgeFixture, DeletesInTheBackgroundWhileTheProgramWrites) {
    const qint64 keep = category(u"L00010"_s);
    const qint64 week = category(u"D00007"_s);
    const qint64 never = category(u"N00000"_s);
    {
        StoreTransaction batch(temp.store);
        // Inserts 4000 clips in one transaction: 2000 in keep, and 2000 in week alternating
        // between an old date and the day before kToday, so exactly 1000 are old.
        for (int i = 0; i < 2000; ++i) {
            clip(keep, u"12/15/2026 10:00:00"_s, u"kept %1"_s.arg(i));
            clip(week, i % 2 ? u"01/01/2025 10:00:00"_s : u"12/14/2026 10:00:00"_s);
        }
        batch.commit();
    }
    // Rows another program added: no day rows, read directly.
    temp.store.execute(u"DELETE FROM CLIPDAYS WHERE ClipID % 7 = 0"_s);

    Reports reports;
    BackgroundPurge purge(temp.store);
    purge.start(reports.callback(), kToday, QLocale::c());
    // Capture goes on meanwhile, on the program's own connection.
    QList<qint64> captured;
    // These inserts run while the purge is working, and the never category must keep all 20.
    for (int i = 0; i < 20; ++i)
        captured << clip(never, u"12/15/2026 11:00:00"_s);
    purge.wait();

    // byAge counts the 1000 old clips of week, and byCount the 1990 removed from keep beyond its
    // ten. The last report's deleted value is their sum, 2990.
    EXPECT_EQ(purge.result().byAge, 1000);
    EXPECT_EQ(purge.result().byCount, 1990);
    ASSERT_FALSE(reports.list.isEmpty());
    EXPECT_TRUE(reports.list.back().finished);
    EXPECT_TRUE(reports.list.back().error.isEmpty());
    EXPECT_EQ(reports.list.back().deleted, 2990);

    // The newest ten of the kept category, the recent half of the aged one,
    // and every clip captured meanwhile.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {keep}), 10);
    // Inserts alternate between keep and week, so keep's ROWIDs step by 2, and ten consecutive
    // ones span 18.
    EXPECT_EQ(count(temp.store, u"SELECT min(ROWID) FROM CLIPDATA WHERE CatID=?"_s, {keep}),
              count(temp.store, u"SELECT max(ROWID) FROM CLIPDATA WHERE CatID=?"_s, {keep}) - 18);
    EXPECT_EQ(count(temp.store,
                    u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=? AND Date LIKE "
                    "'12/14/2026%'"_s,
                    {week}),
              1000);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {week}), 1000);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {never}), 20);
    // Payloads, search rows and day rows went with their clips.
    const qint64 clips = count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s);
    // 1030 is 10 kept, plus 1000 recent, plus 20 captured. The payload, search and day tables must
    // hold exactly one row per remaining clip.
    EXPECT_EQ(clips, 1030);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM BLOBS"_s), clips);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPSEARCH"_s), clips);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDAYS"_s), clips);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPSEARCH WHERE rowid NOT IN (SELECT "
                                "ROWID FROM CLIPDATA)"_s),
              0);
}

TEST_F(BackgroundPurgeFixture, StoppingLeavesEveryRemainingClipWhole) {
    const qint64 none = category(u"L00000"_s);
    {
        StoreTransaction batch(temp.store);
        for (int i = 0; i < 3000; ++i)
            clip(none, u"12/15/2026 10:00:00"_s);
        batch.commit();
    }
    BackgroundPurge purge(temp.store);
    purge.start({}, kToday, QLocale::c());
    // stop interrupts the run at some point. Whatever was deleted, payload and day-row counts
    // still match the clip count, so each clip goes as a whole or not at all.
    purge.stop();
    EXPECT_FALSE(purge.isRunning());
    const qint64 clips = count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s);
    EXPECT_EQ(clips, 3000 - purge.result().byCount);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM BLOBS"_s), clips);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDAYS"_s), clips);
    // The next start finishes the work.
    purge.start({}, kToday, QLocale::c());
    purge.wait();
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 0);
}

TEST_F(BackgroundPurgeFixture, PurgedTextIsGoneFromTheFileBytes) {
    const qint64 keep = category(u"L00003"_s);
    const auto secret = [](int i) {
        return u"purged-secret-%1-"_s.arg(i, 4, 10, QLatin1Char('0'));
    };
    {
        StoreTransaction batch(temp.store);
        for (int i = 0; i < 400; ++i) {
            // Short texts share pages with kept rows; long ones fill overflow
            // pages of their own.
            const int repeats = i % 2 ? 1 : 600;
            clip(keep, u"12/15/2026 10:00:00"_s, secret(i).repeated(repeats));
        }
        for (int i = 0; i < 3; ++i)
            clip(keep, u"12/15/2026 11:00:00"_s, u"kept-text-%1"_s.arg(i));
        batch.commit();
    }
    BackgroundPurge purge(temp.store);
    purge.start({}, kToday, QLocale::c());
    purge.wait();
    // Only the three later-dated clips survive under this code, so all 400 secrets are deleted.
    ASSERT_EQ(purge.result().byCount, 400);

    QFile file(temp.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reading the raw file bytes checks that freed pages were overwritten, not merely unlinked.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("kept-text-2"));
    EXPECT_FALSE(bytes.contains("purged-secret-"));
    // The erasure leaves no table behind, and the file still reads whole.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM sqlite_master WHERE name='FREEPAGEFILL'"_s),
              0);
    Cursor check = temp.store.query(u"PRAGMA integrity_check"_s);
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), u"ok"_s);
}

TEST_F(BackgroundPurgeFixture, AnErasureLeftOwedIsFinishedByTheNextStart) {
    const qint64 never = category(u"N00000"_s);
    QList<qint64> gone;
    {
        StoreTransaction batch(temp.store);
        for (int i = 0; i < 50; ++i)
            gone << clip(never, u"12/15/2026 10:00:00"_s, u"left-owed-secret "_s.repeated(400));
        clip(never, u"12/15/2026 10:00:00"_s, u"kept"_s);
        batch.commit();
    }
    // A purge that deleted and was stopped (or killed) before erasing.
    FreePageEraser(temp.store).deferErasure();
    temp.store.deleteClips(gone);
    temp.store.execute(u"PRAGMA secure_delete=1"_s);

    BackgroundPurge purge(temp.store);
    purge.start({}, kToday, QLocale::c());
    purge.wait();
    // Nothing is due by count or age here, so only the owed erasure can have removed the text.
    // isOwed must be cleared afterwards.
    EXPECT_EQ(purge.result().byCount + purge.result().byAge, 0);
    QFile file(temp.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("left-owed-secret"));
    EXPECT_FALSE(FreePageEraser(temp.store).isOwed());
}
