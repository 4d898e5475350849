#pragma once

#include "capture/CaptureQueue.h"
#include "capture/CapturedClipWriter.h"
#include "capture/ClipComposer.h"
#include "capture/ClipToStore.h"

#include <chrono>
#include <functional>

namespace vb {

class CaptureHost;
class Clipboard;
class ClipStore;
class EditCache;
class ImageCache;
class RuleEngine;
class SoundPlayer;
class SourceProbe;
class WindowSystem;
struct CaptureFlags;
struct HeldSettings;

// What the application core lends the capture (the host is the main window).
// Everything must outlive the engine.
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
// of a change that the clipboard backend does on its own thread.
//
// The engine joins three parts: the CaptureQueue takes each change at its
// notification (gate, source window, snapshot) and keeps it until its turn;
// the ClipComposer turns a taken change into the clip to store, or a
// refusal; the CapturedClipWriter writes the clips. Changes are handled in
// order, each exactly as if it were alone. Clips of consecutive waiting
// changes are written in one transaction where nothing asks for the user or
// the append mode in between; each is still all-or-nothing, and a failing
// one costs only itself. Then each change is finished in order: its clip's
// comments prompt and list step, the capture sound.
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
    static constexpr std::chrono::milliseconds kReadDeadline = CaptureQueue::kReadDeadline;
    // How long storing a batch of copies waits for the database's lock
    // before the copies are refused.
    static constexpr int kStoreLockPatienceMs = 5000;
    using QueueLimits = CaptureQueue::Limits;
    // The clip storing is given.
    using ClipToStore = vb::ClipToStore;

    // Registers the capture's change reader with the clipboard.
    explicit CaptureEngine(const CaptureServices &services);
    // Unregisters it; changes still waiting are dropped.
    ~CaptureEngine() = default;
    CaptureEngine(const CaptureEngine &) = delete;
    CaptureEngine &operator=(const CaptureEngine &) = delete;

    void setQueueLimits(const QueueLimits &limits) { m_queue.setLimits(limits); }
    // Tells the change reader (which runs on the clipboard backend's thread,
    // at each change) the capture switch and the file-list setting as they
    // are now: a copy made after capture is turned off is not read at all.
    // Called whenever either changes, and at every change.
    void refreshPolicy() { m_queue.refreshPolicy(); }

    // The probe whose timer is off while changes are handled.
    void setSourceProbe(SourceProbe *probe) { m_queue.setSourceProbe(probe); }
    // Passes the current change on down the viewer chain (the monitor's
    // forwardChange). Called once the clipboard has been read, or at once
    // when the gate refuses the change; the monitor sends at most one per
    // notification.
    void setForwarder(std::function<void()> forward) { m_queue.setForwarder(std::move(forward)); }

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
    qint64 storeClip(const ClipToStore &clip) { return m_writer.store(clip); }

    // While other work holds the database for itself (compacting it),
    // copies are taken as ever and wait in memory, within the queue's
    // limits; resumeStoring() stores them, in order. Once more wait than the
    // limits allow, the oldest are dropped and the host's store failure
    // notice says so (it ends when the first waiting copy is stored).
    void holdStoring();
    void resumeStoring();
    bool isStoringHeld() const { return m_queue.isHeld(); }

    // Notifications that reached the engine since it was made.
    int copyCount() const { return m_copyCount; }
    // Taken changes waiting to be handled, and how many were dropped.
    int waitingCount() const { return m_queue.waitingCount(); }
    int droppedCount() const { return m_queue.droppedCount(); }

private:
    struct Finishing;

    // Handles waiting changes from the front of the queue: one batch of
    // plain inserts in one transaction, or one change that needs to be
    // alone (append mode).
    void handleBatch();
    // The end steps of one handled change.
    void finish(Finishing &finishing);
    // Where a taken change came from, as the conversion needs it; the
    // desktop is asked now, at its handling.
    ClipComposer::Source sourceOf(const CaptureQueue::Change &change) const;

    CaptureServices m_services;
    ClipComposer m_composer;
    CapturedClipWriter m_writer;
    int m_copyCount = 0;
    // The last copy handled could not be stored: the host has been told.
    bool m_storeFailing = false;
    // The queue's drop count when storing was held.
    int m_droppedBeforeHold = 0;
    // Last, so that it goes first: no change reaches the parts above once
    // they are gone.
    CaptureQueue m_queue;
};

} // namespace vb
