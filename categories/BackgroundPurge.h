#pragma once

#include "categories/PurgeRunner.h"
#include "store/ClipStore.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vb {

// The start-up purge (PurgeRunner) on a thread and a connection of its own,
// deleting in short batches (ClipBatchDeleter) so the window and capture
// keep working while a large purge runs. Nothing due costs a few indexed
// reads. The clips the passes find due are those due when they look; a clip
// captured meanwhile is newer than any of them.
class BackgroundPurge {
public:
    struct Progress {
        qint64 deleted = 0;
        bool finished = false;
        // SQLite's message when a step failed (the purge then ended).
        QString error;
    };
    // Called on the purge's thread after each batch and once at the end.
    using Report = std::function<void(const Progress &)>;

    explicit BackgroundPurge(ClipStore &store);
    ~BackgroundPurge();
    BackgroundPurge(const BackgroundPurge &) = delete;
    BackgroundPurge &operator=(const BackgroundPurge &) = delete;

    // Starts the purge over `store`'s file (nothing when it is not open).
    void start(Report report = {}, QDate today = QDate::currentDate(),
               const QLocale &locale = QLocale::system());
    // Asks the purge to stop after its batch and waits for it; what was
    // deleted stays deleted, the rest waits for the next start.
    void stop();
    // Waits for the purge to end.
    void wait();
    bool isRunning() const { return m_thread.joinable() && !m_finished.load(); }
    // What the passes deleted; complete once the purge has finished.
    PurgeRunner::Result result() const { return {m_byAge.load(), m_byCount.load()}; }

private:
    void run(const Report &report);

    ClipStore &m_store;
    ClipStore m_own;
    std::unique_ptr<PurgeRunner> m_runner;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_byAge{0};
    std::atomic<qint64> m_byCount{0};
};

} // namespace vb
