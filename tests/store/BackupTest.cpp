/*
 * Tests Backup, which copies the live clip database into a folder named by a local-time stamp
 * under Backups in the data directory and records each folder as a line in the BakFiles setting.
 * The fixture runs every backup with a clock set a given number of seconds after a fixed start, so
 * stamps and folder names are predictable. The tests cover the stamp format and the NumBaks limit,
 * pruning the oldest folders from both list and disk, leaving alone anything not named by a proper
 * list entry, a failed copy, and copies that stay consistent and self-contained while the live
 * file has an open transaction or commits still in its write-ahead log.
 */
#include "store/Backup.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vb;
using vb::test::insertClip;
using vb::test::TempStore;

namespace {

// A store in a temporary data directory with a clock the test advances one
// second per backup.
class BackupTest : public ::testing::Test {
protected:
    QString dataDir() const { return temp.dir.path(); }
    QString stampAt(int second) const { return Backup::stampFor(start.addSecs(second)); }
    // List entries use backslashes relative to the data directory, while copyAt builds the
    // matching forward-slash path on disk.
    QString entryAt(int second) const { return QStringLiteral("\\Backups\\") + stampAt(second); }
    QString copyAt(int second) const {
        return dataDir() + QStringLiteral("/Backups/") + stampAt(second) +
               QStringLiteral("/vellumbox.db3");
    }
    // Each run builds a fresh Backup whose clock returns start plus the given seconds, so two runs
    // with the same second produce the same stamp.
    QString runAt(int second) {
        Backup backup(temp.store, settings, dataDir(), [&] { return start.addSecs(second); });
        return backup.run();
    }
    QString list() { return settings.get(QStringLiteral("BakFiles")); }
    // BakFiles holds one entry per line, each ending in CR LF, oldest first; this builds that text
    // for the given seconds.
    QString expectedList(std::initializer_list<int> seconds) const {
        QString text;
        for (int second : seconds)
            text += entryAt(second) + QStringLiteral("\r\n");
        return text;
    }

    TempStore temp;
    // Settings live in the same store that gets backed up.
    SettingsStore settings{temp.store};
    QDateTime start{QDate(2024, 3, 5), QTime(14, 23, 59)};
};

// The tables of the file, leaving out the program's own derived tables: the
// search index (CLIPSEARCH and the tables SQLite keeps for it) and the clip
// days (CLIPDAYS).
QStringList tableNames(ClipStore &store) {
    QStringList names;
    Cursor cursor = store.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                               "AND name NOT LIKE 'CLIPSEARCH%' AND "
                                               "name<>'CLIPDAYS' ORDER BY rowid"));
    while (cursor.step())
        names << cursor.text(0);
    return names;
}

qint64 clipCount(ClipStore &store) {
    Cursor cursor = store.query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
    // Gives -1 when the count query returns no row, so a broken copy fails the comparison.
    return cursor.step() ? cursor.int64(0) : -1;
}

} // namespace

TEST(BackupStampTest, FormatsLocalTimeAsFourteenDigits) {
    EXPECT_EQ(Backup::stampFor(QDateTime(QDate(2024, 3, 5), QTime(14, 23, 59))),
              QStringLiteral("20240305142359"));
    // Every field is zero-padded, so a time just after midnight still gives fourteen digits.
    EXPECT_EQ(Backup::stampFor(QDateTime(QDate(2031, 12, 1), QTime(0, 0, 7))),
              QStringLiteral("20311201000007"));
}

TEST(BackupStampTest, LimitDefaultsToThreeAndIsAtLeastOne) {
    // An empty or non-numeric value falls back to three; zero and negative values are raised to
    // one.
    EXPECT_EQ(Backup::limitFrom(QString()), 3);
    EXPECT_EQ(Backup::limitFrom(QStringLiteral("x")), 3);
    EXPECT_EQ(Backup::limitFrom(QStringLiteral("5")), 5);
    EXPECT_EQ(Backup::limitFrom(QStringLiteral("0")), 1);
    EXPECT_EQ(Backup::limitFrom(QStringLiteral("-2")), 1);
}

TEST_F(BackupTest, FirstBackupOnEmptyListCreatesFolderCopyAndOneLine) {
    insertClip(temp.store, 1, QStringLiteral("kept"));
    EXPECT_EQ(runAt(0), QStringLiteral("\\Backups\\20240305142359"));
    EXPECT_EQ(list(), QStringLiteral("\\Backups\\20240305142359\r\n"));

    ClipStore copy;
    copy.open(copyAt(0));
    EXPECT_EQ(clipCount(copy), 1);

    // The confirmation names the absolute folder with forward slashes, built from the data
    // directory and the listed entry.
    EXPECT_EQ(Backup::confirmationText(dataDir(), entryAt(0)),
              QStringLiteral("Database Files Backed Up to ") + dataDir() +
                  QStringLiteral("/Backups/20240305142359"));
    EXPECT_TRUE(QFileInfo(Backup::absoluteFolder(dataDir(), entryAt(0))).isDir());
}

TEST_F(BackupTest, FourthBackupWithLimitThreeDropsTheFirst) {
    settings.set(QStringLiteral("NumBaks"), QStringLiteral("3"));
    // Four runs a second apart give four stamps; with a limit of three the first entry leaves the
    // list and its folder is deleted with the copy in it.
    for (int second = 0; second < 4; ++second)
        runAt(second);

    EXPECT_EQ(list(), expectedList({1, 2, 3}));
    EXPECT_FALSE(QFile::exists(copyAt(0)));
    EXPECT_FALSE(QDir(dataDir() + QStringLiteral("/Backups/") + stampAt(0)).exists());
    for (int second = 1; second < 4; ++second)
        EXPECT_TRUE(QFile::exists(copyAt(second))) << second;
}

TEST_F(BackupTest, LoweringTheLimitLeavesOnlyTheNewest) {
    settings.set(QStringLiteral("NumBaks"), QStringLiteral("5"));
    for (int second = 0; second < 5; ++second)
        runAt(second);
    EXPECT_EQ(list(), expectedList({0, 1, 2, 3, 4}));

    settings.set(QStringLiteral("NumBaks"), QStringLiteral("2"));
    // A single run under the lowered limit of two drops entries 0 to 3 at once, not just the
    // oldest, leaving 4 and the new 5.
    runAt(5);
    EXPECT_EQ(list(), expectedList({4, 5}));
    for (int second = 0; second < 4; ++second)
        EXPECT_FALSE(QFile::exists(copyAt(second))) << second;
    EXPECT_TRUE(QFile::exists(copyAt(4)));
    EXPECT_TRUE(QFile::exists(copyAt(5)));
}

TEST_F(BackupTest, SecondBackupInTheSameSecondReusesTheFolderAndIsListedOnce) {
    settings.set(QStringLiteral("NumBaks"), QStringLiteral("1"));
    insertClip(temp.store, 1, QStringLiteral("first"));
    runAt(0);
    insertClip(temp.store, 1, QStringLiteral("second"));
    // The same second gives the same stamp, so run returns the existing entry, the list keeps one
    // line, and the copy is overwritten with both clips.
    EXPECT_EQ(runAt(0), entryAt(0));

    EXPECT_EQ(list(), expectedList({0}));
    ClipStore copy;
    copy.open(copyAt(0));
    EXPECT_EQ(clipCount(copy), 2); // the later copy replaced the earlier one
}

TEST_F(BackupTest, FoldersOutsideTheListAndBadEntriesAreNeverTouched) {
    // A foreign folder with a database in it, and entries that do not name a
    // folder inside Backups (one of them would reach the live database).
    const QString foreign = dataDir() + QStringLiteral("/Backups/mine");
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_TRUE(QFile::copy(temp.path(), foreign + QStringLiteral("/vellumbox.db3")));
    settings.set(QStringLiteral("NumBaks"), QStringLiteral("1"));
    // The list holds a bare backslash, a parent reference, an empty folder name and a folder that
    // does not exist; pruning to one entry must delete neither the live database nor the foreign
    // folder, and all four lines leave the list.
    settings.set(QStringLiteral("BakFiles"),
                 QStringLiteral("\\\r\n\\Backups\\..\r\n\\Backups\\\r\n\\Backups\\gone\r\n"));

    runAt(0);
    EXPECT_EQ(list(), expectedList({0}));
    EXPECT_TRUE(QFile::exists(temp.path()));
    EXPECT_TRUE(QFile::exists(foreign + QStringLiteral("/vellumbox.db3")));
    EXPECT_TRUE(QFile::exists(copyAt(0)));
}

TEST_F(BackupTest, FailedCopyStillUpdatesTheList) {
    // A file where the Backups folder belongs: neither folder can be made.
    QFile blocker(dataDir() + QStringLiteral("/Backups"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Even with neither folder made, run returns and records the new entry.
    EXPECT_EQ(runAt(0), entryAt(0));
    EXPECT_EQ(list(), expectedList({0}));
    EXPECT_FALSE(QFile::exists(copyAt(0)));
}

TEST_F(BackupTest, CopyIsConsistentWhileAWriteIsInProgress) {
    insertClip(temp.store, 1, QStringLiteral("committed"));
    // The payload spans several database pages, so the copy has to carry multi-page data across
    // intact.
    temp.store.writePayload(1, QByteArray(200000, 'x')); // several pages
    // The transaction stays open across the backup: the copy must hold only the committed state,
    // with the old name and without the uncommitted clip.
    temp.store.beginTransaction();
    insertClip(temp.store, 1, QStringLiteral("uncommitted"));
    temp.store.execute(QStringLiteral("UPDATE CLIPDATA SET Name='changed'"));

    runAt(0);
    temp.store.commitTransaction();

    ClipStore copy;
    copy.open(copyAt(0));
    Cursor check = copy.query(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    // The copy holds the program's tables in creation order, minus the derived ones tableNames
    // leaves out.
    EXPECT_EQ(tableNames(copy),
              (QStringList{QStringLiteral("CATEGORIES"), QStringLiteral("CLIPDATA"),
                           QStringLiteral("BLOBS"), QStringLiteral("RULES"), QStringLiteral("CATS"),
                           QStringLiteral("SETTINGS")}));
    Cursor names = copy.query(QStringLiteral("SELECT Name FROM CLIPDATA"));
    ASSERT_TRUE(names.step());
    EXPECT_EQ(names.text(0), QStringLiteral("committed"));
    EXPECT_FALSE(names.step());
    EXPECT_EQ(copy.readPayload(1).size(), 200000);
}

TEST_F(BackupTest, CopyReplacesAFileThatIsNotADatabase) {
    const QString destination = dataDir() + QStringLiteral("/other.db3");
    QFile junk(destination);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'j'));
    junk.close();

    // copyDatabase overwrites a destination holding non-database bytes instead of failing on it.
    ASSERT_TRUE(Backup::copyDatabase(temp.path(), destination));
    ClipStore copy;
    copy.open(destination);
    EXPECT_EQ(tableNames(copy).size(), 6);
}

// Commits the live file still holds in its write-ahead log reach the copy,
// which is one self-contained file in rollback mode (its folder holds
// nothing else), and which, put back in place of the database, is read as
// the program left it.
TEST_F(BackupTest, CopyHoldsCommitsStillInTheLogAndRestoresOnItsOwn) {
    // Five 20000-byte payloads leave commits in the write-ahead log; the assert below confirms the
    // -wal file is not empty before the backup.
    for (int i = 0; i < 5; ++i)
        temp.store.writePayload(insertClip(temp.store, 1, QStringLiteral("logged %1").arg(i)),
                                QByteArray(20000, char('a' + i)));
    ASSERT_GT(QFileInfo(temp.path() + QStringLiteral("-wal")).size(), 0);

    runAt(0);
    const QString folder = QFileInfo(copyAt(0)).absolutePath();
    // Hidden files are listed too, so a -wal or journal file beside the copy would fail this.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("vellumbox.db3")});
    QFile copyFile(copyAt(0));
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(copyFile.read(100).at(18), 1) << "the copy keeps a rollback journal";
    copyFile.close();

    // The live database is closed and replaced by the copy, then reopened, and all five clips with
    // their payloads must be readable from it alone.
    temp.store.close();
    ASSERT_TRUE(QFile::remove(temp.path()));
    ASSERT_TRUE(QFile::copy(copyAt(0), temp.path()));
    temp.store.open(temp.path());
    temp.store.createTables();
    EXPECT_EQ(clipCount(temp.store), 5);
    // Clip id i expects 20000 copies of the letter 'a' + i - 1, matching what the loop above wrote
    // for it.
    for (qint64 id = 1; id <= 5; ++id)
        EXPECT_EQ(temp.store.readPayload(id), QByteArray(20000, char('a' + id - 1))) << id;
}
