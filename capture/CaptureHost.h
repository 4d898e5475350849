#pragma once

#include "store/ClipType.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vb {

// A clip that storing has just written, as the clip list needs it.
struct StoredClip {
    qint64 clipId = 0;
    qint64 catId = 0;
    // True for a new row; false when the text was appended to clip `clipId`
    // (no row is added then, but the top row is selected and shown).
    bool inserted = true;
    // As stored: untrimmed (the list trims it for display).
    QString name;
    QString sizeText;
    QDateTime moment;
    // CLIPDATA.Date as stored; the list falls back to it when the moment
    // cannot be formatted.
    QString dateText;
    QString window;
    ClipType type = ClipType::Text;
    QString url;
};

// What the capture needs of the main window. Every call is made on the UI
// thread while the capture handles its queue of changes (from inside a
// clipboard notification) or a storeClip call, and may run a nested event
// loop (the comments dialog, the paste, an error box): notifications that
// arrive meanwhile wait in the queue, so the capture makes no call nested
// inside another of its calls, and holds no transaction open during any.
class CaptureHost {
public:
    CaptureHost() = default;
    virtual ~CaptureHost() = default;
    CaptureHost(const CaptureHost &) = delete;
    CaptureHost &operator=(const CaptureHost &) = delete;

    // The "Capture On" check mark.
    virtual bool isCaptureOn() const = 0;
    // The "&Append Clips" check mark (off at start, never persisted).
    virtual bool isAppendMode() const = 0;
    // The "&RelayPaste On" check mark.
    virtual bool isRelayPasteOn() const { return false; }

    // The embedded web browser exists and is visible, and its page address.
    // A copy made in the program's own window is captured while it shows.
    virtual bool isWebShowing() const { return false; }
    virtual QString webPageAddress() const { return {}; }

    // The clip list step of storing: when the list shows clip.catId, insert
    // the new row at the top (clip.inserted) and select and show the top
    // row; otherwise leave the list alone.
    virtual void clipStored(const StoredClip &clip) = 0;

    // A rule asks for comments: show the "Vellumbox Comments" dialog
    // modally, on top of all windows. The memo's text when it closes with
    // OK; nothing when it is closed any other way.
    virtual std::optional<QString> askForComments() = 0;

    // A failure stopped the capture (SQLite's or the rule's message).
    virtual void showError(const QString &message) = 0;

    // A rule's paste: find the window whose title is `title`; when there is
    // one, remember the foreground window, bring the found one forward,
    // send Ctrl+V and bring the remembered window back. No window: nothing.
    // (Delivery does the keystrokes; capture cannot link it.)
    virtual void pasteIntoWindow(const QString &title) = 0;

    // The end of every change the capture handled (not of those the gate
    // refused): the clip list forgets which row the viewer shows, so the next
    // selection change shows its clip again.
    virtual void captureFinished() {}

    // Status bar panel 2 while RelayPaste is on: "RelayPaste : " + title.
    virtual void showRelayPasteStatus(const QString &text) { (void)text; }
};

} // namespace vb
