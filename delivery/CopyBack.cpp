/*
 * Puts a stored clip back on the clipboard and may then paste it into the RelayPaste target.
 * copyClipToClipboard parses the id and hands it to restore, which loads the record and payload,
 * builds one ClipboardContent through the image cache or the editor cache by clip type, writes it
 * through write and then calls relayPaste. The shared CaptureFlags carry the skip flag, the last
 * clip text and the relay target between this code, the capture side and the hotkey dispatch.
 * Store errors are caught only in copyClipToClipboard, which turns them into Failed.
 */
#include "delivery/CopyBack.h"

#include "capture/CaptureFlags.h"
#include "delivery/CopyBackHost.h"
#include "delivery/PasteKeys.h"
#include "delivery/TargetWindow.h"
#include "platform/Clipboard.h"
#include "platform/Keyboard.h"
#include "platform/WindowSystem.h"
#include "store/ClipRecord.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/StoreError.h"

namespace vb {

using namespace Qt::StringLiterals;

CopyBack::CopyBack(CopyBackServices services)
    : m_services(services) {}

QString CopyBack::cannotOpenClipboardText() {
    return u"Cannot open clipboard: %1"_s.arg(
        u"the clipboard could not be taken over from its owner"_s);
}

CopyBack::Outcome CopyBack::copyClipToClipboard(const QString &clipId) {
    CaptureFlags &flags = m_services.flags;
    flags.skipNextCapture = true;
    Outcome outcome = Outcome::NothingWritten;
    bool ok = false;
    // Decimal text only: "42" gives 42, while "42a" or an empty string leaves ok false, so restore
    // never runs and the outcome stays NothingWritten.
    const qint64 id = clipId.toLongLong(&ok);
    if (ok) {
        try {
            outcome = restore(id);
        } catch (const StoreError &failure) {
            m_services.host.showError(failure.message());
            outcome = Outcome::Failed;
        }
    }
    // Nothing written means no change is coming that the flag could be
    // meant for: left raised it would swallow the user's next copy.
    if (outcome != Outcome::Written)
        flags.skipNextCapture = false;
    // Runs on every path, after the flag was lowered or left raised, so a notification caused by
    // the write is handled before the caller goes on.
    m_services.keyboard.flush();
    return outcome;
}

CopyBack::Outcome CopyBack::restore(qint64 clipId) {
    const std::optional<ClipRecord> clip = ClipRecord::load(m_services.store, clipId);
    if (!clip)
        return Outcome::NothingWritten;
    // An unknown name gives no type and falls into the last branch: the payload is still loaded
    // and the last clip text set, but content stays empty.
    const std::optional<ClipType> type = clipTypeFromName(clip->type);
    const QByteArray payload = m_services.store.readPayload(clipId);

    ImageCache &pictures = m_services.imageCache;
    ClipboardContent content;
    if (type == ClipType::Bitmap) {
        if (!pictures.loadBitmapPayload(payload)) {
            m_services.host.showError(u"The picture of this clip cannot be read."_s);
            return Outcome::Failed;
        }
        content.bitmap = pictures.bitmap();
    } else if (type == ClipType::Metafile) {
        if (!pictures.loadMetafilePayload(payload)) {
            m_services.host.showError(u"The metafile of this clip cannot be read."_s);
            return Outcome::Failed;
        }
        content.metafile = pictures.metafilePayload();
        // Programs that read no metafile take the drawn picture.
        if (const QImage drawn = pictures.metafileImage(); !drawn.isNull())
            content.bitmap = drawn;
    } else {
        EditCache &editor = m_services.editCache;
        // Cleared first so nothing of the clip the editor cache held before mixes into this
        // payload.
        editor.clear();
        editor.loadPayload(payload);
        m_services.flags.lastClipText = editor.plainText();
        if (type == ClipType::Text || type == ClipType::Rtf) {
            content.text = editor.plainText();
            content.richText = editor.payload();
        } else if (type == ClipType::DropFiles) {
            const QStringList lines = editor.lines();
            // An empty list leaves content empty, which ends as NothingWritten.
            if (!lines.isEmpty())
                content.files = lines;
        }
    }
    const bool written = !content.isEmpty();
    // A refused write has been shown; the clipboard is as it was.
    if (written && !write(content))
        return Outcome::Failed;
    // Runs whether or not content was written; only a failed read or a refused write skips it.
    relayPaste();
    return written ? Outcome::Written : Outcome::NothingWritten;
}

bool CopyBack::setClipboardFileList(const QStringList &lines) {
    // Returns before write, so the skip flag is not raised either.
    if (lines.isEmpty())
        return false;
    ClipboardContent content;
    content.files = lines;
    return write(content);
}

bool CopyBack::write(const ClipboardContent &content) {
    // Raised again at the last moment: a backend that notifies inside the
    // write delivers the change before write() returns.
    m_services.flags.skipNextCapture = true;
    if (m_services.clipboard.write(content))
        return true;
    m_services.host.showError(cannotOpenClipboardText());
    return false;
}

void CopyBack::relayPaste() {
    CopyBackHost &host = m_services.host;
    if (!host.isRelayPasteChecked())
        return;
    const WindowHandle target = m_services.flags.relayPasteTarget;
    const WindowHandle mainWindow = host.mainWindow();
    // Zero means no target was recorded; the program's own windows never receive the paste.
    if (target == 0 || target == mainWindow || target == m_services.clipboard.applicationWindow())
        return;
    // The hotkey is released and the editors locked before activation, and both are undone in
    // reverse order after the paste.
    host.unregisterPickerHotkey();
    host.setEditorsReadOnly(true);
    WindowSystem &windows = m_services.windows;
    QPoint caret;
    makeWindowActive(windows, target, caret);
    // The main window still in front means the target did not come forward, so no keys are sent.
    if (windows.foregroundWindow() != mainWindow)
        m_services.paste.paste(/*releaseAlt=*/true);
    host.setEditorsReadOnly(false);
    host.registerPickerHotkey();
}

} // namespace vb
