/*
 * run holds capture storing and any background writers, runs a DatabaseCompactor on a worker
 * thread, and meanwhile turns a nested event loop so the window-modal progress dialog is updated
 * every 100 ms. The worker stores the outcome, raises an atomic flag and queues a quit to the
 * loop. The GUI thread reads the outcome only after join. It then releases the holds in the
 * reverse order and reports the outcome. m_running turns away a second run started from inside the
 * nested loop.
 */
#include "ui/CompactDatabaseCommand.h"

#include "capture/CaptureEngine.h"
#include "core/Core.h"
#include "store/DatabaseCompactor.h"
#include "ui/HelpTopics.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace vb {

namespace {

constexpr int kProgressPollMs = 100;
// The pause between loop restarts when a loop ended before the work finished.
constexpr auto kQuitPause = std::chrono::milliseconds(20);

} // namespace

CompactDatabaseCommand::CompactDatabaseCommand(CompactDatabaseContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {}

QString CompactDatabaseCommand::compactedText(qint64 before, qint64 after) {
    return QStringLiteral("The database has been compacted from %1 to %2.")
        .arg(DatabaseCompactor::sizeText(before), DatabaseCompactor::sizeText(after));
}

void CompactDatabaseCommand::run() {
    Core &core = m_context.core;
    // Returns silently when already running, when the store is not ready or when it is read-only.
    if (m_running || !core.isStoreReady() || core.store().isReadOnly())
        return;
    m_running = true;

    // Copies wait in memory, the indexer stops: nothing of the program's
    // writes while the file is held.
    core.capture().holdStoring();
    if (m_context.pauseBackgroundWriters)
        m_context.pauseBackgroundWriters();

    // A freeSpace hook from the context replaces the file system's figure.
    DatabaseCompactor compactor(core.store().path(), DatabaseCompactor::sqliteTempFolder(),
                                m_context.freeSpace ? m_context.freeSpace
                                                    : DatabaseCompactor::availableBytes);
    // Progress is in thousandths, 0 to 1000; with no cancel button and without auto-close or
    // auto-reset, reaching 1000 neither hides nor resets the dialog before close().
    QProgressDialog progress(QStringLiteral("Compacting the database..."), QString(), 0, 1000,
                             m_context.window);
    progress.setObjectName(QStringLiteral("compactProgress"));
    progress.setWindowTitle(QStringLiteral("Compact Database"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    progress.show();
    setHelpTopic(&progress, HelpTopic::CompactDatabase);

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    connect(&poll, &QTimer::timeout, &progress,
            [&] { progress.setValue(compactor.progressPermille()); });
    poll.start();

    DatabaseCompactor::Outcome outcome;
    std::atomic<bool> done{false};
    // The worker captures compactor, outcome, done and loop by reference; all are locals that
    // outlive it, because join runs before this scope ends.
    std::thread worker([&] {
        outcome = compactor.run();
        done = true;
        // Queued, so quit runs on the GUI thread when that loop next processes events.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The quit may come before the loop runs: it is queued, so exec() sees
    // it. The program quitting meanwhile ends every loop at once; the work
    // still has to end before the file is let go.
    while (!done.load()) {
        loop.exec();
        if (!done.load())
            std::this_thread::sleep_for(kQuitPause);
    }
    // The outcome is read only after join, so the worker's writes are visible.
    worker.join();
    poll.stop();
    progress.setValue(1000);
    progress.close();

    // Writers resume before storing does, the reverse of the order they were held in.
    if (m_context.resumeBackgroundWriters)
        m_context.resumeBackgroundWriters();
    core.capture().resumeStoring();
    // Cleared before the closing message, so the command no longer reports running while that
    // message is open.
    m_running = false;

    // Any other result, refusal included, goes to showError with the outcome's message.
    if (outcome.result == DatabaseCompactor::Outcome::Result::Compacted) {
        if (m_context.showInformation)
            m_context.showInformation(m_context.window,
                                      compactedText(outcome.sizeBefore, outcome.sizeAfter));
    } else if (m_context.showError) {
        m_context.showError(m_context.window, outcome.message);
    }
}

} // namespace vb
