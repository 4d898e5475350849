/*
 * Runs clip-removal jobs on a worker thread that uses its own reader connection to the store.
 * add() either queues a job behind the running one, or joins the thread that has ended, reopens
 * the connection and starts a new run. run() takes jobs one at a time under the mutex, passes them
 * to ClipBatchDeleter and reports progress through the callback. After a stop or an error, the ids
 * not yet removed and every still-queued job are kept as leftovers.
 */
#include "categories/BackgroundClipRemoval.h"

#include "store/ClipBatchDeleter.h"
#include "store/StoreError.h"

namespace vb {

namespace {

// The removal's connection waits this long for the program's own writes
// before a statement gives up (the batch is then tried again).
constexpr int kBusyTimeoutMs = 2000;

} // namespace

BackgroundClipRemoval::BackgroundClipRemoval(ClipStore &store, Report report)
    : m_store(store)
    , m_report(std::move(report)) {}

BackgroundClipRemoval::~BackgroundClipRemoval() {
    stop();
}

bool BackgroundClipRemoval::add(Job job) {
    if (job.clipIds.isEmpty() || !m_store.isOpen())
        return false;
    {
        std::lock_guard lock(m_mutex);
        // While a run is active, the job only joins the queue and raises the total that the
        // reports show.
        if (m_running) {
            m_total += job.clipIds.size();
            m_queue.append(std::move(job));
            return true;
        }
    }
    // The thread of an earlier run has said its last word; it ends now.
    join();
    // Each run opens a fresh connection; the busy timeout lets its statements wait out the
    // program's own writes.
    m_own.openReaderOf(m_store);
    m_own.setBusyTimeout(kBusyTimeoutMs);
    m_stop = false;
    {
        std::lock_guard lock(m_mutex);
        // The total restarts here, so Progress counts only the clips added since the removal was
        // last idle.
        m_total = job.clipIds.size();
        m_queue = {std::move(job)};
        m_running = true;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void BackgroundClipRemoval::stop() {
    m_stop = true;
    join();
}

void BackgroundClipRemoval::wait() {
    join();
}

void BackgroundClipRemoval::join() {
    if (m_thread.joinable())
        m_thread.join();
    m_own.close();
}

bool BackgroundClipRemoval::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

QList<BackgroundClipRemoval::Job> BackgroundClipRemoval::takeLeftovers() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_leftovers, {});
}

void BackgroundClipRemoval::run() {
    Progress progress;
    ClipBatchDeleter deleter(m_own, &m_stop, [&](qint64 removed) {
        progress.removed = removed;
        {
            std::lock_guard lock(m_mutex);
            // Read under the lock because add() may raise the total while this run is deleting.
            progress.total = m_total;
        }
        if (m_report)
            m_report(progress);
    });
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.isEmpty() || m_stop)
                break;
            job = m_queue.takeFirst();
        }
        const qint64 before = deleter.removed();
        try {
            deleter.remove(job.clipIds, job.filedIn);
        } catch (const StoreError &error) {
            progress.error = error.message();
        }
        const qint64 done = deleter.removed() - before;
        if (done < job.clipIds.size()) {
            // The first `done` ids are taken as removed. For example, a job of 1000 ids with 400
            // removed leaves its last 600 as a leftover job.
            job.clipIds = job.clipIds.mid(done);
            std::lock_guard lock(m_mutex);
            m_leftovers.append(std::move(job));
        }
        // An error ends the run after the job's remainder has been saved; the jobs still queued
        // become leftovers below.
        if (!progress.error.isEmpty())
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        m_leftovers.append(std::exchange(m_queue, {}));
        progress.total = m_total;
        // Cleared under the same lock as the hand-over of the queue, so a later add() starts a new
        // thread instead of queueing behind a run that has finished.
        m_running = false;
    }
    progress.removed = deleter.removed();
    progress.finished = true;
    if (m_report)
        m_report(progress);
}

} // namespace vb
