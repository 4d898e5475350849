/*
 * A process-wide singleton takes WAL checkpoints off the committing thread. Each attached
 * connection's commit hook queues its file's path once the log reaches kPages. The worker thread,
 * started by the first request, takes one path at a time, opens a short-lived connection and runs
 * a passive checkpoint. The pending set, the stop flag and the checkpoint count are shared under
 * one mutex. The destructor sets the flag and joins the worker.
 */
#include "store/WalCheckpointer.h"

#include "store/SqliteDatabase.h"

#include <sqlite3.h>

namespace vb {

WalCheckpointer &WalCheckpointer::instance() {
    static WalCheckpointer checkpointer;
    return checkpointer;
}

void WalCheckpointer::attach(sqlite3 *db) {
    // Replaces the connection's automatic checkpoint (itself such a hook).
    sqlite3_wal_hook(db, &WalCheckpointer::onCommit, nullptr);
}

int WalCheckpointer::onCommit(void *, sqlite3 *db, const char *schema, int pages) {
    // schema names the database that committed, so each file on a connection with attachments is
    // queued under its own path.
    if (pages >= kPages)
        instance().request(QString::fromUtf8(sqlite3_db_filename(db, schema)));
    return SQLITE_OK;
}

WalCheckpointer::~WalCheckpointer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void WalCheckpointer::request(const QString &path) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // A set, so repeated requests for one file made before the worker reaches it end in a
        // single checkpoint.
        m_due.insert(path);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

int WalCheckpointer::checkpoints() const {
    const std::lock_guard lock(m_mutex);
    return m_checkpoints;
}

void WalCheckpointer::run() {
    for (;;) {
        QString path;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_due.isEmpty() || m_stopping; });
            // Stopping wins over pending work: paths still queued are dropped.
            if (m_stopping)
                return;
            path = *m_due.begin();
            m_due.erase(m_due.begin());
        }
        // A file gone or unreadable since is simply left: the next commit
        // past the threshold asks again.
        SqliteDatabase connection;
        if (connection.openExisting(path) != SQLITE_OK)
            continue;
        int logged = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(connection.handle(), nullptr,
                                                 SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        // Only a complete checkpoint is counted, one where every frame in the log was copied back
        // into the file.
        if (rc == SQLITE_OK && logged == copied) {
            const std::lock_guard lock(m_mutex);
            ++m_checkpoints;
        }
    }
}

} // namespace vb
