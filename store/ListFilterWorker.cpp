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
    : m_finished(std::move(finished))
    , m_thread(store, [this](ClipStore &reader, ListFilterQuery query, quint64 ticket) {
        answer(reader, query, ticket);
    }) {}

void ListFilterWorker::answer(ClipStore &reader, const ListFilterQuery &query, quint64 ticket) {
    std::vector<ClipRecord> clips;
    bool complete = true;
    std::optional<QString> error;
    try {
        if (query.limit < 0) {
            ListFilterQuery firstPage = query;
            firstPage.limit = kFirstPage;
            clips = find(reader, firstPage);
            complete = qint64(clips.size()) < kFirstPage;
            // (An interrupt that came between two statements is lost: the
            // ticket is looked at before the longer reading.)
            if (!complete && m_thread.isCurrent(ticket)) {
                m_finished(ticket, std::move(clips), false, std::nullopt);
                clips = find(reader, query);
                complete = true;
            }
        } else {
            clips = find(reader, query);
        }
    } catch (const StoreError &failure) {
        error = failure.message();
    }
    // An interrupt meant for this query may have come too late to stop it:
    // the ticket decides whether it still counts.
    if (m_thread.isCurrent(ticket))
        m_finished(ticket, std::move(clips), complete, std::move(error));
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
