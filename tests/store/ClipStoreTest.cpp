/*
 * Exercises ClipStore's file handling and its SQL layer: creating tables in UTF-16, running
 * multi-statement text, cursors and column lookup, payloads kept in BLOBS, transactions, SQLite's
 * error messages, read-only files, lock retries, and recovery after a writer is killed. Several
 * tests fork a child so a connection can die in the middle of a transaction or run under another
 * user id; they judge the outcome by the child's exit status and by a SHA-256 hash of the file
 * taken before and after. Raw sqlite3 connections act as another program or an older version
 * writing the same file.
 */
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"
#include "tests/store/StoreTestUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vb;
using vb::test::insertClip;
using vb::test::TempStore;

namespace {

// The tables of the file, leaving out the program's own derived tables: the
// search index (CLIPSEARCH and the tables SQLite keeps for it) and the clip
// days (CLIPDAYS).
QStringList tableNames(ClipStore &store) {
    // Ordered by rowid of sqlite_master, which lists the tables in the order they were created.
    QStringList names;
    Cursor cursor = store.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                               "AND name NOT LIKE 'CLIPSEARCH%' AND "
                                               "name<>'CLIPDAYS' ORDER BY rowid"));
    while (cursor.step())
        names << cursor.text(0);
    return names;
}

// If the file cannot be opened the test fails, and the hash is then taken of nothing read.
QByteArray fileHash(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Gives -1 when the query yields no row, so a failed query is never mistaken for a count of 0.
qint64 countRows(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : -1;
}

} // namespace

TEST(ClipStore, CreatesSixTablesInUtf16AndReopensUnchanged) {
    TempStore temp;
    EXPECT_EQ(tableNames(temp.store),
              (QStringList{QStringLiteral("CATEGORIES"), QStringLiteral("CLIPDATA"),
                           QStringLiteral("BLOBS"), QStringLiteral("RULES"), QStringLiteral("CATS"),
                           QStringLiteral("SETTINGS")}));
    EXPECT_TRUE(temp.store.hasSearchIndex());
    Cursor encoding = temp.store.query(QStringLiteral("PRAGMA encoding"));
    ASSERT_TRUE(encoding.step());
    EXPECT_EQ(encoding.text(0), QStringLiteral("UTF-16le"));
    encoding = Cursor();
    temp.store.close();

    // Reopening and calling createTables again must not change a single byte of the file.
    const QByteArray before = fileHash(temp.path());
    ClipStore again;
    again.open(temp.path());
    again.createTables();
    again.close();
    EXPECT_EQ(fileHash(temp.path()), before);
}

TEST(ClipStore, ExecuteRunsEveryStatementAndStopsAtTheFirstFailure) {
    TempStore temp;
    // A comment, empty statements (;;) and a trailing block comment must not stop either INSERT
    // from running.
    temp.store.execute(
        QStringLiteral("INSERT INTO SETTINGS (NAME, VALUE) VALUES ('a', '1'); -- a comment\n;;"
                       "INSERT INTO SETTINGS (NAME, VALUE) VALUES ('b', '2');  /* trailing */ "));
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM SETTINGS")), 2);

    try {
        // c is inserted, the insert into NOPE fails, and d never runs, giving three rows in all.
        temp.store.execute(QStringLiteral("INSERT INTO SETTINGS (NAME) VALUES ('c');"
                                          "INSERT INTO NOPE VALUES (1);"
                                          "INSERT INTO SETTINGS (NAME) VALUES ('d');"));
        FAIL() << "expected a failure";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("no such table: NOPE"));
    }
    // Statements before the failure stay done; those after it never ran.
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM SETTINGS")), 3);
    EXPECT_THROW(temp.store.execute(QStringLiteral("SELEC 1")), StoreError);
    // A failing step (not a failing prepare) is reported too.
    EXPECT_THROW(temp.store.execute(QStringLiteral("SELECT abs(-9223372036854775807 - 1)")),
                 StoreError);
}

// A statement that fails to prepare gives an invalid cursor instead of an exception: it yields no
// row and has no columns.
TEST(ClipStore, QueryThatCannotBePreparedYieldsNoRows) {
    TempStore temp;
    Cursor cursor = temp.store.query(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_FALSE(cursor.isValid());
    EXPECT_FALSE(cursor.step());
    EXPECT_EQ(cursor.columnCount(), 0);
}

TEST(ClipStore, ColumnIndexIgnoresCaseAndMissingColumnsReadEmpty) {
    TempStore temp;
    const qint64 id = insertClip(temp.store, 7, QStringLiteral("n"));
    // SELECT * followed by ROWID adds the row id as a last column, readable by name.
    Cursor cursor = temp.store.query(QStringLiteral("SELECT *,ROWID FROM CLIPDATA"));
    ASSERT_TRUE(cursor.step());
    // Lookup ignores letter case; CatID is CLIPDATA's first column and HotkeyAction its eleventh
    // (index 10).
    EXPECT_EQ(ClipStore::columnIndex(cursor, QStringLiteral("catid")), 0);
    EXPECT_EQ(ClipStore::columnIndex(cursor, QStringLiteral("HOTKEYACTION")), 10);
    EXPECT_EQ(cursor.int64(QStringLiteral("rowid")), id);
    EXPECT_EQ(ClipStore::columnIndex(cursor, QStringLiteral("Missing")), -1);
    EXPECT_EQ(cursor.text(-1), QString());
    EXPECT_EQ(cursor.text(QStringLiteral("Notes")), QString()); // NULL
    EXPECT_FALSE(cursor.step());
}

TEST(ClipStore, PayloadsRoundTripAtEverySize) {
    TempStore temp;
    // Empty, one byte, 1000 bytes, 100 KiB, and just over 3 MiB with an odd remainder.
    const QList<qsizetype> sizes = {0, 1, 1000, 100 * 1024, 3 * 1024 * 1024 + 7};
    for (qsizetype size : sizes) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 31 + size) & 0xff);
        const qint64 clip = insertClip(temp.store, 1, QString::number(size));
        temp.store.writePayload(clip, bytes);
        EXPECT_EQ(temp.store.readPayload(clip), bytes) << size;

        // The replacement path keeps the same contract.
        temp.store.execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=") +
                           QString::number(clip));
        const QByteArray replaced = bytes + "tail";
        temp.store.rewritePayload(clip, replaced);
        EXPECT_EQ(temp.store.readPayload(QString::number(clip)), replaced) << size;
    }
    // A zero-byte payload is a zero-length blob, not NULL.
    const qint64 blobRow = temp.store.writePayload(insertClip(temp.store, 1, QString()), {});
    Cursor cursor = temp.store.query(
        QStringLiteral("SELECT typeof(ITEM), length(ITEM) FROM BLOBS WHERE ROWID=") +
        QString::number(blobRow));
    ASSERT_TRUE(cursor.step());
    EXPECT_EQ(cursor.text(0), QStringLiteral("blob"));
    EXPECT_EQ(cursor.int64(1), 0);
}

TEST(ClipStore, ReadPayloadOfMissingRowAndBadIdText) {
    TempStore temp;
    const qint64 clip = insertClip(temp.store, 1, QStringLiteral("no payload"));
    EXPECT_TRUE(temp.store.readPayload(clip).isEmpty());
    // Id text that is not a number, or empty, throws StoreError.
    EXPECT_THROW(temp.store.readPayload(QStringLiteral("12abc")), StoreError);
    EXPECT_THROW(temp.store.readPayload(QString()), StoreError);
}

// Deleting the newest clip lets the next insert take the same ROWID; its payload must read empty,
// not the deleted clip's.
TEST(ClipStore, ReusedRowIdNeverShowsTheOldPayload) {
    TempStore temp;
    insertClip(temp.store, 1, QStringLiteral("older"));
    const qint64 newest = insertClip(temp.store, 1, QStringLiteral("newest"));
    temp.store.writePayload(newest, "old payload");
    temp.store.execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID=") +
                       QString::number(newest));
    temp.store.execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=") + QString::number(newest));

    const qint64 reused = insertClip(temp.store, 1, QStringLiteral("new"));
    EXPECT_EQ(reused, newest);
    EXPECT_TRUE(temp.store.readPayload(reused).isEmpty());
}

// A payload row left for a deleted id must never be read as the payload of the clip that later
// takes that id.
TEST(ClipStore, APayloadLeftForADeletedClipIsNeverReadAsAnotherClips) {
    TempStore temp;
    ClipStore &store = temp.store;
    ClipWriter writer(store);
    NewClip clip;
    clip.catId = 1;
    clip.name = QStringLiteral("first");
    clip.type = QStringLiteral("Text");
    writer.insert(clip, "keeps its payload");
    const qint64 gone = writer.insert(clip, "old text");
    // An edit saved after its clip was deleted writes nothing.
    store.deleteClip(gone);
    EXPECT_FALSE(store.clipExists(gone));
    EXPECT_FALSE(store.replacePayload(gone, "edit of a deleted clip"));
    EXPECT_FALSE(store.setNotes(gone, QStringLiteral("notes of a deleted clip")));
    // Only the first clip's payload row remains: deleteClip removed gone's, and the two refused
    // writes added none.
    EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 1);

    // A stray row an older version left for the id: the clip that takes
    // the id next reads its own payload.
    store.writePayload(gone, "stray payload");
    // Inserting through ClipWriter leaves one BLOBS row for the id, its own, though a stray row
    // was written for it first.
    const qint64 reused = writer.insert(clip, "new text");
    ASSERT_EQ(reused, gone);
    EXPECT_EQ(store.readPayload(reused), QByteArray("new text"));
    EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM BLOBS WHERE ClipID=") +
                                   QString::number(reused)),
              1);

    // Replacing a live clip's payload keeps one row and sets the size.
    EXPECT_TRUE(store.replacePayload(reused, "replaced"));
    EXPECT_EQ(store.readPayload(reused), QByteArray("replaced"));
    EXPECT_EQ(countRows(store, QStringLiteral("SELECT Size FROM CLIPDATA WHERE ROWID=") +
                                   QString::number(reused)),
              8);

    // Start-up cleaning: rows of no clip (or of no id at all) go, the rest stay.
    store.writePayload(reused + 5, "orphan");
    store.execute(QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (NULL, x'00')"));
    EXPECT_EQ(store.removeStrayPayloads(), 2);
    EXPECT_EQ(store.removeStrayPayloads(), 0);
    EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 2);
    EXPECT_EQ(store.readPayload(reused), QByteArray("replaced"));
}

// A fresh store has no tree; each save replaces the last, leaving one CATS row.
TEST(ClipStore, CategoryTreeKeepsOnlyTheLastSave) {
    TempStore temp;
    EXPECT_FALSE(temp.store.loadCategoryTree().has_value());
    temp.store.saveCategoryTree("first tree");
    temp.store.saveCategoryTree("second tree");
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM CATS")), 1);
    EXPECT_EQ(temp.store.loadCategoryTree(), QByteArray("second tree"));
}

// Inside an uncommitted transaction the payload is readable, yet leaving the scope removes both
// the record and the payload; after a committed scope no transaction is left open.
TEST(ClipStore, TransactionCommitsOrDropsRecordAndPayloadTogether) {
    TempStore temp;
    {
        StoreTransaction transaction(temp.store);
        const qint64 clip = insertClip(temp.store, 1, QStringLiteral("dropped"));
        temp.store.writePayload(clip, "payload");
        EXPECT_EQ(temp.store.readPayload(clip), QByteArray("payload"));
        // no commit: leaving the scope rolls back
    }
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), 0);
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 0);

    qint64 kept = 0;
    {
        StoreTransaction transaction(temp.store);
        kept = insertClip(temp.store, 1, QStringLiteral("kept"));
        temp.store.writePayload(kept, "payload");
        transaction.commit();
    }
    EXPECT_EQ(temp.store.readPayload(kept), QByteArray("payload"));
    EXPECT_EQ(temp.store.transactionDepth(), 0);
}

// 4096 bytes of 'x' are no SQLite file: open does not fail, but the first statement throws with
// SQLite's message, later reads fail too, and the file is left byte for byte as it was.
TEST(ClipStore, NotADatabaseFailsWithSqliteMessageAndLeavesTheFileAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumbox.db3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QByteArray before = fileHash(path);

    ClipStore store;
    store.open(path);
    try {
        store.createTables();
        FAIL() << "expected a failure";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("file is not a database"));
    }
    EXPECT_FALSE(store.query(QStringLiteral("SELECT * FROM CLIPDATA")).isValid());
    EXPECT_THROW(store.readPayload(1), StoreError);
    store.close();
    EXPECT_EQ(fileHash(path), before);
}

// Opening a path in a missing folder does not throw; the failure shows at the first statement.
TEST(ClipStore, UnopenableFileIsReportedByTheFirstStatement) {
    QTemporaryDir dir;
    ClipStore store;
    store.open(dir.filePath(QStringLiteral("missing-folder/vellumbox.db3")));
    try {
        store.createTables();
        FAIL() << "expected a failure";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("unable to open database file"));
    }
}

// After the file is removed, the read needs a new connection to the file; that fails, and the
// message must carry the path.
TEST(ClipStore, BlobConnectionFailureNamesTheFile) {
    TempStore temp;
    ASSERT_TRUE(QFile::remove(temp.path())); // the main connection keeps its handle
    try {
        temp.store.readPayload(1);
        FAIL() << "expected a failure";
    } catch (const StoreError &error) {
        EXPECT_TRUE(error.message().contains(temp.path())) << error.what();
    }
}

// A file made elsewhere already has SETTINGS with one row and a table OTHER; before createTables
// there is no CLIPDATA to delete from.
TEST(ClipStore, MissingTablesAreCreatedAndOtherTablesKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumbox.db3"));
    {
        ClipStore foreign;
        foreign.open(path);
        foreign.execute(QStringLiteral("CREATE TABLE SETTINGS (NAME TEXT,VALUE TEXT);"
                                       "CREATE TABLE OTHER (X);"
                                       "INSERT INTO SETTINGS VALUES ('k', 'v');"));
    }
    ClipStore store;
    store.open(path);
    EXPECT_THROW(store.execute(QStringLiteral("DELETE FROM CLIPDATA")), StoreError);
    store.createTables();
    // The six tables of the store plus OTHER make seven, and the existing SETTINGS row survives.
    EXPECT_EQ(tableNames(store).size(), 7);
    EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM SETTINGS")), 1);
}

// A file this user may only read, in a folder they may not write (so no
// log index can be made beside it): read as it is, writes refused with
// SQLite's message. A log with commits a crash left beside it is never
// passed over: those commits are read, or nothing is.
TEST(ClipStore, ReadOnlyFileOpensButWritesFailWithSqliteMessage) {
    for (const bool crashed : {false, true}) {
        SCOPED_TRACE(crashed ? "a crash left commits in the log" : "closed cleanly");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vellumbox.db3"));
        {
            ClipStore store;
            store.open(path);
            store.createTables();
            store.execute(QStringLiteral("INSERT INTO SETTINGS VALUES ('kept', '1')"));
        }
        if (crashed) {
            // The child writes one row and kills itself, so that commit is left in the -wal file
            // beside the database.
            const pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                ClipStore store;
                store.open(path);
                store.execute(QStringLiteral("INSERT INTO SETTINGS VALUES ('logged', '1')"));
                ::kill(::getpid(), SIGKILL);
                _exit(1);
            }
            waitpid(writer, nullptr, 0);
            ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        }
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // The database and whichever of its -wal and -shm files exist are made read-only.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            if (QFile::exists(path + QLatin1String(suffix))) {
                ASSERT_TRUE(QFile::setPermissions(path + QLatin1String(suffix), readOnly));
            }
        }
        // With write permission gone from the folder, no file can be created beside the database.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther));
        const QByteArray before = fileHash(path);

        // Root ignores file permissions; check as an unprivileged user then.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child's exit status tells the parent what went wrong: 10 no change of user, 11 not
        // read-only, 20 plus the row count for a wrong count, 12 the write went through, 13 a
        // different message, 0 all as expected.
        if (child == 0) {
            // Run as root, the child changes its group and user id first, since root would pass
            // the permission checks.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(10);
            ClipStore store;
            store.open(path);
            if (!store.isReadOnly())
                _exit(11);
            const qint64 rows = countRows(store, QStringLiteral("SELECT COUNT(*) FROM SETTINGS"));
            // After the crash the row left in the log must be read too, giving two rows instead of
            // one.
            if (rows != (crashed ? 2 : 1))
                _exit(20 + int(rows));
            store.createTables(); // the tables exist: nothing to write
            try {
                store.execute(QStringLiteral("INSERT INTO SETTINGS VALUES ('a', 'b')"));
                _exit(12);
            } catch (const StoreError &error) {
                _exit(error.message() == QStringLiteral("attempt to write a readonly database")
                          ? 0
                          : 13);
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Write permission is given back to the folder so the temporary directory can be removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(fileHash(path), before);
    }
}

TEST(ClipStore, BlobWritesRetryShortLocksAndReportLongOnes) {
    TempStore temp;
    const qint64 clip = insertClip(temp.store, 1, QStringLiteral("c"));
    temp.store.readPayload(clip); // opens the blob connection

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(temp.path().toUtf8().constData(), &other), SQLITE_OK);
    // The exclusive transaction begins at once on the calling thread; the returned thread commits
    // it after the hold, freeing the lock.
    auto holdLock = [other](std::chrono::milliseconds hold) {
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        return std::thread([other, hold] {
            std::this_thread::sleep_for(hold);
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
    };

    // A 25 ms lock is shorter than the store's retries, so writePayload waits it out and succeeds.
    std::thread shortLock = holdLock(std::chrono::milliseconds(25));
    EXPECT_NO_THROW(temp.store.writePayload(clip, "payload"));
    shortLock.join();

    // Readers never wait for a writer (the write-ahead log keeps what they
    // read); a second writer does, and gives up past its retries.
    std::thread longLock = holdLock(std::chrono::milliseconds(400));
    // Read while the 400 ms lock is held, the payload is the one written above; the write after it
    // gives up with SQLite's busy message.
    EXPECT_EQ(temp.store.readPayload(clip), QByteArray("payload"));
    try {
        temp.store.writePayload(clip, "later");
        ADD_FAILURE() << "expected a failure";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("database is locked"));
    }
    longLock.join();
    sqlite3_close(other);
}

// The clip an append joins: the newest of its category, with its type.
TEST(ClipStore, NewestClipOfACategoryWithItsType) {
    TempStore temp;
    ClipStore &store = temp.store;
    const auto addClip = [&store](qint64 catId, const QString &type) {
        store.execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"),
                      {catId, QStringLiteral("clip"), type});
        return store.lastInsertId();
    };
    // A category with no clips has no newest clip.
    EXPECT_FALSE(store.newestClipOfCategory(1).has_value());
    addClip(1, QStringLiteral("Text"));
    const qint64 picture = addClip(1, QStringLiteral("Bitmap"));
    const qint64 files = addClip(2, QStringLiteral("Drop Files"));
    const qint64 unknown = addClip(3, QStringLiteral("Sound"));
    const auto newest = store.newestClipOfCategory(1);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->id, picture);
    EXPECT_EQ(newest->type, ClipType::Bitmap);
    EXPECT_EQ(store.newestClipOfCategory(2)->id, files);
    EXPECT_EQ(store.newestClipOfCategory(2)->type, ClipType::DropFiles);
    EXPECT_EQ(store.newestClipOfCategory(3)->id, unknown);
    // "Sound" is no ClipType the store knows: the clip is still found, with an empty type.
    EXPECT_FALSE(store.newestClipOfCategory(3)->type.has_value());
}

namespace {

// Byte 18 of a database file: 1 while it keeps a rollback journal, 2 once
// it is in write-ahead-log mode.
int journalFormat(const QString &path) {
    // Gives -1 when the file cannot be opened or is shorter than its 100-byte header.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(100);
    return header.size() == 100 ? header.at(18) : -1;
}

} // namespace

// A writer killed in the middle of its transaction, after the pages it
// changed had begun to leave its cache: into the write-ahead log, or, for a
// file of an older version (rollback journal), into the file itself, the
// journal it leaves behind being hot. The next open drops the cut-off work,
// and switches an older file to the log.
TEST(ClipStore, TransactionCutOffByAKillIsRolledBackAtTheNextOpen) {
    for (const bool olderFile : {false, true}) {
        SCOPED_TRACE(olderFile ? "older file, rollback journal" : "write-ahead log");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vellumbox.db3"));
        {
            ClipStore store;
            store.open(path);
            store.createTables();
            for (int i = 0; i < 20; ++i)
                store.writePayload(insertClip(store, 1, QStringLiteral("kept %1").arg(i)),
                                   QByteArray(2000, char('a' + i % 26)));
        }
        // A file the store created is in write-ahead-log mode.
        ASSERT_EQ(journalFormat(path), 2);
        if (olderFile) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            // Switching to DELETE journal mode sets byte 18 to 1, the state a file of an older
            // version is in.
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
            ASSERT_EQ(journalFormat(path), 1);
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // What an older version did: no journal mode of its own.
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            // cache_size=1 forces changed pages out of the cache early: the transaction deletes
            // the payloads of clips 1 to 10, adds 50 blobs of 3000 bytes and one CLIPDATA row per
            // BLOBS row, and is never committed.
            sqlite3_exec(db,
                         "PRAGMA cache_size=1; BEGIN; DELETE FROM BLOBS WHERE ClipID <= 10; "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE "
                         "i < 50) INSERT INTO BLOBS (ClipID, ITEM) SELECT 100+i, zeroblob(3000) "
                         "FROM n; INSERT INTO CLIPDATA (CatID, Name) SELECT 1, 'cut' FROM BLOBS;",
                         nullptr, nullptr, nullptr);
            ::kill(::getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The child must have been ended by the signal, not have exited on its own.
        ASSERT_TRUE(WIFSIGNALED(status));
        if (olderFile)
            ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal"))) << "no hot journal";
        else
            ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0) << "nothing logged";

        // Opening the file again must drop everything the killed transaction wrote.
        ClipStore store;
        store.open(path);
        store.createTables();
        Cursor check = store.query(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), QStringLiteral("ok"));
        EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), 20);
        EXPECT_EQ(countRows(store, QStringLiteral("SELECT COUNT(*) FROM BLOBS")), 20);
        // Each kept payload is 2000 copies of 'a' plus (id - 1) mod 26, as written when clip id -
        // 1 of the loop was stored.
        for (qint64 id = 1; id <= 20; ++id)
            EXPECT_EQ(store.readPayload(id), QByteArray(2000, char('a' + (id - 1) % 26))) << id;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        // The older file has been switched to write-ahead-log mode and its hot journal is gone.
        EXPECT_EQ(journalFormat(path), 2);
    }
}

// The switch is kept in the file: a connection that sets no journal mode
// (an older version of the program) reads and writes through the log.
TEST(ClipStore, AnOlderVersionStillOpensAFileInWriteAheadLogMode) {
    TempStore temp;
    insertClip(temp.store, 1, QStringLiteral("logged"));
    // The store's own insert leaves the new row in the -wal file.
    ASSERT_GT(QFileInfo(temp.path() + QStringLiteral("-wal")).size(), 0);

    sqlite3 *older = nullptr;
    // This connection sets no journal mode, yet must read the logged row and write one of its own.
    ASSERT_EQ(sqlite3_open16(temp.path().utf16(), &older), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(older, "SELECT Name FROM CLIPDATA", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "logged");
    sqlite3_finalize(statement);
    EXPECT_EQ(sqlite3_exec(older, "INSERT INTO CLIPDATA (CatID, Name) VALUES (1, 'older')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(older);

    // The store sees the row the other connection wrote: two rows in all.
    EXPECT_EQ(countRows(temp.store, QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")), 2);
}
