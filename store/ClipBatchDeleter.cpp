#include "store/ClipBatchDeleter.h"

#include "store/ClipStore.h"
#include "store/StoreError.h"

#include <algorithm>
#include <thread>

namespace vb {

namespace {

constexpr qsizetype kSmallestBatch = 8;
constexpr qsizetype kLargestBatch = 8192;
constexpr int kAttempts = 40;
constexpr auto kRetryPause = std::chrono::milliseconds(25);
constexpr auto kShortestPause = std::chrono::milliseconds(5);

} // namespace

ClipBatchDeleter::ClipBatchDeleter(ClipStore &store, const std::atomic<bool> *stop,
                                   Progress progress)
    : m_store(store)
    , m_stop(stop)
    , m_progress(std::move(progress)) {}

void ClipBatchDeleter::remove(const QList<qint64> &clipIds) {
    using Clock = std::chrono::steady_clock;
    qsizetype next = 0;
    int failures = 0;
    while (next < clipIds.size() && !stopped()) {
        const qsizetype size = std::min(m_batchSize, clipIds.size() - next);
        const auto started = Clock::now();
        try {
            m_store.deleteClips(clipIds.mid(next, size));
        } catch (const StoreError &) {
            // Mostly another connection's write lock outlasting the busy
            // wait; anything else fails every attempt and is thrown.
            if (++failures >= kAttempts)
                throw;
            m_batchSize = std::max(kSmallestBatch, m_batchSize / 2);
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        failures = 0;
        const auto took = Clock::now() - started;
        next += size;
        m_removed += size;
        if (m_progress)
            m_progress(m_removed);
        // Aim each batch at the target time from the last one's pace.
        if (took < kTargetBatchTime / 2 && size == m_batchSize)
            m_batchSize = std::min(kLargestBatch, m_batchSize * 2);
        else if (took > kTargetBatchTime * 3 / 2)
            m_batchSize = std::max(kSmallestBatch, m_batchSize / 2);
        std::this_thread::sleep_for(
            std::max<Clock::duration>(kShortestPause, std::min<Clock::duration>(took, kTargetBatchTime)));
    }
}

} // namespace vb
