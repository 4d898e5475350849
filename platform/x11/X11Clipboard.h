#pragma once

#include "platform/Clipboard.h"
#include "platform/x11/SnapshotReader.h"
#include "platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace vb {

class ClipboardManagerRole;
class ClipboardWatcher;
class SelectionOwner;
class SelectionTransfer;

// The CLIPBOARD selection of the X server, as the program's clipboard.
//
// The backend has a connection of its own, read from Qt's event loop, and a
// hidden window that is the application window: it owns the selection when
// the program writes and receives the answers when it reads. XFixes tells of
// every change of the selection's owner (a new owner, the owner's window
// destroyed, the owner's connection closed). Other programs' changes are
// heard by a ClipboardWatcher on a thread and connection of its own, which
// counts up the sequence number at once and, while the format listener is
// registered, runs the change reader on the change right away; each becomes
// one ClipboardUpdate carrying its number and what was read, delivered from
// the event loop in order (or earlier, through deliverWaitingChanges). The
// program's own write is counted and delivered inside write(). Should the
// watcher not start, changes are heard on the main connection instead and
// carry nothing read. There is no viewer chain.
//
// Reading is synchronous and bounded: snapshot() and offeredFormats() ask
// the owner one target at a time and wait for its answers, never longer
// than the deadline they are given in all. Events that arrive meanwhile
// (change notifications, requests for the program's own selection) are kept
// in order and handled afterwards from the event loop. While the program
// owns the selection itself, it answers from its own content without asking
// the server.
//
// Other programs' requests for what the program offers are answered by a
// SelectionOwner, and the clipboard manager role is a ClipboardManagerRole;
// both work on this object's connection and window, and its event pump
// hands them their events.
//
// Recommended deadline: RecommendedDeadline (1 s). Owners on the same
// machine answer a text target within milliseconds and a 2 MB picture in a
// few tens; a deadline above 2 s only prolongs the freeze that an owner that
// never answers causes.
class X11Clipboard final : public QObject, public Clipboard {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RecommendedDeadline{1000};

    struct Limits {
        // A transfer larger than this is refused (its target counts as
        // unreadable); this bounds the memory one copy can take.
        qsizetype maxTransferBytes = qsizetype(256) << 20;
        // Answers larger than this go out in INCR pieces of this size (less
        // when the server's request size limit is smaller).
        qsizetype incrChunkBytes = 256 * 1024;
        // An INCR answer whose requestor stops taking pieces for this long
        // is dropped.
        std::chrono::milliseconds incrStallTimeout{5000};
    };

    // Connects to `display` (nullptr: $DISPLAY). Check isValid().
    explicit X11Clipboard(const char *display = nullptr, QObject *parent = nullptr);
    X11Clipboard(const Limits &limits, const char *display, QObject *parent = nullptr);
    ~X11Clipboard() override;

    // False when the X server or its XFixes extension cannot be used; then
    // nothing is ever notified, reads give incomplete snapshots and writes
    // fail.
    bool isValid() const { return m_valid; }

    WindowHandle applicationWindow() const override { return m_window; }
    void setMessageHandler(MessageHandler handler) override;
    bool addFormatListener() override;
    void removeFormatListener() override;

    bool hasViewerChain() const override { return false; }
    WindowHandle setClipboardViewer() override { return 0; }
    void changeClipboardChain(WindowHandle) override {}
    void sendDrawClipboard(WindowHandle) override {}
    void sendChangeCbChain(WindowHandle, WindowHandle, WindowHandle) override {}

    quint32 sequenceNumber() const override { return m_sequence.load(); }
    // Registered with the watcher while the format listener is; false when
    // there is no watcher (then changes are read when asked).
    bool setChangeReader(ChangeReader reader) override;
    std::shared_ptr<const ClipboardChange> changeBeingDelivered() const override {
        return m_delivering;
    }
    int deliverWaitingChanges() override;
    ClipboardFormats offeredFormats(std::chrono::milliseconds deadline) override;
    ClipboardSnapshot snapshot(const ClipboardFormats &wanted,
                               std::chrono::milliseconds deadline) override;
    // The owner as the last owner-change notification received named it.
    WindowHandle ownerWindow() override { return m_currentOwner; }
    // Owns CLIPBOARD with the hidden window and answers TARGETS, TIMESTAMP,
    // MULTIPLE and the targets of the filled fields. The ClipboardUpdate of
    // this change is delivered before write() returns. Losing the selection
    // to another owner drops the content.
    bool write(const ClipboardContent &content) override;
    bool hasPrimarySelection() const override { return true; }
    // Owns PRIMARY with the hidden window and answers the text targets of
    // `text` (and TARGETS, TIMESTAMP, MULTIPLE) until another client takes
    // it. PRIMARY is not watched: this is no clipboard change.
    bool setPrimaryText(const QString &text) override;

    // The clipboard manager role is the CLIPBOARD_MANAGER selection. A
    // program that owns CLIPBOARD and exits asks its owner to take over its
    // data (SAVE_TARGETS): the data targets are read from it within
    // ClipboardManagerRole::HandoverDeadline and offered by the program from
    // then on, so the copy outlives its owner. Secret copies are not taken
    // over. A claim is announced with a MANAGER message on the root window;
    // a release gives the selection up as of the claim's time, so it never
    // clears the ownership of a manager that took the role since.
    bool hasManagerRole() const override { return true; }
    ManagerClaim claimManagerRole() override;
    void releaseManagerRole() override;
    bool holdsManagerRole() const override;

private:
    using Event = XcbReply<xcb_generic_event_t>;
    using Clock = std::chrono::steady_clock;

    void initialise();
    // The event pump: everything the connection has ready is queued, then
    // the queue is handled in arrival order.
    void processEvents();
    void pullEvents();
    void queueEvent(Event event);
    void dispatchPending();
    void dispatch(const xcb_generic_event_t *event);
    void scheduleDispatch();
    void deliverChange(quint32 sequence, std::shared_ptr<const ClipboardChange> change);
    bool isXfixesNotify(const xcb_generic_event_t *event) const;

    // The program owns CLIPBOARD and offers something on it: reads are
    // answered from that offer.
    bool ownsClipboard() const;
    // The server's time now, from a zero-length append to a property of the
    // window; nothing when it did not come by `deadline`.
    std::optional<xcb_timestamp_t> serverTime(Clock::time_point deadline);
    // Makes the program's window the owner of `selection` as of the server's
    // time now; that time, or nothing when ownership could not be had.
    std::optional<xcb_timestamp_t> takeSelection(xcb_atom_t selection);
    // An XFixes notification of the manager role's own takeover of
    // CLIPBOARD, which is no change of the content and is not passed on.
    bool isSilentTakeover(const xcb_generic_event_t *event) const;

    Limits m_limits;
    QByteArray m_display;
    XcbConnection m_connection;
    bool m_valid = false;
    xcb_window_t m_window = XCB_NONE;
    uint8_t m_xfixesEventBase = 0;

    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_timeProperty = XCB_NONE;
    // Reads other owners' selections with the hidden window as requestor;
    // what arrives meanwhile is queued.
    std::unique_ptr<SelectionTransfer> m_transfer;
    // What the program offers on CLIPBOARD (its own write or a copy taken
    // over) and on PRIMARY (text for terminals that paste it).
    std::unique_ptr<SelectionOwner> m_selectionOwner;
    std::unique_ptr<ClipboardManagerRole> m_managerRole;

    QSocketNotifier *m_notifier = nullptr;
    std::deque<Event> m_pending;
    bool m_dispatchScheduled = false;

    MessageHandler m_handler;
    bool m_listening = false;
    ChangeReader m_changeReader;
    std::unique_ptr<ClipboardWatcher> m_watcher;
    std::shared_ptr<const ClipboardChange> m_delivering;
    // Counted by the watcher for other programs' changes and by write() for
    // the program's own (here alone when there is no watcher).
    std::atomic<quint32> m_sequence{0};
    xcb_window_t m_currentOwner = XCB_NONE;
};

} // namespace vb
