#pragma once

#include "store/ClipSearch.h"
#include "store/ClipStore.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vb {

// Runs whole clip searches (ClipSearch::find) on a thread and a connection of
// its own, so the window stays usable while a search with many matches is
// completed. Each start() supersedes the search before it: a running
// statement is interrupted and only the newest search's result is reported.
class ClipSearchWorker {
public:
    // Called on the worker's thread with the ticket start() returned and
    // find()'s result; `error` holds SQLite's message when the search failed
    // (the ids are then empty). A superseded search reports nothing.
    using Finished =
        std::function<void(quint64 ticket, QList<qint64> ids, std::optional<QString> error)>;

    // `store` must outlive the worker; its file is opened again here.
    ClipSearchWorker(ClipStore &store, Finished finished);
    ~ClipSearchWorker();
    ClipSearchWorker(const ClipSearchWorker &) = delete;
    ClipSearchWorker &operator=(const ClipSearchWorker &) = delete;

    // Queues `query` in place of any earlier one; returns its ticket
    // (increasing from 1).
    quint64 start(ClipSearchQuery query);
    // Drops the queued or running search: nothing more is reported for it.
    void cancel();

private:
    void run();
    bool isCurrent(quint64 ticket);

    ClipStore &m_writer;
    ClipStore m_reader;
    Finished m_finished;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<ClipSearchQuery> m_pending;
    quint64 m_ticket = 0;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vb
