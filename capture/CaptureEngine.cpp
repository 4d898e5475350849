#include "capture/CaptureEngine.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/RuleEngine.h"
#include "capture/SourceProbe.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowSystem.h"
#include "store/HeldSettings.h"
#include "store/SqliteDatabase.h"
#include "store/StoreError.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vb {

// A taken change being handled: the steps after storing wait until its
// batch has committed.
struct CaptureEngine::Finishing {
    // The rules' paste window, which applies whether or not a clip is stored.
    QString pasteWindow;
    std::optional<ClipToStore> clip;
    // Its place in the batch of writes.
    std::optional<std::size_t> written;
    std::optional<StoredClip> stored;
    QStringList errors;
    // The database refused the clip (a full disk, a file that cannot be
    // written): told once for a run of such failures, not per copy.
    QStringList storeErrors;
};

CaptureEngine::CaptureEngine(const CaptureServices &services)
    : m_services(services)
    , m_composer(services.editCache, services.imageCache, services.settings)
    , m_writer(services.store, services.editCache, services.imageCache, services.host)
    , m_queue(services.clipboard, services.windows, services.host, services.settings,
              services.flags, [this] { handleBatch(); }) {}

void CaptureEngine::onClipboardChange() {
    ++m_copyCount;
    m_queue.takeChange();
    if (m_queue.isHeld() && m_queue.droppedCount() > m_droppedBeforeHold && !m_storeFailing) {
        m_storeFailing = true;
        try {
            m_services.host.captureStoreFailing(
                QStringLiteral("more copies were made while the database is being compacted than "
                               "can wait for it (%1); the oldest of them are dropped")
                    .arg(m_queue.limits().maxWaiting));
        } catch (...) {
        }
    }
}

void CaptureEngine::holdStoring() {
    m_droppedBeforeHold = m_queue.droppedCount();
    m_queue.hold();
}

void CaptureEngine::resumeStoring() {
    m_queue.release();
}

void CaptureEngine::handleBatch() {
    // In append mode a text clip may join the one before it, so each
    // change is written on its own.
    const std::size_t limit = m_services.host.isAppendMode()
                                  ? 1
                                  : std::size_t(std::max(1, m_queue.limits().maxClipsPerCommit));
    // A background writer of this program (the purge, the search index)
    // holds the file for moments at a time: the batch waits it out rather
    // than refuse the copies, up to a bound past which something else holds
    // the file and the refusal is told as any other.
    const SqliteDatabase::LockPatience patience(kStoreLockPatienceMs);
    std::vector<Finishing> batch;
    CapturedClipWriter::Batch writes(m_writer);
    bool databaseFailed = false;
    while (!m_queue.isEmpty() && batch.size() < limit && !databaseFailed) {
        const CaptureQueue::Change change = m_queue.takeFirst();
        Finishing &finishing = batch.emplace_back();
        try {
            if (change.textOverLimit) {
                // Refused by the limit; the duplicate check still sees it.
                m_services.flags.lastClipText = *change.textOverLimit;
                continue;
            }
            const ClipComposer::Result composed = m_composer.compose(
                change.snapshot, sourceOf(change), m_services.flags.lastClipText,
                [this](const RuleEngine::Clip &clip) { return m_services.rules.evaluate(clip); });
            finishing.pasteWindow = composed.outcome.pasteWin;
            if (!composed.error.isEmpty())
                finishing.errors.append(composed.error);
            if (!composed.clip)
                continue;
            finishing.clip = composed.clip;
            finishing.written = writes.write(*finishing.clip);
        } catch (const StoreError &error) {
            finishing.storeErrors.append(error.message());
            // Some failures (a full disk, an I/O error) make SQLite roll the
            // whole transaction back on its own: the batch ends here, and
            // what follows starts afresh.
            databaseFailed = true;
        } catch (const std::exception &error) {
            finishing.errors.append(QString::fromLocal8Bit(error.what()));
        }
    }

    writes.commit();
    for (Finishing &finishing : batch) {
        if (finishing.written) {
            const CapturedClipWriter::Batch::Result &result = writes.result(*finishing.written);
            finishing.stored = result.stored;
            if (!result.stored)
                finishing.storeErrors.append(result.error);
        }
        finish(finishing);
    }
}

void CaptureEngine::finish(Finishing &finishing) {
    CaptureHost &host = m_services.host;
    const auto report = [&host](const QString &message) {
        try {
            host.showError(message);
        } catch (...) {
        }
    };
    try {
        if (finishing.stored) {
            // Nothing is open in the database now.
            m_writer.complete(*finishing.clip, *finishing.stored);
            if (m_services.settings.playWav)
                m_services.sound.playSync(m_services.settings.wavFile);
        }
    } catch (const StoreError &error) {
        finishing.storeErrors.append(error.message());
    } catch (const std::exception &error) {
        finishing.errors.append(QString::fromLocal8Bit(error.what()));
    }
    for (const QString &error : std::as_const(finishing.errors))
        report(error);
    // Copies keep coming while the database refuses them; a box for each
    // would bury the desktop. The first failure of a run is told, the run
    // ends with the next clip stored.
    if (!finishing.storeErrors.isEmpty()) {
        if (!m_storeFailing) {
            m_storeFailing = true;
            try {
                host.captureStoreFailing(finishing.storeErrors.constFirst());
            } catch (...) {
            }
        }
    } else if (finishing.stored && m_storeFailing) {
        m_storeFailing = false;
        try {
            host.captureStoreRecovered();
        } catch (...) {
        }
    }
    try {
        if (!finishing.pasteWindow.isEmpty())
            host.pasteIntoWindow(finishing.pasteWindow);
        host.captureFinished();
    } catch (const StoreError &error) {
        report(error.message());
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    }
}

ClipComposer::Source CaptureEngine::sourceOf(const CaptureQueue::Change &change) const {
    WindowSystem &windows = m_services.windows;
    const WindowHandle foreground = change.foreground;
    return ClipComposer::Source{change.title,
                                SourceProbe::processExeFileName(windows, foreground),
                                foreground != 0 && windows.isOwnWindow(foreground),
                                change.webShowing,
                                change.webAddress,
                                m_services.flags.browserUrl};
}

} // namespace vb
