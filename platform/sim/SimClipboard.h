#pragma once

#include "platform/Clipboard.h"

#include <QHash>

#include <deque>

namespace vb {

class SimMessageQueue;
class SimWindows;

// What a clipboard owner offers, and how it answers requests for it.
struct SimClipboardContent {
    std::optional<QString> text{};
    std::optional<QByteArray> richText{};
    std::optional<QByteArray> html{};
    std::optional<QImage> bitmap{};
    std::optional<QByteArray> metafile{};
    std::optional<QStringList> files{};
    // Marked as a secret by a password manager.
    bool secret = false;
    // Offered, but the owner refuses to hand them over.
    ClipboardFormats refused{};
    // How many requests the owner answers (the list of formats counts as
    // one) before it stops answering for good; -1 for all of them.
    int answeredRequests = -1;
    // Simulated time the owner takes to answer each request.
    std::chrono::milliseconds answerDelay{0};

    ClipboardFormats offered() const;
    static SimClipboardContent from(const ClipboardContent &content);
};

// A message the program sent to another window of the viewer chain.
struct SimSentMessage {
    WindowHandle to = 0;
    ClipboardMessage message;
};

// The simulated clipboard, with both ways of hearing changes.
//
// Every change (a copy in another program through setFromOtherProgram, or
// the program's own write) counts the sequence number up and posts the
// notifications to the message queue: a ClipboardUpdate to the application
// window when the format listener is registered, and a DrawClipboard to the
// first window of the viewer chain. They reach the program when it pumps
// (Keyboard::flush) or the test delivers them.
//
// The viewer chain is kept as the system keeps it: the system knows only the
// first viewer, and every viewer knows the one after it. Viewers other than
// the program are added by tests; each records what it receives and passes
// it on (DrawClipboard to its next; ChangeCbChain to its next unless the
// message names that next as leaving, in which case it takes the new next),
// unless it is broken, in which case it passes nothing on. Messages between
// viewers are sent synchronously. A chain that loops back on itself is cut
// after a bounded depth and reported by chainLoopDetected(). The
// DrawClipboard a joining viewer (the program included) is sent is posted,
// not delivered inside setClipboardViewer, and a change's DrawClipboard goes
// to whichever window is first when it is delivered.
//
// Reading is bounded by simulated time: an owner's answerDelay is added per
// request, and an owner that stops answering uses up the rest of the
// deadline; nothing sleeps.
//
// A change reader runs inside setFromOtherProgram, that is at the moment of
// the copy, and its result travels with the change's messages. A change's
// ClipboardUpdate waits for the pump like any message, but
// deliverWaitingChanges hands the waiting ones over at once, ahead of other
// messages. With setOwnWritesNotifiedAtOnce the program's own write is
// notified inside write(), ahead of messages still waiting, as the X11
// backend does; otherwise its messages are posted like any other.
class SimClipboard final : public Clipboard {
public:
    SimClipboard(SimMessageQueue &queue, SimWindows &windows);

    WindowHandle applicationWindow() const override;
    void setMessageHandler(MessageHandler handler) override { m_handler = std::move(handler); }
    bool addFormatListener() override;
    void removeFormatListener() override { m_listening = false; }
    bool hasViewerChain() const override { return m_viewerChainAvailable; }
    WindowHandle setClipboardViewer() override;
    void changeClipboardChain(WindowHandle next) override;
    void sendDrawClipboard(WindowHandle to) override;
    void sendChangeCbChain(WindowHandle to, WindowHandle removed, WindowHandle next) override;
    quint32 sequenceNumber() const override { return m_sequence; }
    ClipboardFormats offeredFormats(std::chrono::milliseconds deadline) override;
    ClipboardSnapshot snapshot(const ClipboardFormats &wanted,
                               std::chrono::milliseconds deadline) override;
    bool write(const ClipboardContent &content) override;
    bool setChangeReader(ChangeReader reader) override;
    std::shared_ptr<const ClipboardChange> changeBeingDelivered() const override {
        return m_delivering;
    }
    int deliverWaitingChanges() override;

    void setOwnWritesNotifiedAtOnce(bool atOnce) { m_ownWritesAtOnce = atOnce; }
    bool hasPrimarySelection() const override { return m_primaryAvailable; }
    // Refused (false, nothing changes) with the capability off or while
    // writes are refused.
    bool setPrimaryText(const QString &text) override;

    // The clipboard manager role: claimed unless the capability is off
    // (Failed) or another program holds it (HeldByAnother). Keeping the
    // copies of programs that exit is not simulated.
    bool hasManagerRole() const override { return m_managerRoleAvailable; }
    ManagerClaim claimManagerRole() override;
    void releaseManagerRole() override { m_manager = false; }
    bool holdsManagerRole() const override { return m_manager; }
    // The manager role capability (on by default).
    void setManagerRoleAvailable(bool available) { m_managerRoleAvailable = available; }
    // Another program holds the manager role (or no longer does).
    void setManagerHeldByOtherProgram(bool held);

    // The text the program offers on the primary selection; nothing until it
    // offered some or after another program took the selection.
    const std::optional<QString> &primaryText() const { return m_primaryText; }
    // Another program takes the primary selection (a selection made with the
    // mouse): the program's offer there ends.
    void takePrimaryByOtherProgram() { m_primaryText.reset(); }
    // The primary selection capability (on by default).
    void setPrimarySelectionAvailable(bool available) { m_primaryAvailable = available; }

    // A copy made in another program, whose window `owner` (may be 0) now
    // owns the clipboard. Empty content empties the clipboard.
    void setFromOtherProgram(const SimClipboardContent &content, WindowHandle owner = 0);
    const SimClipboardContent &content() const { return m_content; }
    WindowHandle owner() const { return m_owner; }
    WindowHandle ownerWindow() override { return m_owner; }
    // How many times the program wrote the clipboard.
    int writeCount() const { return m_writeCount; }
    // Requests the current owner has answered (the list of formats counts
    // as one).
    int requestsAnswered() const { return m_requestsAnswered; }
    // When on, write() fails and changes nothing.
    void setWriteRefused(bool refused) { m_writeRefused = refused; }
    // Simulated time the last offeredFormats or snapshot call waited.
    std::chrono::milliseconds lastWait() const { return m_lastWait; }

    // Capabilities (both on by default).
    void setFormatListenerAvailable(bool available) { m_listenerAvailable = available; }
    void setViewerChainAvailable(bool available) { m_viewerChainAvailable = available; }
    bool isFormatListenerRegistered() const { return m_listening; }
    // Posts a message to the application window with no change behind it,
    // such as a repeated ClipboardUpdate.
    void postToApplication(const ClipboardMessage &message);
    // Every message the application window received, in order.
    const QList<ClipboardMessage> &applicationMessages() const { return m_applicationMessages; }

    // The viewer chain. addViewer creates a hidden window of another program
    // that joins the chain at its head (and is sent a DrawClipboard, posted);
    // removeViewer makes it leave properly; vanishViewer destroys it without
    // telling the chain (a crashed viewer): the chain breaks there.
    WindowHandle addViewer(bool passesOn = true);
    void removeViewer(WindowHandle viewer);
    void vanishViewer(WindowHandle viewer);
    void setViewerPassesOn(WindowHandle viewer, bool passesOn);
    // Messages a test viewer received, in order (also after it left).
    QList<ClipboardMessage> viewerMessages(WindowHandle viewer) const;
    WindowHandle viewerNext(WindowHandle viewer) const;
    void clearViewerMessages();
    // The first window of the chain, as the system knows it; 0 when empty.
    WindowHandle firstViewer() const { return m_firstViewer; }
    // Messages the program sent to other windows, in order.
    const QList<SimSentMessage> &sentMessages() const { return m_sent; }
    bool chainLoopDetected() const { return m_loopDetected; }

private:
    struct Viewer {
        WindowHandle next = 0;
        bool passesOn = true;
        bool inChain = true;
        QList<ClipboardMessage> received;
    };

    // `own`: the change is the program's own write.
    void changed(bool own);
    void deliver(WindowHandle to, const ClipboardMessage &message);
    // The system's side of ChangeClipboardChain.
    void leaveChain(WindowHandle leaving, WindowHandle next);
    // Spends simulated time on one request; false when the owner did not
    // answer before the deadline.
    bool request(std::chrono::milliseconds deadline);

    SimMessageQueue &m_queue;
    SimWindows &m_windows;
    MessageHandler m_handler;
    SimClipboardContent m_content;
    WindowHandle m_owner = 0;
    quint32 m_sequence = 1;
    int m_writeCount = 0;
    bool m_writeRefused = false;
    bool m_primaryAvailable = true;
    std::optional<QString> m_primaryText;
    bool m_managerRoleAvailable = true;
    bool m_managerHeldByOther = false;
    bool m_manager = false;
    bool m_listenerAvailable = true;
    bool m_viewerChainAvailable = true;
    bool m_listening = false;
    QList<ClipboardMessage> m_applicationMessages;
    QHash<WindowHandle, Viewer> m_viewers;
    WindowHandle m_firstViewer = 0;
    QList<SimSentMessage> m_sent;
    int m_sendDepth = 0;
    bool m_loopDetected = false;
    std::chrono::milliseconds m_lastWait{0};
    // Requests the current owner has answered.
    int m_requestsAnswered = 0;
    ChangeReader m_changeReader;
    // ClipboardUpdates of changes, posted and not yet delivered.
    std::deque<ClipboardMessage> m_waitingUpdates;
    std::shared_ptr<const ClipboardChange> m_delivering;
    bool m_ownWritesAtOnce = false;
};

} // namespace vb
