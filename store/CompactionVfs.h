#pragma once

#include <QByteArray>

#include <sqlite3.h>

#include <atomic>

namespace vb {

// A file layer of its own for the connection that compacts the database:
// everything passes to SQLite's default layer, and the bytes written to the
// database file and to the temporary database that compaction builds are
// counted, so the work can be shown as it goes. Registered under a name of
// its own (never as the default) for the object's lifetime; open the
// connection with name() and close it before this goes.
//
// A limit on growth (bytes by which any file may grow in all, -1: none)
// makes writes beyond it fail as a full disk fails them, for the tests.
class CompactionVfs {
public:
    CompactionVfs();
    ~CompactionVfs();
    CompactionVfs(const CompactionVfs &) = delete;
    CompactionVfs &operator=(const CompactionVfs &) = delete;

    // False when the default layer is missing (the name is then unusable).
    bool isRegistered() const { return m_registered; }
    const char *name() const { return m_name.constData(); }

    // Bytes written so far to the temporary database and to the database
    // (the file and its write-ahead log together).
    qint64 tempBytesWritten() const { return m_tempWritten.load(); }
    qint64 mainBytesWritten() const { return m_mainWritten.load(); }

    void setGrowthLimit(qint64 bytes) { m_growthLimit.store(bytes); }

    // The file layer's entry points reach the counters through these.
    void countWrite(int openFlags, qint64 bytes);
    // False when `growth` more bytes would pass the limit (nothing counted).
    bool takeGrowth(qint64 growth);
    sqlite3_vfs *real() const { return m_real; }

private:
    QByteArray m_name;
    sqlite3_vfs *m_real = nullptr;
    sqlite3_vfs m_vfs{};
    bool m_registered = false;
    std::atomic<qint64> m_tempWritten{0};
    std::atomic<qint64> m_mainWritten{0};
    std::atomic<qint64> m_growthLimit{-1};
    std::atomic<qint64> m_grown{0};
};

} // namespace vb
