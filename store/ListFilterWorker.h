#pragma once

#include "store/ClipRecord.h"
#include "store/LatestQueryThread.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vb {

// What a type-to-filter box asks: the clips whose text holds `text` by the
// clip search's Text rule (ClipSearch: a-z folded only, literal "%" and
// "_", pictures never match).
struct ListFilterQuery {
    QString text;
    // The category searched; nothing searches every category.
    std::optional<qint64> categoryId;
    // Clips of this category are left out (the picker without the Trash).
    std::optional<qint64> leftOutCategoryId;
    // Only clips with a hotkey.
    bool hotkeyOnly = false;
    // The newest `limit` clips found; negative for all of them.
    qint64 limit = -1;
    // False when only the clips' ids are wanted (a list that reads its rows
    // itself): the records of a query without the two conditions above are
    // then not read, and each ClipRecord carries just its id.
    bool recordsWanted = true;
};

// Runs list filters on a thread and a connection of its own, so the window
// never waits for one: a query over a million clips, or a scan for a text
// too short for the index, runs while the user keeps typing. Each start()
// supersedes the query before it: a running statement is interrupted and
// only the newest query's result is reported.
//
// A query without a limit is answered twice when it finds many clips: first
// the newest kFirstPage of them (found without reading the rest, so a list
// can show them at once), then all of them.
class ListFilterWorker {
public:
    static constexpr qint64 kFirstPage = 100;

    // Called on the worker's thread with the ticket start() returned and the
    // clips found, newest first; `complete` is false for the first page of
    // a longer result. `error` holds SQLite's message when the query failed
    // (`complete` is then true). A superseded query reports nothing more.
    using Finished = std::function<void(quint64 ticket, std::vector<ClipRecord> clips,
                                        bool complete, std::optional<QString> error)>;

    // `store` must outlive the worker; its file is opened again here.
    ListFilterWorker(ClipStore &store, Finished finished);

    // Queues `query` in place of any earlier one; returns its ticket
    // (increasing from 1).
    quint64 start(ListFilterQuery query) { return m_thread.start(std::move(query)); }
    // Drops the queued or running query: nothing more is reported for it.
    void cancel() { m_thread.cancel(); }

    // The query's work on the calling thread, on `store`'s connection.
    // Throws StoreError.
    static std::vector<ClipRecord> find(ClipStore &store, const ListFilterQuery &query);

private:
    void answer(ClipStore &reader, const ListFilterQuery &query, quint64 ticket);

    Finished m_finished;
    // Last: its thread ends before the members it uses go.
    LatestQueryThread<ListFilterQuery> m_thread;
};

} // namespace vb
