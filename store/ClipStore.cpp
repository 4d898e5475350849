/*
 * Owns the SQLite file behind the clip store. A main connection runs records and statements, and a
 * second connection on the same path, opened on first need, reads and writes payload and
 * category-tree blobs outside a transaction. open keeps any failure in m_openError, which
 * mainHandle reports when the connection is first needed, and close resets all state so open can
 * be called again. execute throws StoreError on failure, while query returns an empty Cursor
 * instead. Transactions are named savepoints counted in m_transactionDepth, and that count also
 * routes blob work onto the main connection.
 */
#include "store/ClipStore.h"

#include "store/SqliteBlob.h"
#include "store/SqliteStatement.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"

#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace vb {

namespace {

// Blob statements retry a busy or locked step up to 8 times with 10 ms pauses, so they wait about
// 70 ms in all before failing.
constexpr int kBlobStepAttempts = 8;
constexpr auto kBlobRetryPause = std::chrono::milliseconds(10);

// sqlite3_errmsg16 describes the connection's most recent failed call, so it has to be read before
// another call is made on that connection.
QString messageOf(sqlite3 *db) {
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(db)));
}

// True when only whitespace and semicolons follow `from`, so a trailing ";" after a parameterised
// statement is accepted but a second statement is not.
bool isBlankTail(const QString &sql, qsizetype from) {
    for (qsizetype i = from; i < sql.size(); ++i) {
        if (!sql.at(i).isSpace() && sql.at(i) != u';')
            return false;
    }
    return true;
}

} // namespace

const QStringList &ClipStore::tableStatements() {
    // Every statement uses IF NOT EXISTS, so running the list on a file that already has these
    // tables leaves them as they are.
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CATEGORIES (ParentID INT64,CatName TEXT,PurgeOpts TEXT);"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CLIPDATA (CatID INT64,Name TEXT,Size INTEGER,Date "
            "TEXT,Window TEXT,Type TEXT,URL TEXT,BlobFile TEXT,Notes TEXT,HotkeyChars "
            "TEXT,HotkeyAction INTEGER);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS BLOBS (ClipID INT64,ITEM BLOB);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS RULES (Name TEXT,Field1 TEXT,Op1 TEXT,Val1 "
                       "TEXT,Field2 TEXT,Op2 TEXT,Val2 TEXT,Logic TEXT,FolderName TEXT,Prompt "
                       "TEXT,PasteWin TEXT,RepSrc TEXT,RepNew TEXT,PRIMARY KEY (NAME));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CATS (DATA BLOB);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SETTINGS (NAME TEXT,VALUE TEXT);"),
    };
    return statements;
}

ClipStore::~ClipStore() {
    close();
}

void ClipStore::open(const QString &path) {
    // Closing first resets all state, so a reopen starts with no open error, no transaction depth
    // and no index flags.
    close();
    sqlite3_initialize();
    m_path = path;
    // open itself does not throw; the handle is closed and the message kept, and the next call
    // that needs the connection throws with it.
    if (m_main.openUtf16(path) != SQLITE_OK) {
        m_openError = m_main.errorMessage();
        m_main.close();
    }
}

void ClipStore::close() {
    m_main.close();
    m_blob.close();
    m_openError.clear();
    m_transactionDepth = 0;
    m_searchIndex = false;
    m_dayTable = false;
    m_searchIndexedFrom.store(0);
}

bool ClipStore::isReadOnly() const {
    // Only an open file can be read-only; a closed store reports false.
    return m_main.isOpen() && sqlite3_db_readonly(m_main.handle(), "main") == 1;
}

sqlite3 *ClipStore::mainHandle() {
    if (m_main.isOpen())
        return m_main.handle();
    // A failed open reports its own reason, while a store never opened, or since closed, reports
    // that it is not open.
    if (!m_openError.isEmpty())
        throw StoreError(m_openError);
    throw StoreError(QStringLiteral("The clip database is not open."));
}

void ClipStore::fail(sqlite3 *db) const {
    throw StoreError(messageOf(db));
}

void ClipStore::createTables() {
    for (const QString &statement : tableStatements())
        execute(statement);
    // A clip's payload row is found by ClipID (reading, replacing and
    // deleting a clip), and the clips of one category by CatID (the clip
    // list, the purge's counts): without these indexes each lookup scans
    // every payload or every clip. Older files get them at their next
    // writable start; a file opened read-only is used as it is.
    if (!isReadOnly()) {
        execute(QStringLiteral("CREATE INDEX IF NOT EXISTS BLOBS_CLIPID ON BLOBS (ClipID)"));
        execute(QStringLiteral("CREATE INDEX IF NOT EXISTS CLIPDATA_CATID ON CLIPDATA (CatID)"));
    }
    // Both run after the base tables exist, on every open that calls createTables.
    createSearchIndex();
    createDayTable();
}

void ClipStore::execute(const QString &sql) {
    sqlite3 *db = mainHandle();
    // Runs a script one statement at a time: prepare reports in `tail` where the next statement
    // starts, and each statement runs to completion before the next is prepared, so a later
    // statement sees an earlier one's tables.
    qsizetype offset = 0;
    while (offset < sql.size()) {
        SqliteStatement statement;
        qsizetype tail = sql.size();
        if (statement.prepare(db, sql, offset, &tail) != SQLITE_OK)
            fail(db);
        if (tail <= offset) // no progress: nothing but an unterminated remainder
            break;
        offset = tail;
        if (statement.isValid()) // blank or comment-only pieces make none
            runToEnd(statement, db);
    }
}

void ClipStore::runToEnd(SqliteStatement &statement, sqlite3 *db) {
    int rc;
    // Rows a statement yields are discarded; only its completion matters.
    do {
        rc = statement.step();
    } while (rc == SQLITE_ROW);
    // A failed step leaves its code for finalize to report as well.
    const int finalRc = statement.finalize();
    // A step that did not end in DONE and a failing finalize both throw with the connection's
    // message.
    if (rc != SQLITE_DONE || finalRc != SQLITE_OK)
        fail(db);
}

void ClipStore::execute(const QString &sql, const SqlParams &params) {
    sqlite3 *db = mainHandle();
    SqliteStatement statement;
    qsizetype tail = 0;
    if (statement.prepare(db, sql, 0, &tail) != SQLITE_OK)
        fail(db);
    // Only the first statement is prepared, so any second one would be dropped without running;
    // rejecting it here keeps that from passing unnoticed.
    if (!isBlankTail(sql, tail))
        throw StoreError(QStringLiteral("A statement with parameters must stand alone."));
    // A blank or comment-only text prepares to no statement and does nothing.
    if (!statement.isValid())
        return;
    if (statement.bindAll(params) != SQLITE_OK)
        fail(db);
    runToEnd(statement, db);
}

Cursor ClipStore::query(const QString &sql, const SqlParams &params) {
    // Unlike execute, query never throws: a closed store, a failed prepare and a failed bind each
    // give an empty Cursor.
    if (!m_main.isOpen())
        return {};
    SqliteStatement statement;
    if (statement.prepare(m_main.handle(), sql) != SQLITE_OK || !statement.isValid())
        return {};
    if (statement.bindAll(params) != SQLITE_OK)
        return {};
    return Cursor(std::move(statement));
}

qint64 ClipStore::lastInsertId() const {
    // Reports 0 when closed; otherwise it is the last insert on the main connection, not one made
    // on the blob connection.
    return m_main.isOpen() ? sqlite3_last_insert_rowid(m_main.handle()) : 0;
}

sqlite3 *ClipStore::blobHandle() {
    // Inside a transaction the payload must commit with the record, and a
    // second connection could not write past the transaction's lock anyway.
    if (m_transactionDepth > 0)
        return mainHandle();
    // Opened on first use and then kept until close(), so later payload calls reuse it.
    if (!m_blob.isOpen()) {
        if (m_blob.openExisting(m_path) != SQLITE_OK) {
            const QString reason = m_blob.errorMessage();
            m_blob.close();
            throw StoreError(
                QStringLiteral("Cannot open the database file \"%1\": %2").arg(m_path, reason));
        }
    }
    return m_blob.handle();
}

int ClipStore::stepBlob(SqliteStatement &statement, sqlite3 *db) {
    for (int attempt = 1;; ++attempt) {
        const int rc = statement.step();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc;
        // Extended result codes keep the primary code in the low byte, so the extended forms of
        // BUSY and LOCKED are retried as well.
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || attempt >= kBlobStepAttempts)
            fail(db);
        // The statement is reset so that the next attempt starts it over.
        statement.reset();
        std::this_thread::sleep_for(kBlobRetryPause);
    }
}

void ClipStore::linkPayload(qint64 clipId, qint64 blobRowId) {
    // The payload row is complete before it is pointed at the clip, so a read by ClipID never
    // finds a half-written row.
    execute(QStringLiteral("UPDATE BLOBS SET CLIPID=? WHERE ROWID=?"), {clipId, blobRowId});
}

SqliteStatement ClipStore::prepareBlob(sqlite3 *db, const QString &sql) {
    // Preparing reads the schema, which a background writer's commit locks
    // for a moment: wait for it as an ordinary statement waits, in steps.
    constexpr int kAttempts = SqliteDatabase::kBusyTimeoutMs / 10;
    for (int attempt = 1;; ++attempt) {
        SqliteStatement statement;
        const int rc = statement.prepare(db, sql);
        if (rc == SQLITE_OK)
            return statement;
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || attempt >= kAttempts)
            fail(db);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Takes the bind result so that a failed bind throws before the insert is stepped; the rowid is
// read once the statement is finalized.
qint64 ClipStore::insertBlobRow(sqlite3 *db, SqliteStatement &insert, int bindResult) {
    if (bindResult != SQLITE_OK)
        fail(db);
    stepBlob(insert, db);
    insert.finalize();
    return sqlite3_last_insert_rowid(db);
}

qint64 ClipStore::writePayload(qint64 clipId, QByteArrayView bytes) {
    sqlite3 *db = blobHandle();
    SqliteStatement insert = prepareBlob(db, QStringLiteral("INSERT INTO Blobs (ITEM) VALUES (?)"));
    // The row is inserted with a zero-filled blob of the final size and then filled through
    // incremental blob I/O, so the bytes are never bound as one parameter: 1 MB inserts 1 MB of
    // zeros, then writes the bytes at offset 0.
    const qint64 blobRowId = insertBlobRow(db, insert, insert.bindZeroBlob(1, bytes.size()));

    // An empty payload has nothing to write, so the empty row is linked as it is.
    if (!bytes.isEmpty()) {
        SqliteBlob blob;
        if (blob.openForWrite(db, "Blobs", "ITEM", blobRowId) != SQLITE_OK)
            fail(db);
        if (blob.write(bytes, 0) != SQLITE_OK)
            fail(db);
        if (blob.close() != SQLITE_OK)
            fail(db);
    }
    linkPayload(clipId, blobRowId);
    return blobRowId;
}

qint64 ClipStore::rewritePayload(qint64 clipId, QByteArrayView bytes) {
    sqlite3 *db = blobHandle();
    SqliteStatement insert = prepareBlob(db, QStringLiteral("INSERT INTO Blobs (item) VALUES (?)"));
    // Binds a copy of the bytes in one insert instead of the zero-blob-and-write path that
    // writePayload takes.
    const qint64 blobRowId =
        insertBlobRow(db, insert, insert.bind(1, QByteArray(bytes.data(), bytes.size())));
    linkPayload(clipId, blobRowId);
    return blobRowId;
}

QByteArray ClipStore::readPayload(qint64 clipId) {
    sqlite3 *db = blobHandle();
    SqliteStatement select =
        prepareBlob(db, QStringLiteral("SELECT ITEM FROM Blobs WHERE ClipID = ?"));
    select.bind(1, clipId);
    // A clip with no payload row reads as an empty array, the same as an empty payload.
    if (stepBlob(select, db) != SQLITE_ROW)
        return {};
    return select.columnBlob(0);
}

QByteArray ClipStore::readPayload(const QString &clipIdText) {
    bool ok = false;
    // Surrounding whitespace is dropped and base 10 is required, so " 42 " reads 42 while "0x2A"
    // throws.
    const qint64 clipId = clipIdText.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw StoreError(QStringLiteral("'%1' is not a valid integer value").arg(clipIdText));
    return readPayload(clipId);
}

void ClipStore::removeCategoryTree() {
    execute(QStringLiteral("DELETE FROM CATS"));
}

void ClipStore::saveCategoryTree(QByteArrayView bytes) {
    // The old tree is deleted before the insert, so CATS is left with the new row alone.
    execute(QStringLiteral("DELETE FROM CATS"));
    sqlite3 *db = blobHandle();
    SqliteStatement insert = prepareBlob(db, QStringLiteral("INSERT INTO CATS (data) VALUES (?)"));
    insertBlobRow(db, insert, insert.bind(1, QByteArray(bytes.data(), bytes.size())));
}

std::optional<QByteArray> ClipStore::loadCategoryTree() {
    sqlite3 *db = blobHandle();
    SqliteStatement select = prepareBlob(db, QStringLiteral("SELECT DATA FROM CATS LIMIT 1"));
    // With no tree row the result is nothing rather than an empty array.
    if (stepBlob(select, db) != SQLITE_ROW)
        return std::nullopt;
    return select.columnBlob(0);
}

// --- Clip storing: the clip an append joins ---------------------------------

std::optional<ClipStore::ClipRef> ClipStore::newestClipOfCategory(qint64 catId) {
    // The highest ROWID in the category counts as its newest clip; a category with no clips gives
    // nothing.
    Cursor newest = query(QStringLiteral("SELECT ROWID, Type FROM CLIPDATA WHERE CATID=? "
                                         "ORDER BY ROWID DESC LIMIT 1"),
                          {catId});
    if (!newest.step())
        return std::nullopt;
    return ClipRef{newest.int64(0), clipTypeFromName(newest.text(1))};
}

// --- end of clip storing -----------------------------------------------------

void ClipStore::beginTransaction() {
    // Savepoints with the same name nest: the outermost one starts the transaction, and the depth
    // rises only once the statement has succeeded.
    execute(QStringLiteral("SAVEPOINT vb_store"));
    ++m_transactionDepth;
}

void ClipStore::commitTransaction() {
    execute(QStringLiteral("RELEASE vb_store"));
    // The depth falls only after the release succeeds, so a failed release still counts this
    // level.
    --m_transactionDepth;
}

void ClipStore::rollbackTransaction() {
    // The depth is lowered first, so it falls even if the statement throws; ROLLBACK TO undoes the
    // level's changes but keeps the savepoint open, and the RELEASE that follows ends it.
    --m_transactionDepth;
    execute(QStringLiteral("ROLLBACK TO vb_store; RELEASE vb_store"));
}

} // namespace vb
