#pragma once

#include "capture/CapturedClipWriter.h"
#include "capture/ClipComposer.h"
#include "capture/ClipToStore.h"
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
class ClipStore;
class EditCache;
class ImageCache;
class RuleEngine;
class SoundPlayer;
class SourceProbe;
class WindowSystem;
struct CaptureFlags;
struct HeldSettings;

// What the main window lends the capture. Everything must outlive the engine.
struct CaptureServices {
    Clipboard &clipboard;
    WindowSystem &windows;
    SoundPlayer &sound;
    ClipStore &store;
    RuleEngine &rules;
    // Scratch holders: the capture fills them, storing serialises them.
    EditCache &editCache;
    ImageCache &imageCache;
    // The capture settings as last loaded (IgnoreText, TextSize, ...).
    const HeldSettings &settings;
    CaptureFlags &flags;
    CaptureHost &host;
};

// Turns clipboard changes into stored clips, at most one per change: the
// gate, the source window and page address, one bounded snapshot of the
// clipboard, the first supported format in priority order (rich text, text,
// bitmap, metafile, file list), the duplicate check, the size limits, the
// rules and their replacements, storing, the capture sound and the rule's
// paste. The only writer of clips. All on the UI thread, except the reading
// of a change that the backend does on its own thread (changeReader()).
//
// A change is taken when it is notified, before anything slow: the gate
// (capture switch, skip flag, a copy the program made itself) decides then,
// the one-shot flags are lowered then, the source window and title are those
// of that moment, and the content is the snapshot the backend read at the
// change or, where it reads none, the clipboard as it is at the
// notification. The rest runs from a queue of such taken changes, in order,
// one at a time, each exactly as if it were alone; notifications that arrive
// meanwhile (while a clip is committed, a sound plays, a dialog is open) join
// the queue instead of running nested. Clips of consecutive waiting changes are written in one
// transaction where nothing asks for the user or the append mode in between;
// each is still all-or-nothing, and a failing one costs only itself. The
// queue is handled one such batch at a time, the event loop running in
// between, so that copies that keep coming faster than a batch commits (a
// script, a clipboard sync tool) never hold the window.
//
// Whatever happens to a change (a refusal, a duplicate, a database or
// pattern failure), it ends the same way: failures are shown through the
// host, the rule's paste runs, the change is forwarded down the viewer chain
// exactly once (when it is taken), the source timer is on again once the
// queue is empty, and the one-shot flags are down.
//
// A copy marked secret by its owner is never stored, and nothing but the
// mark is read from it.
class CaptureEngine {
public:
    // Longest the engine waits for the clipboard's owner per change; an
    // owner that does not answer in time yields no clip (or the part that
    // came in time), never a frozen program.
    static constexpr std::chrono::milliseconds kReadDeadline{1500};
    // How much may wait, and how much is written at once.
    struct QueueLimits {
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

    // The clip storing is given.
    using ClipToStore = vb::ClipToStore;

    // Registers the engine's change reader with the clipboard.
    explicit CaptureEngine(const CaptureServices &services);
    // Unregisters it; changes still waiting are dropped.
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine &) = delete;
    CaptureEngine &operator=(const CaptureEngine &) = delete;

    void setQueueLimits(const QueueLimits &limits) { m_limits = limits; }
    // Tells the change reader (which runs on the clipboard backend's thread,
    // at each change) the capture switch and the file-list setting as they
    // are now: a copy made after capture is turned off is not read at all.
    // Called whenever either changes, and at every change.
    void refreshPolicy();

    // The probe whose timer is off while changes are handled.
    void setSourceProbe(SourceProbe *probe) { m_probe = probe; }
    // Passes the current change on down the viewer chain (the monitor's
    // forwardChange). Called once the clipboard has been read, or at once
    // when the gate refuses the change; the monitor sends at most one per
    // notification.
    void setForwarder(std::function<void()> forward) { m_forward = std::move(forward); }

    // One clipboard change, being notified now (the change the clipboard is
    // delivering, if it took one). Takes it, then, unless changes are being
    // handled already (further up the stack, or batch by batch from the
    // event loop), handles the first batch of the queue and leaves the rest
    // to the event loop: one batch each time it gets its turn, until the
    // queue is empty. Never throws.
    void onClipboardChange();

    // Writes the clip from the scratch holders: a new record and its payload
    // in one transaction (with Notes), or, with append mode on and a "Text"
    // clip, the text appended to the newest clip of the category when that
    // is a "Text" or "RTF" clip (otherwise, and in a category without clips,
    // the copy becomes a clip of its own). Then Notes or the comments prompt,
    // then the host's list step. Returns the id of the clip written to.
    // Throws StoreError; a failure leaves the database as it was for that
    // step (no record without its payload).
    qint64 storeClip(const ClipToStore &clip);

    // Notifications that reached the engine since it was made.
    int copyCount() const { return m_copyCount; }
    // Taken changes waiting to be handled, and how many were dropped.
    int waitingCount() const { return int(m_waiting.size()); }
    int droppedCount() const { return m_dropped; }

    // What a capture reads of the clipboard: the offered formats, then only
    // what the first supported one needs (and the HTML block, for the page
    // address), within `deadline` in all. Safe on any thread.
    static ClipboardSnapshot readForCapture(ClipboardReader &reader,
                                            std::chrono::milliseconds deadline, bool readFileLists);

private:
    struct Finishing;
    struct Policy;
    // A change as it was taken at its notification.
    struct Waiting {
        quint32 sequence = 0;
        WindowHandle foreground = 0;
        QString title;
        bool webShowing = false;
        QString webAddress;
        ClipboardSnapshot snapshot;
        // With IgnoreText on, a text over TextSize is refused whatever
        // comes before it; only the duplicate check's text is kept of it
        // (cut one character past the limit, which keeps every comparison).
        std::optional<QString> textOverLimit;
        qsizetype bytes = 0;
    };

    bool take(Waiting &waiting);
    void enqueue(Waiting waiting);
    // Handles one batch, then schedules the next (m_continuation) while
    // changes wait.
    void drain();
    // Handles waiting changes from the front of the queue: one batch of
    // plain inserts in one transaction, or one change that needs to be
    // alone.
    void handleBatch();
    void finish(Finishing &finishing);

    // The gate: capture on, no skip flag, and the copy someone else's (or
    // one of the program's own that is still captured: a screen capture,
    // a copy in its web tab).
    bool passesGate(const ClipboardChange *change, WindowHandle foreground) const;
    // Whether the program made the copy: its clipboard owner is one of the
    // program's windows. `change` is the change as the backend took it, if
    // it did.
    bool isOwnCopy(const ClipboardChange *change, WindowHandle foreground) const;
    // Where a taken change came from, as the conversion needs it; the
    // desktop is asked now, at its handling.
    ClipComposer::Source sourceOf(const Waiting &waiting) const;

    CaptureServices m_services;
    ClipComposer m_composer;
    CapturedClipWriter m_writer;
    SourceProbe *m_probe = nullptr;
    std::function<void()> m_forward;
    std::shared_ptr<Policy> m_policy;
    QueueLimits m_limits;
    std::deque<Waiting> m_waiting;
    qsizetype m_waitingBytes = 0;
    // Changes are being handled further up the stack.
    bool m_draining = false;
    // Runs the next batch once the event loop has had its turn.
    QTimer m_continuation;
    int m_copyCount = 0;
    int m_dropped = 0;
    int m_droppedUnreported = 0;
};

} // namespace vb
