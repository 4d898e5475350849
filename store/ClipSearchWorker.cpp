#include "store/ClipSearchWorker.h"

#include "store/StoreError.h"

namespace vb {

ClipSearchWorker::ClipSearchWorker(ClipStore &store, Finished finished)
    : m_finished(std::move(finished))
    , m_thread(store, [this](ClipStore &reader, ClipSearchQuery query, quint64 ticket) {
        search(reader, query, ticket);
    }) {}

void ClipSearchWorker::search(ClipStore &reader, const ClipSearchQuery &query, quint64 ticket) {
    QList<qint64> ids;
    std::optional<QString> error;
    try {
        ids = ClipSearch(reader).find(query);
    } catch (const StoreError &failure) {
        ids.clear();
        error = failure.message();
    }
    // An interrupt may have come too late to stop the search: the ticket
    // decides whether it still counts.
    if (m_thread.isCurrent(ticket))
        m_finished(ticket, std::move(ids), std::move(error));
}

} // namespace vb
