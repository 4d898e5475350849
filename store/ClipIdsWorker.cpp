#include "store/ClipIdsWorker.h"

#include "store/SqliteDatabase.h"
#include "store/StoreError.h"

namespace vb {

ClipIdsWorker::ClipIdsWorker(ClipStore &store, Ready ready)
    : m_ready(std::move(ready))
    , m_thread(store, [this](ClipStore &reader, ClipIdsQuery query, quint64 ticket) {
        answer(reader, query, ticket);
    }) {}

void ClipIdsWorker::start(ClipIdsQuery query) {
    std::lock_guard lock(m_mutex);
    m_answerReady = false;
    m_answer.reset();
    m_pendingTicket = m_thread.start(std::move(query));
}

void ClipIdsWorker::cancel() {
    std::lock_guard lock(m_mutex);
    m_thread.cancel();
    m_pendingTicket.reset();
    m_answerReady = false;
    m_answer.reset();
}

bool ClipIdsWorker::pending() const {
    std::lock_guard lock(m_mutex);
    return m_pendingTicket.has_value();
}

bool ClipIdsWorker::answered() const {
    std::lock_guard lock(m_mutex);
    return m_pendingTicket && m_answerReady;
}

std::optional<std::vector<qint64>> ClipIdsWorker::take() {
    std::unique_lock lock(m_mutex);
    if (!m_pendingTicket)
        return std::nullopt;
    m_answered.wait(lock, [this] { return m_answerReady; });
    m_pendingTicket.reset();
    m_answerReady = false;
    return std::exchange(m_answer, std::nullopt);
}

void ClipIdsWorker::answer(ClipStore &reader, const ClipIdsQuery &query, quint64 ticket) {
    std::optional<std::vector<qint64>> ids;
    // A background writer's commit (the purge, an index being built) holds
    // the file longer than an ordinary statement waits: the list waits it
    // out rather than lose its rows.
    const SqliteDatabase::LockPatience patience(kLockPatienceMs);
    try {
        ids = query.belowId ? reader.clipIdsOfCategoryBelow(query.categoryId, query.hotkeyOnly,
                                                            *query.belowId)
                            : reader.clipIdsOfCategory(query.categoryId, query.hotkeyOnly);
    } catch (const StoreError &) {
        // Interrupted by a newer query, or the reader failed: the taker reads
        // the ids on its own connection.
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingTicket != ticket || !m_thread.isCurrent(ticket))
            return;
        m_answer = std::move(ids);
        m_answerReady = true;
    }
    m_answered.notify_all();
    if (m_ready)
        m_ready();
}

} // namespace vb
