#pragma once

#include "store/ClipStore.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace vb {

// Removes clips for good on a thread and a connection of its own, in short
// batches (ClipBatchDeleter), so the window keeps answering while Empty
// Trash or a category's deletion removes many thousand clips. Each job is a
// set of clip ids taken when its command ran and the categories they must
// still be filed in when their batch comes (a clip moved out meanwhile
// stays; a clip captured meanwhile is in no job). Jobs added while one runs
// queue behind it.
class BackgroundClipRemoval {
public:
    struct Job {
        QList<qint64> clipIds;
        QList<qint64> filedIn;
    };
    struct Progress {
        // Clips of the jobs since the removal last went idle: done and in all.
        qint64 removed = 0;
        qint64 total = 0;
        bool finished = false;
        // SQLite's message when a batch kept failing (the removal then ended).
        QString error;
    };
    // Called on the removal's thread after each batch and once at the end.
    using Report = std::function<void(const Progress &)>;

    BackgroundClipRemoval(ClipStore &store, Report report);
    ~BackgroundClipRemoval();
    BackgroundClipRemoval(const BackgroundClipRemoval &) = delete;
    BackgroundClipRemoval &operator=(const BackgroundClipRemoval &) = delete;

    // Queues a job, starting the thread when none runs. False (nothing
    // queued) when the store is not open or the job holds no clip.
    bool add(Job job);
    // Asks the removal to stop after its batch and waits for it. What was
    // removed is gone; the jobs not finished are left (leftovers()).
    void stop();
    // Waits for the queued jobs to be done.
    void wait();
    // True from add() until the thread has reported its end.
    bool isRunning() const;
    // The jobs a stop or a failure left unfinished (each with the ids not
    // yet removed), taken out.
    QList<Job> takeLeftovers();

private:
    void run();
    void join();

    ClipStore &m_store;
    Report m_report;
    ClipStore m_own;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    // Guarded by m_mutex.
    QList<Job> m_queue;
    QList<Job> m_leftovers;
    bool m_running = false;
    qint64 m_total = 0;
};

} // namespace vb
