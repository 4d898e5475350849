#pragma once

#include "platform/ClipboardSnapshot.h"
#include "platform/PlatformTypes.h"

#include <chrono>
#include <functional>
#include <memory>

namespace vb {

class WindowSystem;

// A clipboard notification as the program's application window receives it.
struct ClipboardMessage {
    enum Type {
        ClipboardUpdate, // format listener: the clipboard changed
        DrawClipboard,   // viewer chain: the clipboard changed (pass it on)
        ChangeCbChain,   // viewer chain: `removed` leaves, `next` follows it
    };
    Type type = ClipboardUpdate;
    WindowHandle removed = 0;
    WindowHandle next = 0;
    // ClipboardUpdate and DrawClipboard of a change: the sequence number the
    // change was given (0 when the backend does not say; then the current
    // sequenceNumber() stands for it).
    quint32 sequence = 0;
    // The change as the backend took it when it happened (see
    // Clipboard::setChangeReader); null when it took nothing.
    std::shared_ptr<const ClipboardChange> change{};
};

// The outcome of asking for the clipboard manager role.
enum class ManagerClaim {
    Claimed,       // the program holds the role now (or held it already)
    HeldByAnother, // another program is the desktop's clipboard manager
    Failed,        // the role could not be had (no such role, or no server)
};

// Reading the clipboard's content as it is now.
class ClipboardReader {
public:
    ClipboardReader() = default;
    virtual ~ClipboardReader() = default;
    ClipboardReader(const ClipboardReader &) = delete;
    ClipboardReader &operator=(const ClipboardReader &) = delete;

    // The formats the clipboard offers now (asks the owner; bounded like a
    // snapshot).
    virtual ClipboardFormats offeredFormats(std::chrono::milliseconds deadline) = 0;
    // Reads the offered formats and the values of the wanted ones that are
    // offered. Never waits longer than `deadline` in all: an owner that does
    // not answer in time leaves the snapshot incomplete. A clipboard marked
    // secret yields only `offered` and `secret`.
    virtual ClipboardSnapshot snapshot(const ClipboardFormats &wanted,
                                       std::chrono::milliseconds deadline) = 0;
    // The window that owns the clipboard now; for a change reader, the one
    // whose taking it made the change. 0 when none does, or the backend
    // cannot tell.
    virtual WindowHandle ownerWindow() { return 0; }
};

// The desktop's clipboard. Two ways of hearing changes exist: the format
// listener (every backend that can) and the older viewer chain (only where
// hasViewerChain() is true). All calls are made on the UI thread, and
// messages are delivered there, from the event loop; only a change reader
// runs elsewhere (see setChangeReader).
class Clipboard : public ClipboardReader {
public:
    using MessageHandler = std::function<void(const ClipboardMessage &)>;
    // Takes one change the moment it is notified: reads what is needed
    // through `reader` (the clipboard as it is at that moment) and samples
    // the source through `windows`. Runs on whatever thread the backend
    // notices changes on, so it must touch nothing else that is not
    // thread-safe; `windows` is a window system usable on that thread.
    using ChangeReader =
        std::function<ClipboardChange(ClipboardReader &reader, WindowSystem &windows)>;

    // The program's application window, to which messages are addressed.
    virtual WindowHandle applicationWindow() const = 0;
    // Where messages go. Replaces any earlier handler; an empty one drops them.
    virtual void setMessageHandler(MessageHandler handler) = 0;

    // Registers the format listener: from now on every change of the
    // clipboard's owner or content arrives as one ClipboardUpdate. False when
    // the backend has none (then the viewer chain is to be used).
    virtual bool addFormatListener() = 0;
    virtual void removeFormatListener() = 0;

    // Capability: the backend has a viewer chain.
    virtual bool hasViewerChain() const = 0;
    // Joins the viewer chain; returns the next viewer (0: the program is the
    // last). The system may send a DrawClipboard right away.
    virtual WindowHandle setClipboardViewer() = 0;
    // Leaves the chain, telling the chain that `next` follows the program.
    virtual void changeClipboardChain(WindowHandle next) = 0;
    // Sends a DrawClipboard (both parameters 0) to another viewer, synchronously.
    virtual void sendDrawClipboard(WindowHandle to) = 0;
    // Sends a ChangeCbChain on to another viewer, synchronously.
    virtual void sendChangeCbChain(WindowHandle to, WindowHandle removed, WindowHandle next) = 0;

    // A counter that changes with every clipboard change.
    virtual quint32 sequenceNumber() const = 0;

    // Reading changes as they happen. A copy's owner may leave (and its
    // content with it) as soon as the next copy is made, long before a busy
    // program gets to its notification; a backend that can runs `reader` on
    // every change another program makes, at once, and hands the result with
    // the change's messages (ClipboardMessage::change). The program's own
    // writes are not read this way: they are notified inside write(). An
    // empty reader turns this off. False when the backend cannot do it; its
    // messages then carry no change and handlers read the clipboard
    // themselves.
    virtual bool setChangeReader(ChangeReader reader) {
        (void)reader;
        return false;
    }
    // While a message is being delivered, the change it carries (for
    // handlers that are not handed the message); null otherwise.
    virtual std::shared_ptr<const ClipboardChange> changeBeingDelivered() const { return {}; }
    // Delivers at once, in order, the messages of changes that have been
    // taken already and wait for the event loop; returns how many. A handler
    // that is busy with earlier changes calls it to take in what arrived
    // meanwhile. Messages of changes not taken yet are not waited for.
    virtual int deliverWaitingChanges() { return 0; }
    // Takes the clipboard and offers every filled field of content at once.
    // The change this makes is notified like any other, so callers that must
    // not capture their own write raise their skip flag first. False when the
    // clipboard could not be taken.
    virtual bool write(const ClipboardContent &content) = 0;

    // Capability: the desktop has a clipboard manager role. Its holder is
    // asked to keep a copy when the program that made it exits, so the copy
    // can still be pasted afterwards.
    virtual bool hasManagerRole() const = 0;
    // Takes the role unless another program holds it already (a running
    // manager is never pushed aside). Taking over a copy is no change of the
    // clipboard's content and is not notified.
    virtual ManagerClaim claimManagerRole() = 0;
    // Gives the role up, so that another manager can take it; copies kept
    // until now stay offered while the program runs. Does nothing when the
    // program does not hold it.
    virtual void releaseManagerRole() = 0;
    // Whether the program holds the role now (another manager may have
    // taken it since the claim).
    virtual bool holdsManagerRole() const = 0;

    // Capability: the desktop has a primary selection beside the clipboard
    // (X11's PRIMARY, which some terminals paste with Shift+Insert).
    virtual bool hasPrimarySelection() const = 0;
    // Takes the primary selection and offers `text` on it as plain text until
    // another program takes it. Changes nothing on the clipboard and is not
    // notified. False when the selection could not be taken or the backend
    // has none.
    virtual bool setPrimaryText(const QString &text) = 0;
};

} // namespace vb
