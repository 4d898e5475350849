#pragma once

#include "store/ClipStore.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vb {

// A thread and a read connection of their own for queries of which only the
// newest counts (a search, a filter box being typed into): each start()
// supersedes the query before it, interrupting its running statement.
//
// The work runs on the thread with the reader connection and the query's
// ticket; it reports its result itself, after asking isCurrent(ticket),
// since an interrupt may come too late to stop a statement.
template <typename Query> class LatestQueryThread {
public:
    using Work = std::function<void(ClipStore &reader, Query query, quint64 ticket)>;

    // `store` must outlive this; its file is opened again here, at the first
    // start().
    LatestQueryThread(ClipStore &store, Work work)
        : m_writer(store)
        , m_work(std::move(work)) {}

    ~LatestQueryThread() {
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
    LatestQueryThread(const LatestQueryThread &) = delete;
    LatestQueryThread &operator=(const LatestQueryThread &) = delete;

    // Queues `query` in place of any earlier one; returns its ticket
    // (increasing from 1).
    quint64 start(Query query) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) {
            // Opened before the thread and closed only after it has ended,
            // so interrupt() never meets a closing handle.
            m_reader.openReaderOf(m_writer);
            m_thread = std::thread([this] { run(); });
        }
        m_pending = std::move(query);
        if (m_running)
            m_reader.interrupt();
        m_wake.notify_all();
        return ++m_ticket;
    }

    // Drops the queued or running query: isCurrent() is false for it now.
    void cancel() {
        std::lock_guard lock(m_mutex);
        ++m_ticket;
        m_pending.reset();
        if (m_running)
            m_reader.interrupt();
    }

    // False once the query with this ticket has been superseded or dropped,
    // or the thread is ending.
    bool isCurrent(quint64 ticket) {
        std::lock_guard lock(m_mutex);
        return ticket == m_ticket && !m_stopping;
    }

private:
    void run() {
        for (;;) {
            std::optional<Query> query;
            quint64 ticket = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
                if (m_stopping)
                    return;
                query.swap(m_pending);
                ticket = m_ticket;
                m_running = true;
            }
            // The indexer lowers the writer's mark as it goes.
            m_reader.setSearchIndexedFrom(m_writer.searchIndexedFrom());
            m_work(m_reader, std::move(*query), ticket);
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
    }

    ClipStore &m_writer;
    ClipStore m_reader;
    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Query> m_pending;
    // The ticket of the newest start(); cancel() moves it on.
    quint64 m_ticket = 0;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vb
