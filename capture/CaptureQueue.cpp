#include "capture/CaptureQueue.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/ClipComposer.h"
#include "capture/SourceProbe.h"
#include "platform/Clipboard.h"
#include "platform/WindowSystem.h"
#include "store/HeldSettings.h"

#include <QLoggingCategory>

#include <atomic>

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;
using F = ClipboardFormat;

Q_LOGGING_CATEGORY(lcCapture, "vb.capture", QtWarningMsg)

} // namespace

// What the backend's reading thread may know of the program's state. The
// queue refreshes it whenever it runs; a value a moment old only decides
// whether a copy is read at its change or when it is handled.
struct CaptureQueue::Policy {
    // The capture switch: with capture off, copies are not read.
    std::atomic<bool> read{true};
    std::atomic<bool> readFileLists{true};
};

CaptureQueue::CaptureQueue(Clipboard &clipboard, WindowSystem &windows, CaptureHost &host,
                           const HeldSettings &settings, CaptureFlags &flags,
                           std::function<void()> handleBatch)
    : m_clipboard(clipboard)
    , m_windows(windows)
    , m_host(host)
    , m_settings(settings)
    , m_flags(flags)
    , m_handleBatch(std::move(handleBatch))
    , m_policy(std::make_shared<Policy>()) {
    m_continuation.setSingleShot(true);
    m_continuation.setInterval(0);
    QObject::connect(&m_continuation, &QTimer::timeout, &m_continuation, [this] {
        if (!m_draining)
            drain();
    });
    m_policy->readFileLists = !m_settings.ignoreHdrops;
    // The reader keeps only the policy alive, so it may outlive the queue
    // on the backend's thread.
    m_clipboard.setChangeReader([policy = m_policy](ClipboardReader &reader,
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

CaptureQueue::~CaptureQueue() {
    m_clipboard.setChangeReader({});
}

void CaptureQueue::refreshPolicy() {
    m_policy->read = m_host.isCaptureOn();
    m_policy->readFileLists = !m_settings.ignoreHdrops;
}

ClipboardSnapshot CaptureQueue::readForCapture(ClipboardReader &reader,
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

void CaptureQueue::takeChange() {
    try {
        refreshPolicy();
        Change change;
        if (take(change))
            add(std::move(change));
    } catch (const std::exception &error) {
        // Taking a change only reads the desktop; a failure there loses
        // the change and nothing else.
        qCWarning(lcCapture, "a clipboard change could not be taken: %s", error.what());
    }
    // While changes are being handled, or the rest of the queue waits for
    // its turn after the event loop's, the change just joins the queue.
    if (!m_held && !m_draining && !m_continuation.isActive())
        drain();
}

void CaptureQueue::release() {
    if (!m_held)
        return;
    m_held = false;
    if (!m_waiting.empty() && !m_draining && !m_continuation.isActive())
        drain();
}

bool CaptureQueue::take(Change &taken) {
    const std::shared_ptr<const ClipboardChange> change = m_clipboard.changeBeingDelivered();
    const auto forward = [this] {
        if (m_forward)
            m_forward();
    };

    taken.foreground = change ? change->foreground : m_windows.foregroundWindow();
    const bool passes = passesGate(change.get(), taken.foreground);
    // The one-shot flags belong to this change, whatever becomes of it.
    m_flags.skipNextCapture = false;
    m_flags.allowOwnCapture = false;
    if (!passes) {
        forward();
        return false;
    }
    taken.title = change ? change->foregroundTitle : m_windows.windowTitle(taken.foreground);
    taken.webShowing = m_host.isWebShowing();
    if (taken.webShowing)
        taken.webAddress = m_host.webPageAddress();

    const HeldSettings &settings = m_settings;
    if (change && change->snapshot)
        taken.snapshot = *change->snapshot;
    else
        taken.snapshot = readForCapture(m_clipboard, kReadDeadline, !settings.ignoreHdrops);
    // The clipboard is read: the viewer chain hears of the change now.
    forward();
    if (!taken.snapshot.complete)
        qCDebug(lcCapture, "change %u: the clipboard's owner did not answer (in time)",
                taken.snapshot.sequence);

    // While it waits, a copy keeps no more than its size limits let through.
    ClipboardSnapshot &snapshot = taken.snapshot;
    const bool textLike = snapshot.isOffered(F::RichText) ? snapshot.richText.has_value()
                                                          : snapshot.isOffered(F::UnicodeText);
    if (settings.ignoreText && textLike && snapshot.text &&
        snapshot.text->size() > settings.textSize) {
        taken.textOverLimit =
            ClipComposer::textAsHeld(*snapshot.text).left(qsizetype(settings.textSize) + 1);
        ClipboardSnapshot refused;
        refused.sequence = snapshot.sequence;
        refused.offered = snapshot.offered;
        snapshot = std::move(refused);
    }
    if (settings.ignoreImage && snapshot.metafile && snapshot.metafile->size() > settings.imageSize)
        snapshot.metafile.reset(); // the payload is these bytes: over the limit
    taken.bytes =
        snapshot.approximateBytes() + (taken.textOverLimit ? taken.textOverLimit->size() * 2 : 0);
    return true;
}

void CaptureQueue::add(Change change) {
    m_waitingBytes += change.bytes;
    m_waiting.push_back(std::move(change));
    while (qsizetype(m_waiting.size()) > m_limits.maxWaiting ||
           (m_waitingBytes > m_limits.maxWaitingBytes && m_waiting.size() > 1)) {
        m_waitingBytes -= m_waiting.front().bytes;
        m_waiting.pop_front();
        ++m_dropped;
        ++m_droppedUnreported;
    }
}

CaptureQueue::Change CaptureQueue::takeFirst() {
    Change change = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_waitingBytes -= change.bytes;
    return change;
}

void CaptureQueue::drain() {
    // What waits stays until release() drains it.
    if (m_held)
        return;
    // The source timer stays off from the first change handled until the
    // queue is empty, also while the event loop runs between batches.
    struct Draining {
        CaptureQueue &queue;
        explicit Draining(CaptureQueue &q)
            : queue(q) {
            queue.m_draining = true;
            if (queue.m_probe)
                queue.m_probe->setTimerEnabled(false);
        }
        ~Draining() {
            queue.m_draining = false;
            if (queue.m_probe && !queue.m_continuation.isActive())
                queue.m_probe->setTimerEnabled(true);
        }
        Draining(const Draining &) = delete;
        Draining &operator=(const Draining &) = delete;
    } draining(*this);

    // What has been taken meanwhile joins the queue first, so that it is
    // sampled as close to its change as the handling allows.
    m_clipboard.deliverWaitingChanges();
    if (!m_waiting.empty())
        m_handleBatch();
    m_clipboard.deliverWaitingChanges();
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

bool CaptureQueue::passesGate(const ClipboardChange *change, WindowHandle foreground) const {
    if (!m_host.isCaptureOn() || m_flags.skipNextCapture)
        return false;
    return m_flags.allowOwnCapture || m_host.isWebShowing() || !isOwnCopy(change, foreground);
}

bool CaptureQueue::isOwnCopy(const ClipboardChange *change, WindowHandle foreground) const {
    // Whose copy it is, the clipboard's new owner tells: a script or a tool
    // in the background copies while the program's window is in front, and
    // the copy is theirs.
    if (change && change->owner != 0)
        return change->ownerIsOwnWindow;
    if (!change) {
        // Not taken at the change (the program's own write, or a backend
        // that reads nothing then): the owner as it is now.
        if (const WindowHandle owner = m_clipboard.ownerWindow(); owner != 0)
            return m_windows.isOwnWindow(owner);
    }
    // No owner to tell (an emptied clipboard, a backend that cannot say):
    // the window in front stands for the one that copied.
    return foreground != 0 && m_windows.isOwnWindow(foreground);
}

} // namespace vb
