/*
 * Connects the clipboard backend's messages to the capture callback. start() installs
 * handleMessage as the backend's handler and uses the format listener when it can register one,
 * else the viewer chain. Both change messages go through runCapture, which sets m_forwardPending
 * for the notification. When the capture returns or throws, runCapture forwards any notice still
 * owed and restores the outer value. stop() undoes start(), and the destructor calls it while
 * running.
 */
#include "capture/ClipboardMonitor.h"

#include "capture/CaptureFlags.h"

#include <QLoggingCategory>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcCapture, "vb.capture", QtWarningMsg)

} // namespace

ClipboardMonitor::ClipboardMonitor(Clipboard &clipboard, CaptureFlags &flags,
                                   std::function<void()> onChange)
    : m_clipboard(clipboard)
    , m_flags(flags)
    , m_onChange(std::move(onChange)) {}

ClipboardMonitor::~ClipboardMonitor() {
    if (m_running)
        stop();
}

void ClipboardMonitor::start() {
    if (m_running)
        return;
    m_running = true;
    m_clipboard.setMessageHandler(
        [this](const ClipboardMessage &message) { handleMessage(message); });
    m_usingFormatListener = m_clipboard.addFormatListener();
    // The chain is joined only when listener registration fails; otherwise m_nextViewer stays 0.
    if (!m_usingFormatListener && m_clipboard.hasViewerChain())
        m_nextViewer = m_clipboard.setClipboardViewer();
    claimManagerRole();
}

void ClipboardMonitor::claimManagerRole() {
    if (!m_clipboard.hasManagerRole())
        return;
    switch (m_clipboard.claimManagerRole()) {
    case ManagerClaim::Claimed:
        m_claimedManagerRole = true;
        return;
    case ManagerClaim::HeldByAnother:
        qCWarning(lcCapture, "another program is the clipboard manager: copies of programs "
                             "that exit are left to it");
        return;
    case ManagerClaim::Failed:
        qCWarning(lcCapture, "could not become the clipboard manager: copies of programs "
                             "that exit are lost with them");
        return;
    }
}

void ClipboardMonitor::stop() {
    if (!m_running)
        return;
    if (m_claimedManagerRole) {
        m_clipboard.releaseManagerRole();
        m_claimedManagerRole = false;
    }
    if (m_usingFormatListener)
        m_clipboard.removeFormatListener();
    else if (m_clipboard.hasViewerChain())
        m_clipboard.changeClipboardChain(m_nextViewer);
    m_clipboard.setMessageHandler({});
    m_running = false;
}

void ClipboardMonitor::forwardChange() {
    if (!m_forwardPending)
        return;
    m_forwardPending = false;
    // The pending flag is cleared before sending, so a second call for the same notification finds
    // nothing owed; a next viewer of 0 means there is no one to pass the notice to.
    if (!m_usingFormatListener && m_nextViewer != 0)
        m_clipboard.sendDrawClipboard(m_nextViewer);
}

void ClipboardMonitor::reconnect() {
    if (m_usingFormatListener || !m_running || !m_clipboard.hasViewerChain())
        return;
    // The chain is left with the old next viewer, then setClipboardViewer supplies the new one.
    m_clipboard.changeClipboardChain(m_nextViewer);
    m_nextViewer = m_clipboard.setClipboardViewer();
}

void ClipboardMonitor::runCapture(bool forwardPending) {
    // A capture may pump messages and so run a nested notification; each
    // owes its own forward.
    const bool outer = m_forwardPending;
    m_forwardPending = forwardPending;
    struct Restore {
        ClipboardMonitor &monitor;
        bool outer;
        Restore(ClipboardMonitor &m, bool o)
            : monitor(m)
            , outer(o) {}
        ~Restore() {
            monitor.forwardChange();
            // Runs even when the capture throws, so the owed forward is still sent and a nested
            // notification hands the outer one its flag back.
            monitor.m_forwardPending = outer;
        }
        Restore(const Restore &) = delete;
        Restore &operator=(const Restore &) = delete;
    } restore(*this, outer);
    if (m_onChange)
        m_onChange();
}

void ClipboardMonitor::handleMessage(const ClipboardMessage &message) {
    switch (message.type) {
    case ClipboardMessage::ChangeCbChain:
        if (m_usingFormatListener)
            return;
        // When the window leaving is our next viewer, we link straight to its successor; otherwise
        // the notice is passed down the chain, and then the chain is rejoined.
        if (message.removed == m_nextViewer)
            m_nextViewer = message.next;
        else if (m_nextViewer != 0)
            m_clipboard.sendChangeCbChain(m_nextViewer, message.removed, message.next);
        reconnect();
        return;
    case ClipboardMessage::ClipboardUpdate: {
        // A message that waited may be handled after later changes: its own
        // number, where it has one, tells a repeat from a change.
        const quint32 sequence =
            message.sequence != 0 ? message.sequence : m_clipboard.sequenceNumber();
        // For example, two messages both carrying sequence 5: the first is captured and stores 5;
        // the second matches and only lowers the skip flag.
        if (sequence == m_lastSequence) {
            m_flags.skipNextCapture = false;
            return;
        }
        m_lastSequence = sequence;
        runCapture(false);
        return;
    }
    case ClipboardMessage::DrawClipboard:
        // The next viewer is owed a forward only in viewer chain mode; with the listener nothing
        // is owed.
        runCapture(!m_usingFormatListener);
        return;
    }
}

} // namespace vb
