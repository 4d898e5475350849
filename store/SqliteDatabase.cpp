#include "store/SqliteDatabase.h"

#include "store/WalCheckpointer.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace vb {

namespace {

std::atomic<qint64> g_lastLockWait{0};
// A connection is stepped by one thread at a time, so the start of the wait
// in progress can live with the thread.
thread_local qint64 t_waitStart = 0;
// How long a wait on this thread may last (LockPatience raises it).
thread_local int t_patienceMs = SqliteDatabase::kBusyTimeoutMs;

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for a lock in 1 ms steps up to the thread's patience (kBusyTimeoutMs
// unless a LockPatience says otherwise), noting each step.
int waitForLock(void *, int attempt) {
    const qint64 now = steadyNs();
    if (attempt == 0)
        t_waitStart = now;
    g_lastLockWait.store(now);
    if (now - t_waitStart >= qint64(t_patienceMs) * 1000000)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Whether a statement on `db` can read the file. A write-ahead-logged file
// needs its shared-memory index beside it; where the folder lets no one make
// it, even reading fails as "readonly" or "cannot open".
bool canRead(sqlite3 *db) {
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db);
    sqlite3_finalize(statement);
    const int primary = rc & 0xff;
    return primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN;
}

// Sets what every connection to the clip database shares on a handle just
// opened; returns the handle to keep (`db` itself, unless it could not read
// the file and a read-only one that can took its place).
sqlite3 *configured(sqlite3 *db, const QString &path, const char *vfs) {
    // Commits go to the write-ahead log, and each is synced to it before it
    // returns: a commit survives a power cut as it did with the rollback
    // journal, at one sync of the log where the journal took three or more
    // (journal, its folder, the file). The mode is kept in the file, so the
    // first writable open switches a file an older version made (recovering
    // its hot journal first) and every later connection, an older version's
    // included, finds it. Nothing here fails the open: a file that is not a
    // database is left alone and reported by the first statement, and one
    // that cannot switch (read-only) goes on with its rollback journal.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The log is reused from its start after each checkpoint, keeping its
    // size; one a large transaction (a purge, compaction) grew is cut back.
    sqlite3_exec(db, "PRAGMA journal_size_limit=8388608", nullptr, nullptr, nullptr);
    if (sqlite3_db_readonly(db, "main") != 1) {
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        WalCheckpointer::attach(db);
        return db;
    }
    // A logged file this user may not write, in a folder where the log's
    // index cannot be made: with no log beside it, everything committed is
    // in the file itself, which is then read as it is. A log with commits in
    // it (left by a crash) is never passed over: the file stays unreadable.
    if (canRead(db))
        return db;
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0)
        return db;
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    sqlite3 *fixed = nullptr;
    if (sqlite3_open_v2(uri.constData(), &fixed, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs) ==
            SQLITE_OK &&
        canRead(fixed)) {
        sqlite3_close_v2(db);
        return fixed;
    }
    sqlite3_close_v2(fixed);
    return db;
}

} // namespace

SqliteDatabase::LockPatience::LockPatience(int ms)
    : m_previousMs(t_patienceMs) {
    t_patienceMs = ms;
}

SqliteDatabase::LockPatience::~LockPatience() {
    t_patienceMs = m_previousMs;
}

qint64 SqliteDatabase::lastLockWaitNs() {
    return g_lastLockWait.load();
}

SqliteDatabase::~SqliteDatabase() {
    close();
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

int SqliteDatabase::openUtf16(const QString &path) {
    close();
    const int rc = sqlite3_open16(path.utf16(), &m_db);
    // Another process reading the file (a backup tool, a second look at the
    // data) holds its lock for moments only: wait that long before a write
    // gives up with "database is locked".
    if (rc == SQLITE_OK) {
        sqlite3_busy_handler(m_db, waitForLock, nullptr);
        m_db = configured(m_db, path, nullptr);
    }
    return rc;
}

int SqliteDatabase::openExisting(const QString &path, const char *vfs) {
    close();
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, vfs);
    if (rc == SQLITE_OK)
        m_db = configured(m_db, path, vfs);
    return rc;
}

void SqliteDatabase::close() {
    // sqlite3_close_v2 defers the close until any statement or blob handle
    // still alive is finalised, so destruction order cannot leak the file.
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

QString SqliteDatabase::errorMessage() const {
    if (!m_db)
        return QStringLiteral("out of memory");
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(m_db)));
}

} // namespace vb
