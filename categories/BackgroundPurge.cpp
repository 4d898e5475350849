#include "categories/BackgroundPurge.h"

#include "store/ClipBatchDeleter.h"
#include "store/FreePageEraser.h"
#include "store/StoreError.h"

#include <chrono>
#include <thread>

namespace vb {

namespace {

// The purge's connection waits this long for the program's own writes
// before a statement gives up (a batch is then tried again).
constexpr int kBusyTimeoutMs = 2000;
constexpr int kAttempts = 40;
constexpr auto kRetryPause = std::chrono::milliseconds(25);

// Runs `step` until it returns false or the purge is asked to stop, giving
// way to the program's connection before each one; a step refused while the
// file is busy is tried again, one that keeps failing throws.
template <typename Step> void repeatSteps(const std::atomic<bool> &stop, Step step) {
    int failures = 0;
    while (!stop.load()) {
        ClipBatchDeleter::giveWayToTheProgram();
        try {
            if (!step())
                return;
            failures = 0;
        } catch (const StoreError &) {
            if (++failures >= kAttempts)
                throw;
            std::this_thread::sleep_for(kRetryPause);
        }
    }
}

} // namespace

BackgroundPurge::BackgroundPurge(ClipStore &store)
    : m_store(store) {}

BackgroundPurge::~BackgroundPurge() {
    stop();
}

void BackgroundPurge::start(Report report, QDate today, const QLocale &locale) {
    stop();
    if (!m_store.isOpen())
        return;
    // Opened here, so the new connection sees what the store made of the
    // file (its search index and day table).
    m_own.openReaderOf(m_store);
    m_own.setBusyTimeout(kBusyTimeoutMs);
    m_stop = false;
    m_finished = false;
    m_byAge = 0;
    m_byCount = 0;
    m_runner = std::make_unique<PurgeRunner>(m_own, today, locale);
    m_thread = std::thread([this, report = std::move(report)] {
        run(report);
        m_finished = true;
    });
}

void BackgroundPurge::stop() {
    m_stop = true;
    if (m_runner)
        m_runner->requestStop();
    wait();
}

void BackgroundPurge::wait() {
    if (m_thread.joinable())
        m_thread.join();
    m_runner.reset();
    m_own.close();
}

void BackgroundPurge::run(const Report &report) {
    Progress progress;
    ClipBatchDeleter deleter(m_own, &m_stop, [&](qint64 removed) {
        progress.deleted = removed;
        if (report)
            report(progress);
    });
    // The batches leave whole freed pages as they were; the eraser
    // overwrites them once the passes are done, before the end is reported.
    FreePageEraser eraser(m_own);
    const PurgeRunner::Deleter remove = [&](const QList<qint64> &ids) {
        if (!ids.isEmpty())
            eraser.deferErasure();
        deleter.remove(ids);
    };
    bool ageDone = false;
    try {
        m_runner->agePass(remove);
        ageDone = true;
        m_byAge = deleter.removed();
        m_runner->countPass(remove);
        if (eraser.isOwed()) {
            repeatSteps(m_stop, [&] { return eraser.fillSome(); });
            repeatSteps(m_stop, [&] { return eraser.releaseSome(); });
        }
    } catch (const StoreError &error) {
        progress.error = error.message();
    }
    if (!ageDone)
        m_byAge = deleter.removed();
    m_byCount = deleter.removed() - m_byAge;
    progress.deleted = deleter.removed();
    progress.finished = true;
    if (report)
        report(progress);
}

} // namespace vb
