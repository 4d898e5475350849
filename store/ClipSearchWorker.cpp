#include "store/ClipSearchWorker.h"

#include "store/StoreError.h"

namespace vb {

ClipSearchWorker::ClipSearchWorker(ClipStore &store, Finished finished)
    : m_writer(store)
    , m_finished(std::move(finished)) {}

ClipSearchWorker::~ClipSearchWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
        if (m_running)
            m_reader.interrupt();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_reader.close();
}

quint64 ClipSearchWorker::start(ClipSearchQuery query) {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) {
        // Opened before the thread and closed only after it has ended, so
        // interrupt() never meets a closing handle.
        m_reader.openReaderOf(m_writer);
        m_thread = std::thread([this] { run(); });
    }
    m_pending = std::move(query);
    if (m_running)
        m_reader.interrupt();
    m_wake.notify_all();
    return ++m_ticket;
}

void ClipSearchWorker::cancel() {
    std::lock_guard lock(m_mutex);
    ++m_ticket;
    m_pending.reset();
    if (m_running)
        m_reader.interrupt();
}

void ClipSearchWorker::run() {
    for (;;) {
        ClipSearchQuery query;
        quint64 ticket = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
            if (m_stopping)
                return;
            query = std::move(*m_pending);
            m_pending.reset();
            ticket = m_ticket;
            m_running = true;
        }
        QList<qint64> ids;
        std::optional<QString> error;
        try {
            // The indexer lowers the writer's mark as it goes.
            m_reader.setSearchIndexedFrom(m_writer.searchIndexedFrom());
            ids = ClipSearch(m_reader).find(query);
        } catch (const StoreError &failure) {
            ids.clear();
            error = failure.message();
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        // An interrupt may have come too late to stop the search: the
        // ticket decides whether it still counts.
        if (isCurrent(ticket))
            m_finished(ticket, std::move(ids), std::move(error));
    }
}

bool ClipSearchWorker::isCurrent(quint64 ticket) {
    std::lock_guard lock(m_mutex);
    return ticket == m_ticket && !m_stopping;
}

} // namespace vb
