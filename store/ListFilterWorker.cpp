#include "store/ListFilterWorker.h"

#include "store/ClipSearch.h"
#include "store/StoreError.h"

#include <algorithm>

namespace vb {

namespace {

// Records are read this many ids at a time, newest first, so a query with
// a limit reads little more than it shows.
constexpr qsizetype kReadChunk = 256;

} // namespace

ListFilterWorker::ListFilterWorker(ClipStore &store, Finished finished)
    : m_writer(store)
    , m_finished(std::move(finished)) {}

ListFilterWorker::~ListFilterWorker() {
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

quint64 ListFilterWorker::start(ListFilterQuery query) {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) {
        // The connection is opened here, before the thread, and closed only
        // after it has ended, so interrupt() never meets a closing handle.
        m_reader.openReaderOf(m_writer);
        m_thread = std::thread([this] { run(); });
    }
    m_pending = std::move(query);
    if (m_running)
        m_reader.interrupt();
    m_wake.notify_all();
    return ++m_ticket;
}

void ListFilterWorker::cancel() {
    std::lock_guard lock(m_mutex);
    ++m_ticket;
    m_pending.reset();
    if (m_running)
        m_reader.interrupt();
}

void ListFilterWorker::run() {
    for (;;) {
        ListFilterQuery query;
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
        std::vector<ClipRecord> clips;
        bool complete = true;
        std::optional<QString> error;
        try {
            // The indexer lowers the writer's mark as it goes.
            m_reader.setSearchIndexedFrom(m_writer.searchIndexedFrom());
            if (query.limit < 0) {
                ListFilterQuery firstPage = query;
                firstPage.limit = kFirstPage;
                clips = find(m_reader, firstPage);
                complete = qint64(clips.size()) < kFirstPage;
                // (An interrupt that came between two statements is lost:
                // the ticket is looked at before the longer reading.)
                if (!complete && isCurrent(ticket)) {
                    m_finished(ticket, std::move(clips), false, std::nullopt);
                    clips = find(m_reader, query);
                    complete = true;
                }
            } else {
                clips = find(m_reader, query);
            }
        } catch (const StoreError &failure) {
            error = failure.message();
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        // An interrupt meant for this query may have come too late to stop
        // it: the ticket decides whether it still counts.
        if (!isCurrent(ticket))
            continue;
        m_finished(ticket, std::move(clips), complete, std::move(error));
    }
}

bool ListFilterWorker::isCurrent(quint64 ticket) {
    std::lock_guard lock(m_mutex);
    return ticket == m_ticket && !m_stopping;
}

std::vector<ClipRecord> ListFilterWorker::find(ClipStore &store, const ListFilterQuery &query) {
    const ClipSearchQuery search{SearchField::Text, query.text, query.categoryId};
    QList<qint64> ids;
    if (query.limit >= 0) {
        ids = ClipSearch(store).findNewest(search, query.limit, query.leftOutCategoryId,
                                           query.hotkeyOnly);
        std::reverse(ids.begin(), ids.end());
    } else {
        ids = ClipSearch(store).find(search);
    }
    // `ids` ascend; the records are read a chunk at a time from the newest.
    std::vector<ClipRecord> clips;
    clips.reserve(size_t(ids.size()));
    if (!query.recordsWanted && !query.hotkeyOnly && !query.leftOutCategoryId) {
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            ClipRecord clip;
            clip.id = *it;
            clips.push_back(std::move(clip));
        }
        return clips;
    }
    for (qsizetype end = ids.size(); end > 0; end -= kReadChunk) {
        const qsizetype from = std::max<qsizetype>(0, end - kReadChunk);
        std::vector<ClipRecord> chunk;
        store.forEachClipWithIds(ids.mid(from, end - from),
                                 [&](const ClipRecord &clip) { chunk.push_back(clip); });
        for (auto it = chunk.rbegin(); it != chunk.rend(); ++it) {
            // findNewest passed these over already.
            if (query.hotkeyOnly && !it->hasHotkey())
                continue;
            if (query.leftOutCategoryId && it->catId == *query.leftOutCategoryId)
                continue;
            clips.push_back(std::move(*it));
        }
    }
    return clips;
}

} // namespace vb
