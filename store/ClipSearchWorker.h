#pragma once

#include "store/ClipSearch.h"
#include "store/LatestQueryThread.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

    // Queues `query` in place of any earlier one; returns its ticket
    // (increasing from 1).
    quint64 start(ClipSearchQuery query) { return m_thread.start(std::move(query)); }
    // Drops the queued or running search: nothing more is reported for it.
    void cancel() { m_thread.cancel(); }

private:
    void search(ClipStore &reader, const ClipSearchQuery &query, quint64 ticket);

    Finished m_finished;
    // Last: its thread ends before the members it uses go.
    LatestQueryThread<ClipSearchQuery> m_thread;
};

} // namespace vb
