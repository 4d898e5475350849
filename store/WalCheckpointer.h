#pragma once

#include <QSet>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vb {

// Copies write-ahead logs back into their database files on a thread and
// connection of its own, in place of the automatic checkpoint SQLite runs at
// the end of the commit that takes the log past kPages pages. That commit is
// often a copy being stored: copying a thousand pages and syncing the file
// there would hold the copy up for tens of milliseconds.
//
// One for the process. Its checkpoints are passive: they copy what no reader
// still needs and never wait for a lock, so writers and readers go on as
// before, and the next commit after a complete one starts the log afresh.
// Its connection lives for one checkpoint, so it never keeps a file open
// (nor its log in place) after the program has closed it.
class WalCheckpointer {
public:
    // The log's length in pages at which a checkpoint is due (SQLite's own
    // automatic threshold).
    static constexpr int kPages = 1000;

    static WalCheckpointer &instance();

    // Makes `db`'s commits that leave the log at kPages or more ask this
    // checkpointer for a checkpoint, in place of their own.
    static void attach(sqlite3 *db);

    // Asks for a checkpoint of the file at `path` (any thread; at once).
    void request(const QString &path);
    // Complete checkpoints made so far (for tests).
    int checkpoints() const;

    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    WalCheckpointer() = default;
    static int onCommit(void *, sqlite3 *db, const char *schema, int pages);
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QSet<QString> m_due;
    bool m_stopping = false;
    int m_checkpoints = 0;
    std::thread m_thread;
};

} // namespace vb
