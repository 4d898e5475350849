#include "store/ClipBatchDeleter.h"

#include "store/ClipRemovalRows.h"
#include "store/ClipStore.h"
#include "store/SqliteDatabase.h"
#include "store/StoreError.h"

#include <algorithm>
#include <thread>

namespace vb {

namespace {

constexpr qsizetype kSmallestBatch = 8;
constexpr qsizetype kLargestBatch = 8192;
constexpr int kAttempts = 40;
constexpr auto kRetryPause = std::chrono::milliseconds(25);
constexpr auto kPause = std::chrono::milliseconds(2);
// A wait of the program's connections this recent means it still waits (it
// notes each 1 ms step) or has only just got the lock.
constexpr qint64 kRecentWaitNs = 4'000'000;
constexpr auto kLongestYield = std::chrono::milliseconds(500);

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The program's own connection's commits are capture and the window's.
void ClipBatchDeleter::giveWayToTheProgram() {
    const auto until = std::chrono::steady_clock::now() + kLongestYield;
    while (steadyNs() - SqliteDatabase::lastLockWaitNs() < kRecentWaitNs &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPause);
}

ClipBatchDeleter::ClipBatchDeleter(ClipStore &store, const std::atomic<bool> *stop,
                                   Progress progress)
    : m_store(store)
    , m_stop(stop)
    , m_progress(std::move(progress)) {}

void ClipBatchDeleter::remove(const QList<qint64> &clipIds, const QList<qint64> &filedIn) {
    using Clock = std::chrono::steady_clock;
    qsizetype next = 0;
    int failures = 0;
    while (next < clipIds.size() && !stopped()) {
        giveWayToTheProgram();
        const qsizetype size = std::min(m_batchSize, clipIds.size() - next);
        const auto started = Clock::now();
        try {
            if (filedIn.isEmpty())
                m_store.deleteClips(clipIds.mid(next, size));
            else
                ClipRemovalRows::deleteClipsFiledIn(m_store, clipIds.mid(next, size), filedIn);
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
        if (took < kTargetBatchTime * 2 / 3 && size == m_batchSize)
            m_batchSize = std::min(kLargestBatch, m_batchSize * 3 / 2);
        else if (took > kTargetBatchTime * 4 / 3)
            m_batchSize = std::max(kSmallestBatch, m_batchSize * 2 / 3);
        std::this_thread::sleep_for(kPause);
    }
}

} // namespace vb
