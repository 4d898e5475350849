#pragma once

#include "capture/CaptureKind.h"
#include "capture/RuleOutcome.h"
#include "platform/ClipboardSnapshot.h"
#include "platform/PlatformTypes.h"
#include "store/ClipType.h"

#include <QString>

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

// Turns one clipboard change into at most one stored clip, synchronously,
// on the UI thread: the gate, the source window and page address, one
// bounded snapshot of the clipboard, the first supported format in priority
// order (rich text, text, bitmap, metafile, file list), the duplicate check,
// the size limits, the rules and their replacements, storing, the capture
// sound and the rule's paste. The only writer of clips.
//
// Whatever happens inside a notification (a refusal, a duplicate, a
// database or pattern failure), it ends the same way: failures are shown
// through the host, the rule's paste runs, the change is forwarded down the
// viewer chain exactly once, the source timer is switched back on, and the
// one-shot flags are lowered.
//
// A copy marked secret by its owner is never stored, and nothing but the
// mark is read from it.
class CaptureEngine {
public:
    // Longest the engine waits for the clipboard's owner per notification;
    // an owner that does not answer in time yields no clip (or the part that
    // came in time), never a frozen program.
    static constexpr std::chrono::milliseconds kReadDeadline{1500};

    // The clip storing is given, built by a capture or by another command
    // that filled the scratch holders (the welcome clip, merge to clip).
    struct ClipToStore {
        QString name;
        // Payload size in bytes, decimal.
        QString sizeText;
        QString window;
        ClipType type = ClipType::Text;
        QString url;
        qint64 catId = 0;
        // The HTML part of the copy; becomes the clip's Notes.
        QString notes;
        // A rule asks for comments (then `notes` is not used).
        bool prompt = false;
    };

    explicit CaptureEngine(const CaptureServices &services);
    CaptureEngine(const CaptureEngine &) = delete;
    CaptureEngine &operator=(const CaptureEngine &) = delete;

    // The probe whose timer is off while a notification is handled.
    void setSourceProbe(SourceProbe *probe) { m_probe = probe; }
    // Passes the current change on down the viewer chain (the monitor's
    // forwardChange). Called once the clipboard has been read, or at the end
    // when it never was; the monitor sends at most one per notification.
    void setForwarder(std::function<void()> forward) { m_forward = std::move(forward); }

    // One clipboard change. Never throws.
    void onClipboardChange();

    // Writes the clip from the scratch holders: a new record and its payload
    // in one transaction (with Notes), or, with append mode on and a "Text"
    // clip, the text appended to the newest clip of the category (a category
    // without clips gets the copy as its first clip). Then Notes or the
    // comments prompt, then the host's list step. Returns the id of the clip
    // written to. Throws StoreError; a failure leaves the database as it was
    // for that step (no record without its payload).
    qint64 storeClip(const ClipToStore &clip);

    // Notifications that reached the engine since it was made.
    int copyCount() const { return m_copyCount; }

private:
    struct Context;

    // The body of a notification; throws on failures the end steps report.
    void capture(Context &context);
    bool passesGate(WindowHandle foreground) const;
    void readSourceAddress(Context &context, WindowHandle foreground,
                           const ClipboardSnapshot &snapshot) const;
    // Fills the scratch holders and the context from the first supported
    // format; false when nothing is to be captured.
    bool takeRichText(Context &context, const ClipboardSnapshot &snapshot);
    bool takeText(Context &context, const ClipboardSnapshot &snapshot);
    bool takeBitmap(Context &context, const QImage &image);
    bool takeMetafile(Context &context, const QByteArray &emf);
    bool takeFiles(Context &context, const QStringList &files);
    // The duplicate check; true (and the holder restored) for a repeat.
    bool isDuplicate(const QString &previousText);
    void applyNameAddress(Context &context) const;
    bool withinLimits(const Context &context) const;
    void forwardOnce(Context &context);

    CaptureServices m_services;
    SourceProbe *m_probe = nullptr;
    std::function<void()> m_forward;
    int m_copyCount = 0;
};

} // namespace vb
