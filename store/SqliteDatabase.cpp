#include "store/SqliteDatabase.h"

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
    if (rc == SQLITE_OK)
        sqlite3_busy_handler(m_db, waitForLock, nullptr);
    return rc;
}

int SqliteDatabase::openExisting(const QString &path, const char *vfs) {
    close();
    return sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, vfs);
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
