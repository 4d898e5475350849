#pragma once

#include <QString>
#include <QStringList>

namespace vb {

class Clipboard;
class ClipStore;
class CopyBackHost;
class EditCache;
class ImageCache;
class Keyboard;
class PasteKeys;
class WindowSystem;
struct CaptureFlags;
struct ClipboardContent;

// What copy-back works with; everything must outlive the CopyBack.
struct CopyBackServices {
    ClipStore &store;
    Clipboard &clipboard;
    WindowSystem &windows;
    Keyboard &keyboard;
    EditCache &editCache;
    ImageCache &imageCache;
    CaptureFlags &flags;
    PasteKeys &paste;
    CopyBackHost &host;
};

// The one road by which a stored clip returns to the clipboard, in the form
// it was captured in:
//
//   "Text", "RTF"   plain text and the clip's rich text (a Text clip is
//                   offered as rich text too, in the editor cache's format)
//   "Bitmap"        the picture
//   "Metafile"      the metafile's bytes as stored, and the metafile drawn as
//                   a picture for programs that do not read metafiles
//   "Drop Files"    the file list, one path per line of the payload
//
// Types are compared after trimming blanks, letter case significant; any
// other type writes nothing. The skip flag is raised before the clipboard
// is touched, so the capture drops the change the write causes; when nothing
// is written (no such clip, an unknown type, an empty file list, a payload
// that cannot be read, a clipboard that cannot be taken) it is lowered again,
// so the user's next copy is not lost. Text-like clips set the last clip
// text, pictures leave it alone.
//
// With the RelayPaste mark set and a RelayPaste target that is neither the
// main window nor the application window, the clip is then pasted into that
// target (PasteKeys, after an Alt release), with the picker hotkey released
// and the editors read-only meanwhile. No keys are sent when the main window
// is still in front after the target was asked to come forward.
//
// Failures: a store error or a payload that cannot be read is shown through
// the host's error box and ends the call; "Cannot open clipboard: ..." when
// the clipboard cannot be taken. Pending messages are let run before every
// return (the clipboard notification meets the raised skip flag there).
class CopyBack {
public:
    enum class Outcome {
        Written,        // the clip is on the clipboard
        NothingWritten, // no clip, an unknown type, or nothing to put there
        Failed,         // a failure was shown; the clipboard is unchanged
    };

    explicit CopyBack(CopyBackServices services);

    // `clipId` is the clip's ROWID as decimal text (the list keeps ids so);
    // text that is not a decimal integer finds no clip.
    Outcome copyClipToClipboard(const QString &clipId);
    Outcome copyClipToClipboard(qint64 clipId) {
        return copyClipToClipboard(QString::number(clipId));
    }

    // Puts a list of files on the clipboard, in order. No lines: nothing
    // happens (false). False, with the error shown, when the clipboard
    // cannot be taken. The skip flag is the caller's business.
    bool setClipboardFileList(const QStringList &lines);

    // The error text for a clipboard that cannot be taken.
    static QString cannotOpenClipboardText();

private:
    Outcome restore(qint64 clipId);
    bool write(const ClipboardContent &content);
    void relayPaste();

    CopyBackServices m_services;
};

} // namespace vb
