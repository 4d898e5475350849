#include "capture/CaptureEngine.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/RuleEngine.h"
#include "capture/SourceProbe.h"
#include "platform/Clipboard.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowSystem.h"
#include "store/HeldSettings.h"
#include "store/StoreError.h"

#include <QLoggingCategory>

#include <atomic>

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;
using F = ClipboardFormat;

Q_LOGGING_CATEGORY(lcCapture, "vb.capture", QtWarningMsg)

} // namespace

// What the backend's reading thread may know of the program's state. The
// engine refreshes it whenever it runs; a value a moment old only decides
// whether a copy is read at its change or when it is handled.
struct CaptureEngine::Policy {
    // The capture switch: with capture off, copies are not read.
    std::atomic<bool> read{true};
    std::atomic<bool> readFileLists{true};
};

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
};

CaptureEngine::CaptureEngine(const CaptureServices &services)
    : m_services(services)
    , m_composer(services.editCache, services.imageCache, services.settings)
    , m_writer(services.store, services.editCache, services.imageCache, services.host)
    , m_policy(std::make_shared<Policy>()) {
    m_continuation.setSingleShot(true);
    m_continuation.setInterval(0);
    QObject::connect(&m_continuation, &QTimer::timeout, &m_continuation, [this] {
        if (!m_draining)
            drain();
    });
    m_policy->readFileLists = !m_services.settings.ignoreHdrops;
    // The reader keeps only the policy alive, so it may outlive the engine
    // on the backend's thread.
    m_services.clipboard.setChangeReader([policy = m_policy](ClipboardReader &reader,
                                                             WindowSystem &windows) {
        ClipboardChange change;
        // The content first: its owner may be gone at the next copy, while
        // the window in front changes at the user's pace.
        if (policy->read.load())
            change.snapshot = readForCapture(reader, kReadDeadline, policy->readFileLists.load());
        change.foreground = windows.foregroundWindow();
        if (change.foreground != 0)
            change.foregroundTitle = windows.windowTitle(change.foreground);
        change.owner = reader.ownerWindow();
        change.ownerIsOwnWindow = change.owner != 0 && windows.isOwnWindow(change.owner);
        return change;
    });
}

CaptureEngine::~CaptureEngine() {
    m_services.clipboard.setChangeReader({});
}

void CaptureEngine::refreshPolicy() {
    m_policy->read = m_services.host.isCaptureOn();
    m_policy->readFileLists = !m_services.settings.ignoreHdrops;
}

ClipboardSnapshot CaptureEngine::readForCapture(ClipboardReader &reader,
                                                std::chrono::milliseconds deadline,
                                                bool readFileLists) {
    const Clock::time_point until = Clock::now() + deadline;
    const auto remaining = [&until] {
        return std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    };
    const ClipboardFormats offered = reader.offeredFormats(deadline);
    ClipboardFormats wanted;
    if (offered.contains(F::RichText)) {
        wanted = {F::RichText, F::UnicodeText};
        if (!offered.contains(F::UnicodeText))
            wanted << F::Bitmap << F::Metafile;
    } else if (offered.contains(F::UnicodeText)) {
        wanted = {F::UnicodeText};
    } else if (offered.contains(F::Bitmap)) {
        wanted = {F::Bitmap};
    } else if (offered.contains(F::Metafile)) {
        wanted = {F::Metafile};
    } else if (offered.contains(F::FileList) && readFileLists) {
        wanted = {F::FileList};
    }
    if (offered.contains(F::Html))
        wanted << F::Html;
    ClipboardSnapshot snapshot = reader.snapshot(wanted, remaining());
    if (snapshot.secret)
        return snapshot;
    if (snapshot.isOffered(F::RichText) && snapshot.richText && !snapshot.text &&
        snapshot.isOffered(F::UnicodeText) && !snapshot.bitmap && !snapshot.metafile &&
        (snapshot.isOffered(F::Bitmap) || snapshot.isOffered(F::Metafile))) {
        // The text was offered but could not be read: the pictures stand in.
        const ClipboardSnapshot pictures = reader.snapshot({F::Bitmap, F::Metafile}, remaining());
        snapshot.bitmap = pictures.bitmap;
        snapshot.metafile = pictures.metafile;
    }
    return snapshot;
}

void CaptureEngine::onClipboardChange() {
    ++m_copyCount;
    try {
        refreshPolicy();
        Waiting waiting;
        if (take(waiting))
            enqueue(std::move(waiting));
    } catch (const std::exception &error) {
        // Taking a change only reads the desktop; a failure there loses
        // the change and nothing else.
        qCWarning(lcCapture, "a clipboard change could not be taken: %s", error.what());
    }
    // While changes are being handled, or the rest of the queue waits for
    // its turn after the event loop's, the change just joins the queue.
    if (!m_draining && !m_continuation.isActive())
        drain();
}

bool CaptureEngine::take(Waiting &waiting) {
    CaptureFlags &flags = m_services.flags;
    CaptureHost &host = m_services.host;
    const std::shared_ptr<const ClipboardChange> change =
        m_services.clipboard.changeBeingDelivered();
    const auto forward = [this] {
        if (m_forward)
            m_forward();
    };

    waiting.foreground = change ? change->foreground : m_services.windows.foregroundWindow();
    const bool passes = passesGate(change.get(), waiting.foreground);
    // The one-shot flags belong to this change, whatever becomes of it.
    flags.skipNextCapture = false;
    flags.allowOwnCapture = false;
    if (!passes) {
        forward();
        return false;
    }
    waiting.title =
        change ? change->foregroundTitle : m_services.windows.windowTitle(waiting.foreground);
    waiting.webShowing = host.isWebShowing();
    if (waiting.webShowing)
        waiting.webAddress = host.webPageAddress();

    const HeldSettings &settings = m_services.settings;
    if (change && change->snapshot)
        waiting.snapshot = *change->snapshot;
    else
        waiting.snapshot =
            readForCapture(m_services.clipboard, kReadDeadline, !settings.ignoreHdrops);
    // The clipboard is read: the viewer chain hears of the change now.
    forward();
    if (!waiting.snapshot.complete)
        qCDebug(lcCapture, "change %u: the clipboard's owner did not answer (in time)",
                waiting.snapshot.sequence);

    // While it waits, a copy keeps no more than its size limits let through.
    ClipboardSnapshot &snapshot = waiting.snapshot;
    const bool textLike = snapshot.isOffered(F::RichText) ? snapshot.richText.has_value()
                                                          : snapshot.isOffered(F::UnicodeText);
    if (settings.ignoreText && textLike && snapshot.text &&
        snapshot.text->size() > settings.textSize) {
        waiting.textOverLimit =
            ClipComposer::textAsHeld(*snapshot.text).left(qsizetype(settings.textSize) + 1);
        ClipboardSnapshot refused;
        refused.sequence = snapshot.sequence;
        refused.offered = snapshot.offered;
        snapshot = std::move(refused);
    }
    if (settings.ignoreImage && snapshot.metafile && snapshot.metafile->size() > settings.imageSize)
        snapshot.metafile.reset(); // the payload is these bytes: over the limit
    waiting.bytes = snapshot.approximateBytes() +
                    (waiting.textOverLimit ? waiting.textOverLimit->size() * 2 : 0);
    return true;
}

void CaptureEngine::enqueue(Waiting waiting) {
    m_waitingBytes += waiting.bytes;
    m_waiting.push_back(std::move(waiting));
    while (qsizetype(m_waiting.size()) > m_limits.maxWaiting ||
           (m_waitingBytes > m_limits.maxWaitingBytes && m_waiting.size() > 1)) {
        m_waitingBytes -= m_waiting.front().bytes;
        m_waiting.pop_front();
        ++m_dropped;
        ++m_droppedUnreported;
    }
}

void CaptureEngine::drain() {
    // The source timer stays off from the first change handled until the
    // queue is empty, also while the event loop runs between batches.
    struct Draining {
        CaptureEngine &engine;
        explicit Draining(CaptureEngine &e)
            : engine(e) {
            engine.m_draining = true;
            if (engine.m_probe)
                engine.m_probe->setTimerEnabled(false);
        }
        ~Draining() {
            engine.m_draining = false;
            if (engine.m_probe && !engine.m_continuation.isActive())
                engine.m_probe->setTimerEnabled(true);
        }
        Draining(const Draining &) = delete;
        Draining &operator=(const Draining &) = delete;
    } draining(*this);

    // What has been taken meanwhile joins the queue first, so that it is
    // sampled as close to its change as the handling allows.
    m_services.clipboard.deliverWaitingChanges();
    if (!m_waiting.empty())
        handleBatch();
    m_services.clipboard.deliverWaitingChanges();
    if (!m_waiting.empty()) {
        // One batch at a time: the event loop gets its turn before the next,
        // so a program that copies faster than a batch commits does not
        // freeze the window.
        m_continuation.start();
        return;
    }
    if (m_droppedUnreported > 0) {
        qCWarning(lcCapture,
                  "%d clipboard changes were dropped unhandled: more were waiting than %d (or "
                  "%lld bytes); %d dropped in all",
                  m_droppedUnreported, m_limits.maxWaiting,
                  static_cast<long long>(m_limits.maxWaitingBytes), m_dropped);
        m_droppedUnreported = 0;
    }
}

void CaptureEngine::handleBatch() {
    // In append mode a text clip may join the one before it, so each
    // change is written on its own.
    const std::size_t limit =
        m_services.host.isAppendMode() ? 1 : std::size_t(std::max(1, m_limits.maxClipsPerCommit));
    std::vector<Finishing> batch;
    CapturedClipWriter::Batch writes(m_writer);
    bool databaseFailed = false;
    while (!m_waiting.empty() && batch.size() < limit && !databaseFailed) {
        Waiting waiting = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingBytes -= waiting.bytes;

        Finishing &finishing = batch.emplace_back();
        try {
            if (waiting.textOverLimit) {
                // Refused by the limit; the duplicate check still sees it.
                m_services.flags.lastClipText = *waiting.textOverLimit;
                continue;
            }
            const ClipComposer::Result composed = m_composer.compose(
                waiting.snapshot, sourceOf(waiting), m_services.flags.lastClipText,
                [this](const RuleEngine::Clip &clip) { return m_services.rules.evaluate(clip); });
            finishing.pasteWindow = composed.outcome.pasteWin;
            if (!composed.error.isEmpty())
                finishing.errors.append(composed.error);
            if (!composed.clip)
                continue;
            finishing.clip = composed.clip;
            finishing.written = writes.write(*finishing.clip);
        } catch (const StoreError &error) {
            finishing.errors.append(error.message());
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
                finishing.errors.append(result.error);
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
        finishing.errors.append(error.message());
    } catch (const std::exception &error) {
        finishing.errors.append(QString::fromLocal8Bit(error.what()));
    }
    for (const QString &error : std::as_const(finishing.errors))
        report(error);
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

bool CaptureEngine::passesGate(const ClipboardChange *change, WindowHandle foreground) const {
    const CaptureFlags &flags = m_services.flags;
    if (!m_services.host.isCaptureOn() || flags.skipNextCapture)
        return false;
    return flags.allowOwnCapture || m_services.host.isWebShowing() ||
           !isOwnCopy(change, foreground);
}

bool CaptureEngine::isOwnCopy(const ClipboardChange *change, WindowHandle foreground) const {
    // Whose copy it is, the clipboard's new owner tells: a script or a tool
    // in the background copies while the program's window is in front, and
    // the copy is theirs.
    WindowSystem &windows = m_services.windows;
    if (change && change->owner != 0)
        return change->ownerIsOwnWindow;
    if (!change) {
        // Not taken at the change (the program's own write, or a backend
        // that reads nothing then): the owner as it is now.
        if (const WindowHandle owner = m_services.clipboard.ownerWindow(); owner != 0)
            return windows.isOwnWindow(owner);
    }
    // No owner to tell (an emptied clipboard, a backend that cannot say):
    // the window in front stands for the one that copied.
    return foreground != 0 && windows.isOwnWindow(foreground);
}

ClipComposer::Source CaptureEngine::sourceOf(const Waiting &waiting) const {
    WindowSystem &windows = m_services.windows;
    const WindowHandle foreground = waiting.foreground;
    return ClipComposer::Source{waiting.title,
                                SourceProbe::processExeFileName(windows, foreground),
                                foreground != 0 && windows.isOwnWindow(foreground),
                                waiting.webShowing,
                                waiting.webAddress,
                                m_services.flags.browserUrl};
}

qint64 CaptureEngine::storeClip(const ClipToStore &clip) {
    return m_writer.store(clip);
}

} // namespace vb
