#pragma once

#include <QString>

struct sqlite3;

namespace vb {

// Owns one sqlite3 connection handle; closes it on destruction. Move-only.
class SqliteDatabase {
public:
    // How long a connection opened by openUtf16 waits for another process's
    // lock before a statement fails as busy.
    static constexpr int kBusyTimeoutMs = 250;
    // When a connection opened by openUtf16 last waited for another
    // connection's lock, in steady-clock nanoseconds (0: never). Such a
    // connection polls every millisecond while it waits, so a background
    // writer of this process that sees a wait under a few milliseconds old
    // between its batches knows the program wants the file and gives way.
    static qint64 lastLockWaitNs();

    // While one lives, connections opened by openUtf16 wait up to `ms` (not
    // kBusyTimeoutMs) for a lock when stepped on the thread that made it.
    // For work that must not fail because a background writer of this
    // program holds the file for a moment (storing a copy): its wait is
    // bounded, where giving up would lose the copy.
    class LockPatience {
    public:
        explicit LockPatience(int ms);
        ~LockPatience();
        LockPatience(const LockPatience &) = delete;
        LockPatience &operator=(const LockPatience &) = delete;

    private:
        int m_previousMs;
    };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // The UTF-16 open: read-write, creating the file when missing. A new file
    // gets UTF-16 text encoding. Returns the SQLite result code; on failure
    // the handle is kept so errorMessage() can tell why.
    int openUtf16(const QString &path);
    // Opens an existing file read-write without creating it, through the
    // named file layer (SQLite's default when none is named).
    int openExisting(const QString &path, const char *vfs = nullptr);
    void close();

    sqlite3 *handle() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    // SQLite's message for the most recent failure on this connection.
    QString errorMessage() const;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace vb
