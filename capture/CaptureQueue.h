#pragma once

#include "platform/ClipboardSnapshot.h"
#include "platform/PlatformTypes.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vb {

class CaptureHost;
class Clipboard;
class ClipboardReader;
class SourceProbe;
class WindowSystem;
struct CaptureFlags;
struct HeldSettings;

// The intake of the capture: takes each clipboard change when it is
// notified and keeps it until it is handled, in order, batch by batch.
//
// Taking a change is all that happens at its notification, before anything
// slow: the gate (capture switch, skip flag, a copy the program made itself)
// decides then, the one-shot flags are lowered then, the source window and
// title are those of that moment, and the content is the snapshot the
// backend read at the change or, where it reads none, the clipboard as it is
// at the notification. The change is forwarded down the viewer chain exactly
// once, when it is taken (or refused by the gate).
//
// Handling is the owner's batch handler, which takes changes from the front
// (takeFirst()); notifications that arrive meanwhile (while a clip is
// committed, a sound plays, a dialog is open) join the queue instead of
// running nested. The queue is handled one batch at a time, the event loop
// running in between, so that copies that keep coming faster than a batch
// commits (a script, a clipboard sync tool) never hold the window. The
// source probe's timer is off from the first change handled until the queue
// is empty.
//
// All on the UI thread, except the reading of a change, which the backend
// does on its own thread at the change (the change reader registered here).
class CaptureQueue {
public:
    // Longest the queue waits for the clipboard's owner per change; an owner
    // that does not answer in time yields no clip (or the part that came in
    // time), never a frozen program.
    static constexpr std::chrono::milliseconds kReadDeadline{1500};

    // How much may wait, and how much is written at once.
    struct Limits {
        // Taken changes that may wait, and the memory their content may
        // take. Beyond either bound the oldest waiting change is dropped
        // (counted and logged) so that memory stays bounded however fast
        // copies come; with the size limits on, a copy over its limit keeps
        // nothing of its content while it waits.
        int maxWaiting = 500;
        qsizetype maxWaitingBytes = qsizetype(128) << 20;
        // Clips written in one transaction at most.
        int maxClipsPerCommit = 64;
    };

    // A change as it was taken at its notification.
    struct Change {
        WindowHandle foreground = 0;
        QString title;
        bool webShowing = false;
        QString webAddress;
        ClipboardSnapshot snapshot;
        // With IgnoreText on, a text over TextSize is refused whatever
        // comes before it; only the duplicate check's text is kept of it
        // (cut one character past the limit, which keeps every comparison),
        // and the snapshot keeps nothing but its offered formats.
        std::optional<QString> textOverLimit;
        // The memory the change holds, for the bound.
        qsizetype bytes = 0;
    };

    // Registers the change reader with the clipboard. `handleBatch` handles
    // changes from the front of the queue, at least one each time it is
    // called, and must not throw. Everything must outlive the queue.
    CaptureQueue(Clipboard &clipboard, WindowSystem &windows, CaptureHost &host,
                 const HeldSettings &settings, CaptureFlags &flags,
                 std::function<void()> handleBatch);
    // Unregisters the change reader; changes still waiting are dropped.
    ~CaptureQueue();
    CaptureQueue(const CaptureQueue &) = delete;
    CaptureQueue &operator=(const CaptureQueue &) = delete;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }
    // Tells the change reader (which runs on the clipboard backend's thread,
    // at each change) the capture switch and the file-list setting as they
    // are now: a copy made after capture is turned off is not read at all.
    // Called whenever either changes, and at every change.
    void refreshPolicy();
    // The probe whose timer is off while changes are handled.
    void setSourceProbe(SourceProbe *probe) { m_probe = probe; }
    // Passes the current change on down the viewer chain.
    void setForwarder(std::function<void()> forward) { m_forward = std::move(forward); }

    // Takes the change being notified now (the change the clipboard is
    // delivering, if it took one). Then, unless changes are being handled
    // already (further up the stack, or batch by batch from the event loop),
    // handles the first batch and leaves the rest to the event loop: one
    // batch each time it gets its turn, until the queue is empty. Never
    // throws.
    void takeChange();

    // While held, changes are taken as ever and wait (within the limits) but
    // none is handled: the database is held by work that must not be written
    // under (compacting it). Releasing handles what waits, in order. Holds
    // do not nest.
    void hold() { m_held = true; }
    void release();
    bool isHeld() const { return m_held; }

    bool isEmpty() const { return m_waiting.empty(); }
    // Removes the oldest waiting change and returns it; the queue must not
    // be empty.
    Change takeFirst();
    // Taken changes waiting to be handled, and how many were dropped.
    int waitingCount() const { return int(m_waiting.size()); }
    int droppedCount() const { return m_dropped; }

    // What a capture reads of the clipboard: the offered formats, then only
    // what the first supported one needs (and the HTML block, for the page
    // address), within `deadline` in all. Safe on any thread.
    static ClipboardSnapshot readForCapture(ClipboardReader &reader,
                                            std::chrono::milliseconds deadline, bool readFileLists);

private:
    struct Policy;

    // Samples the change; false when the gate refuses it.
    bool take(Change &taken);
    // Appends a taken change, dropping the oldest beyond the limits.
    void add(Change change);
    // Handles one batch, then schedules the next (m_continuation) while
    // changes wait.
    void drain();
    // The gate: capture on, no skip flag, and the copy someone else's (or
    // one of the program's own that is still captured: a screen capture,
    // a copy in its web tab).
    bool passesGate(const ClipboardChange *change, WindowHandle foreground) const;
    // Whether the program made the copy: its clipboard owner is one of the
    // program's windows. `change` is the change as the backend took it, if
    // it did.
    bool isOwnCopy(const ClipboardChange *change, WindowHandle foreground) const;

    Clipboard &m_clipboard;
    WindowSystem &m_windows;
    CaptureHost &m_host;
    const HeldSettings &m_settings;
    CaptureFlags &m_flags;
    std::function<void()> m_handleBatch;
    SourceProbe *m_probe = nullptr;
    std::function<void()> m_forward;
    std::shared_ptr<Policy> m_policy;
    Limits m_limits;
    std::deque<Change> m_waiting;
    qsizetype m_waitingBytes = 0;
    // Changes are being handled further up the stack.
    bool m_draining = false;
    bool m_held = false;
    // Runs the next batch once the event loop has had its turn.
    QTimer m_continuation;
    int m_dropped = 0;
    int m_droppedUnreported = 0;
};

} // namespace vb
