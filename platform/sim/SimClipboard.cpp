/*
 * Simulates the system clipboard for tests. It holds the clipboard's content, a sequence number, a
 * format listener flag and a viewer chain whose test viewers live in m_viewers. Each change, from
 * write or setFromOtherProgram, goes through changed, which raises the sequence and either
 * delivers ClipboardUpdate and DrawClipboard at once or posts them to the shared SimMessageQueue.
 * Every message, posted or sent, ends in deliver, which hands it to the handler for the
 * application window or to a test viewer that forwards it along its next link, with m_sendDepth
 * bounding the recursion. Reads go through request, which charges the owner's answerDelay against
 * a deadline in m_lastWait.
 */
#include "platform/sim/SimClipboard.h"

#include "platform/sim/SimMessageQueue.h"
#include "platform/sim/SimWindows.h"

#include <utility>

namespace vb {

namespace {

// Deeper than any real chain; a chain that gets here loops.
constexpr int kMaxSendDepth = 64;

} // namespace

// Lists the present fields in a fixed order, then adds refused formats not already listed, so a
// refused format with no data is still offered; e.g. text set and refused = {Bitmap} gives
// UnicodeText, Bitmap.
ClipboardFormats SimClipboardContent::offered() const {
    ClipboardFormats formats;
    if (text)
        formats.append(ClipboardFormat::UnicodeText);
    if (richText)
        formats.append(ClipboardFormat::RichText);
    if (html)
        formats.append(ClipboardFormat::Html);
    if (bitmap)
        formats.append(ClipboardFormat::Bitmap);
    if (metafile)
        formats.append(ClipboardFormat::Metafile);
    if (files)
        formats.append(ClipboardFormat::FileList);
    for (const ClipboardFormat format : refused) {
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

// Secret, refused, answeredRequests and answerDelay keep their defaults, so the program's own
// content is answered every time with no delay.
SimClipboardContent SimClipboardContent::from(const ClipboardContent &content) {
    SimClipboardContent result;
    result.text = content.text;
    result.richText = content.richText;
    result.bitmap = content.bitmap;
    result.metafile = content.metafile;
    result.files = content.files;
    return result;
}

SimClipboard::SimClipboard(SimMessageQueue &queue, SimWindows &windows)
    : m_queue(queue)
    , m_windows(windows) {}

WindowHandle SimClipboard::applicationWindow() const {
    return m_windows.applicationWindow();
}

// Registration succeeds only while the listener capability is on; with it off, this also clears an
// earlier registration.
bool SimClipboard::addFormatListener() {
    m_listening = m_listenerAvailable;
    return m_listening;
}

// The capability is checked first, so with both conditions true the result is Failed.
ManagerClaim SimClipboard::claimManagerRole() {
    if (!m_managerRoleAvailable)
        return ManagerClaim::Failed;
    if (m_managerHeldByOther)
        return ManagerClaim::HeldByAnother;
    m_manager = true;
    return ManagerClaim::Claimed;
}

// Setting held back to false does not restore m_manager; the program has to claim the role again.
void SimClipboard::setManagerHeldByOtherProgram(bool held) {
    m_managerHeldByOther = held;
    // Taking the role from the program ends its hold, as on X11.
    if (held)
        m_manager = false;
}

// Puts the application window at the head and returns the old head, which the program must keep as
// its next; 0 both for an empty chain and with the capability off. The joining DrawClipboard is
// posted, so it arrives only when the queue is pumped.
WindowHandle SimClipboard::setClipboardViewer() {
    if (!m_viewerChainAvailable)
        return 0;
    const WindowHandle self = applicationWindow();
    const WindowHandle next = m_firstViewer;
    m_firstViewer = self;
    m_queue.post([this, self] { deliver(self, {ClipboardMessage::DrawClipboard, 0, 0}); });
    return next;
}

void SimClipboard::changeClipboardChain(WindowHandle next) {
    leaveChain(applicationWindow(), next);
}

// Only the head is unlinked here; a viewer further down is unlinked when the ChangeCbChain sent to
// the head reaches the viewer whose next is leaving, which then takes next. Nothing is sent when
// the chain ends up empty.
void SimClipboard::leaveChain(WindowHandle leaving, WindowHandle next) {
    if (m_firstViewer == 0)
        return;
    if (m_firstViewer == leaving)
        m_firstViewer = next;
    if (m_firstViewer != 0)
        deliver(m_firstViewer, {ClipboardMessage::ChangeCbChain, leaving, next});
}

// Logged in m_sent before delivery, so the log keeps the program's sends in order even when
// delivery recurses back into the application.
void SimClipboard::sendDrawClipboard(WindowHandle to) {
    const ClipboardMessage message{ClipboardMessage::DrawClipboard, 0, 0};
    m_sent.append({to, message});
    deliver(to, message);
}

void SimClipboard::sendChangeCbChain(WindowHandle to, WindowHandle removed, WindowHandle next) {
    const ClipboardMessage message{ClipboardMessage::ChangeCbChain, removed, next};
    m_sent.append({to, message});
    deliver(to, message);
}

// Handle 0 marks the end of the chain and is ignored. Each nested call raises m_sendDepth; at
// kMaxSendDepth the message is dropped and the loop flag is set. For example, two viewers that
// name each other as next pass a DrawClipboard back and forth until the depth reaches 64.
void SimClipboard::deliver(WindowHandle to, const ClipboardMessage &message) {
    if (to == 0)
        return;
    if (m_sendDepth >= kMaxSendDepth) {
        m_loopDetected = true;
        return;
    }
    ++m_sendDepth;
    if (to == applicationWindow()) {
        m_applicationMessages.append(message);
        // Handlers may pump and so deliver further messages inside this one.
        const std::shared_ptr<const ClipboardChange> outer =
            std::exchange(m_delivering, message.change);
        if (m_handler)
            m_handler(message);
        // Restoring the outer value instead of clearing it keeps changeBeingDelivered right for
        // the outer handler once a nested delivery returns.
        m_delivering = outer;
    } else if (const auto it = m_viewers.find(to); it != m_viewers.end() && m_windows.exists(to)) {
        // A viewer that left still gets what is sent to it, but no longer
        // takes part: what reaches it is lost to the chain.
        it->received.append(message);
        const WindowHandle next = it->next;
        // A ChangeCbChain that names this viewer's next as removed is absorbed: the viewer relinks
        // to message.next and does not forward it. Other messages move on only while the viewer is
        // in the chain and passes on.
        if (it->inChain && message.type == ClipboardMessage::ChangeCbChain &&
            message.removed == next) {
            it->next = message.next;
        } else if (it->inChain && it->passesOn) {
            deliver(next, message);
        }
    }
    --m_sendDepth;
}

void SimClipboard::postToApplication(const ClipboardMessage &message) {
    const WindowHandle self = applicationWindow();
    m_queue.post([this, self, message] { deliver(self, message); });
}

bool SimClipboard::setChangeReader(ChangeReader reader) {
    m_changeReader = std::move(reader);
    return true;
}

// Resets the answered count, because the answer limit applies to the new owner. The change reader
// runs now, and only for other programs' changes, so own writes carry a null change; both messages
// share the sequence number and the change pointer.
void SimClipboard::changed(bool own) {
    ++m_sequence;
    m_requestsAnswered = 0;
    std::shared_ptr<const ClipboardChange> change;
    if (m_changeReader && !own)
        change = std::make_shared<const ClipboardChange>(m_changeReader(*this, m_windows));
    const ClipboardMessage update{ClipboardMessage::ClipboardUpdate, 0, 0, m_sequence, change};
    const ClipboardMessage draw{ClipboardMessage::DrawClipboard, 0, 0, m_sequence, change};
    // Both go out before write returns and nothing is posted; the update goes only to a registered
    // listener.
    if (own && m_ownWritesAtOnce) {
        if (m_listening)
            deliver(applicationWindow(), update);
        deliver(m_firstViewer, draw);
        return;
    }
    if (m_listening) {
        // Waits for the pump, unless the program takes it in earlier
        // (deliverWaitingChanges); either way it is delivered once.
        m_waitingUpdates.push_back(update);
        const WindowHandle self = applicationWindow();
        // Each task takes the oldest waiting update, not a particular one, and does nothing if
        // deliverWaitingChanges already emptied the deque.
        m_queue.post([this, self] {
            if (m_waitingUpdates.empty())
                return;
            const ClipboardMessage message = m_waitingUpdates.front();
            m_waitingUpdates.pop_front();
            deliver(self, message);
        });
    }
    // The system sends to whichever window is first when the message is
    // handled, not when the change happened.
    m_queue.post([this, draw] { deliver(m_firstViewer, draw); });
}

// Delivers oldest first and returns the count, 0 when none waited.
int SimClipboard::deliverWaitingChanges() {
    int delivered = 0;
    while (!m_waitingUpdates.empty()) {
        const ClipboardMessage message = m_waitingUpdates.front();
        m_waitingUpdates.pop_front();
        deliver(applicationWindow(), message);
        ++delivered;
    }
    return delivered;
}

// An owner answers while its limit is -1 or not yet reached. An answer adds answerDelay to
// m_lastWait; a refusal, or an answer that would end past the deadline, waits out the deadline.
// Example: with a delay of 40 ms and a deadline of 100 ms, the first two requests end at 40 and
// 80. The third would end at 120, so it fails and m_lastWait becomes 100.
bool SimClipboard::request(std::chrono::milliseconds deadline) {
    const bool answers =
        m_content.answeredRequests < 0 || m_requestsAnswered < m_content.answeredRequests;
    if (!answers || m_lastWait + m_content.answerDelay > deadline) {
        m_lastWait = qMax(m_lastWait, deadline);
        return false;
    }
    m_lastWait += m_content.answerDelay;
    ++m_requestsAnswered;
    return true;
}

// An empty clipboard that is not secret spends no time; otherwise the list itself costs one
// request.
ClipboardFormats SimClipboard::offeredFormats(std::chrono::milliseconds deadline) {
    m_lastWait = std::chrono::milliseconds(0);
    if (m_content.offered().isEmpty() && !m_content.secret)
        return {};
    return request(deadline) ? m_content.offered() : ClipboardFormats();
}

// The sequence is taken before any request. Secret content returns only the offered list. Each
// wanted and offered format is then asked once, in the order of wanted, as its own request; the
// first failure stops the loop and marks the snapshot incomplete, keeping what was already read.
ClipboardSnapshot SimClipboard::snapshot(const ClipboardFormats &wanted,
                                         std::chrono::milliseconds deadline) {
    ClipboardSnapshot snapshot;
    snapshot.sequence = m_sequence;
    m_lastWait = std::chrono::milliseconds(0);
    if (m_content.offered().isEmpty() && !m_content.secret)
        return snapshot;
    if (!request(deadline)) {
        snapshot.complete = false;
        return snapshot;
    }
    snapshot.offered = m_content.offered();
    snapshot.secret = m_content.secret;
    if (snapshot.secret)
        return snapshot;

    ClipboardFormats asked;
    for (const ClipboardFormat format : wanted) {
        if (!snapshot.isOffered(format) || asked.contains(format))
            continue;
        asked.append(format);
        if (!request(deadline)) {
            snapshot.complete = false;
            break;
        }
        // The refusal comes after the request, so a refused format still uses up the answer count
        // and the delay.
        if (m_content.refused.contains(format))
            continue;
        switch (format) {
        case ClipboardFormat::UnicodeText:
            snapshot.text = m_content.text;
            break;
        case ClipboardFormat::RichText:
            snapshot.richText = m_content.richText;
            break;
        case ClipboardFormat::Html:
            snapshot.html = m_content.html;
            break;
        case ClipboardFormat::Bitmap:
            snapshot.bitmap = m_content.bitmap;
            break;
        case ClipboardFormat::Metafile:
            snapshot.metafile = m_content.metafile;
            break;
        case ClipboardFormat::FileList:
            snapshot.files = m_content.files;
            break;
        }
    }
    return snapshot;
}

// A refused write returns before anything changes, so the sequence and the write count stay as
// they were.
bool SimClipboard::write(const ClipboardContent &content) {
    if (m_writeRefused)
        return false;
    m_content = SimClipboardContent::from(content);
    m_owner = applicationWindow();
    ++m_writeCount;
    changed(true);
    return true;
}

bool SimClipboard::setPrimaryText(const QString &text) {
    if (!m_primaryAvailable || m_writeRefused)
        return false;
    m_primaryText = text;
    return true;
}

void SimClipboard::setFromOtherProgram(const SimClipboardContent &content, WindowHandle owner) {
    m_content = content;
    m_owner = owner;
    changed(false);
}

// The new window becomes the head and keeps the old head as its next; its joining DrawClipboard is
// posted.
WindowHandle SimClipboard::addViewer(bool passesOn) {
    const WindowHandle viewer = m_windows.createWindow({.title = QStringLiteral("Clipboard viewer"),
                                                        .className = QStringLiteral("SimViewer"),
                                                        .visible = false});
    m_viewers.insert(viewer, Viewer{m_firstViewer, passesOn, true, {}});
    m_firstViewer = viewer;
    m_queue.post([this, viewer] { deliver(viewer, {ClipboardMessage::DrawClipboard, 0, 0}); });
    return viewer;
}

// A second removal sends nothing. inChain is cleared before leaveChain, so if the ChangeCbChain
// comes round to this viewer, it neither relinks nor forwards it.
void SimClipboard::removeViewer(WindowHandle viewer) {
    const auto it = m_viewers.find(viewer);
    if (it == m_viewers.end() || !it->inChain)
        return;
    const WindowHandle next = it->next;
    it->inChain = false;
    leaveChain(viewer, next);
}

// No ChangeCbChain is sent; a viewer before it still names it as next, and deliver drops what
// reaches it because the window no longer exists.
void SimClipboard::vanishViewer(WindowHandle viewer) {
    const auto it = m_viewers.find(viewer);
    if (it == m_viewers.end())
        return;
    it->inChain = false;
    m_windows.destroyWindow(viewer);
    // The system forgets a first viewer that is destroyed; whoever came after
    // it is cut off until the chain is rebuilt.
    if (m_firstViewer == viewer)
        m_firstViewer = 0;
}

void SimClipboard::setViewerPassesOn(WindowHandle viewer, bool passesOn) {
    if (const auto it = m_viewers.find(viewer); it != m_viewers.end())
        it->passesOn = passesOn;
}

// For an unknown handle, value() gives a default Viewer: no messages and next 0.
QList<ClipboardMessage> SimClipboard::viewerMessages(WindowHandle viewer) const {
    return m_viewers.value(viewer).received;
}

WindowHandle SimClipboard::viewerNext(WindowHandle viewer) const {
    return m_viewers.value(viewer).next;
}

// Clears the message logs only; the chain links, the loop flag and any waiting updates stay.
void SimClipboard::clearViewerMessages() {
    for (Viewer &viewer : m_viewers)
        viewer.received.clear();
    m_applicationMessages.clear();
    m_sent.clear();
}

} // namespace vb
