#include "capture/CaptureEngine.h"

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/CapturedHtml.h"
#include "capture/RuleEngine.h"
#include "capture/SourceProbe.h"
#include "platform/Clipboard.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowSystem.h"
#include "store/ClipNaming.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"

#include <QDateTime>

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;
using F = ClipboardFormat;

// A failure that stops the capture and is shown to the user (a rule's
// replacement that could not be applied).
class CaptureFailure : public std::runtime_error {
public:
    explicit CaptureFailure(const QString &message)
        : std::runtime_error("capture failure")
        , m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Text as the editor would hold it: up to the first NUL, line breaks as LF.
QString normalisedText(const QString &text) {
    QString result = ClipNaming::textUpToNul(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// Paths of a file list keep at most 254 characters each.
QStringList cutPaths(const QStringList &paths) {
    QStringList result;
    result.reserve(paths.size());
    for (const QString &path : paths)
        result.append(path.left(254));
    return result;
}

} // namespace

struct CaptureEngine::Context {
    QString title;
    QString url;
    QString htmlNotes;
    QString name;
    qint64 size = 0;
    ClipType type = ClipType::Text;
    CaptureKind kind = CaptureKind::None;
    QString clipText;
    RuleOutcome outcome;
    bool forwarded = false;
    // The gate refused the change: the end steps before forwarding are
    // skipped.
    bool refused = false;
};

CaptureEngine::CaptureEngine(const CaptureServices &services)
    : m_services(services) {}

void CaptureEngine::forwardOnce(Context &context) {
    if (context.forwarded)
        return;
    context.forwarded = true;
    if (m_forward)
        m_forward();
}

void CaptureEngine::onClipboardChange() {
    ++m_copyCount;
    Context context;

    // The steps that close every notification, whatever happened in it.
    struct EndOfNotification {
        CaptureEngine &engine;
        Context &context;
        EndOfNotification(CaptureEngine &e, Context &c)
            : engine(e)
            , context(c) {}
        ~EndOfNotification() {
            try {
                engine.forwardOnce(context);
            } catch (...) {
                // Forwarding is a send to another window; nothing to report.
            }
            if (engine.m_probe)
                engine.m_probe->setTimerEnabled(true);
            engine.m_services.flags.skipNextCapture = false;
            engine.m_services.flags.allowOwnCapture = false;
        }
        EndOfNotification(const EndOfNotification &) = delete;
        EndOfNotification &operator=(const EndOfNotification &) = delete;
    } end(*this, context);

    if (m_probe)
        m_probe->setTimerEnabled(false);

    CaptureHost &host = m_services.host;
    const auto report = [&host](const QString &message) {
        try {
            host.showError(message);
        } catch (...) {
        }
    };
    try {
        capture(context);
    } catch (const StoreError &error) {
        report(error.message());
    } catch (const CaptureFailure &error) {
        report(error.message());
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    }
    if (context.refused)
        return;

    forwardOnce(context);
    try {
        if (!context.outcome.pasteWin.isEmpty())
            host.pasteIntoWindow(context.outcome.pasteWin);
        host.captureFinished();
    } catch (const StoreError &error) {
        report(error.message());
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    }
}

bool CaptureEngine::passesGate(WindowHandle foreground) const {
    const CaptureFlags &flags = m_services.flags;
    if (!m_services.host.isCaptureOn() || flags.skipNextCapture)
        return false;
    return foreground == 0 || !m_services.windows.isOwnWindow(foreground) ||
           flags.allowOwnCapture || m_services.host.isWebShowing();
}

void CaptureEngine::readSourceAddress(Context &context, WindowHandle foreground,
                                      const ClipboardSnapshot &snapshot) const {
    if (snapshot.html) {
        const CapturedHtml html = CapturedHtml::parse(*snapshot.html);
        context.htmlNotes = html.notes;
        context.url = html.sourceUrl;
    }
    const QString &title = context.title;
    const QString &browserUrl = m_services.flags.browserUrl;
    if ((context.url.isEmpty() && title.contains(SourceProbe::ieWindowTitle())) ||
        title.contains(QLatin1String("Netscape")) ||
        SourceProbe::processExeFileName(m_services.windows, foreground) ==
            QLatin1String("OPERA.EXE"))
        context.url = browserUrl;
    const QString &altIe = m_services.settings.altIE;
    if (context.url.isEmpty() && !altIe.isEmpty() && title.contains(altIe))
        context.url = browserUrl;
    if (context.url.isEmpty() && foreground != 0 && m_services.windows.isOwnWindow(foreground) &&
        m_services.host.isWebShowing())
        context.url = m_services.host.webPageAddress();
}

void CaptureEngine::applyNameAddress(Context &context) const {
    if (!context.url.isEmpty())
        return;
    static const QStringList schemes = {QStringLiteral("http://"), QStringLiteral("mailto:"),
                                        QStringLiteral("https://"), QStringLiteral("ftp://")};
    for (const QString &scheme : schemes) {
        if (context.name.startsWith(scheme)) {
            const qsizetype blank = context.name.indexOf(QLatin1Char(' '));
            context.url = blank < 0 ? context.name : context.name.left(blank);
            return;
        }
    }
}

bool CaptureEngine::isDuplicate(const QString &previousText) {
    EditCache &cache = m_services.editCache;
    const QString text = cache.plainText();
    if (text == m_services.flags.lastClipText) {
        cache.setPlainText(previousText);
        return true;
    }
    m_services.flags.lastClipText = text;
    return false;
}

bool CaptureEngine::withinLimits(const Context &context) const {
    const HeldSettings &settings = m_services.settings;
    if (context.kind == CaptureKind::Image)
        return !(settings.ignoreImage && context.size > settings.imageSize);
    return !(settings.ignoreText && context.size > settings.textSize);
}

bool CaptureEngine::takeRichText(Context &context, const ClipboardSnapshot &snapshot) {
    EditCache &cache = m_services.editCache;
    const HeldSettings &settings = m_services.settings;

    // A copy too large for the text limit is refused before the document is
    // built: its serialisation holds at least every character of its text.
    if (snapshot.text && settings.ignoreText && snapshot.text->size() > settings.textSize) {
        m_services.flags.lastClipText = normalisedText(*snapshot.text);
        return false;
    }

    const QString previous = cache.plainText();
    if (!cache.setRichText(*snapshot.richText)) {
        // Not rich text after all: the editor takes the plain text instead.
        if (!snapshot.text)
            return false;
        cache.setCapturedText(*snapshot.text, settings.defFont, settings.defSize);
    }
    if (isDuplicate(previous))
        return false;
    context.size = cache.payload().size();

    if (!snapshot.text) {
        // No text to name it by: the copy is taken as a picture.
        if (snapshot.bitmap)
            return takeBitmap(context, *snapshot.bitmap);
        if (snapshot.metafile)
            return takeMetafile(context, *snapshot.metafile);
        return false;
    }
    context.name = ClipNaming::textName(*snapshot.text);
    applyNameAddress(context);
    context.kind = CaptureKind::RichText;
    context.type = ClipType::Rtf;
    context.clipText = cache.plainText();
    return withinLimits(context);
}

bool CaptureEngine::takeText(Context &context, const ClipboardSnapshot &snapshot) {
    EditCache &cache = m_services.editCache;
    const HeldSettings &settings = m_services.settings;
    const QString &text = *snapshot.text;

    if (settings.ignoreText && text.size() > settings.textSize) {
        m_services.flags.lastClipText = normalisedText(text);
        return false;
    }

    const QString previous = cache.plainText();
    cache.setCapturedText(text, settings.defFont, settings.defSize);
    if (isDuplicate(previous))
        return false;
    context.size = cache.payload().size();
    context.clipText = cache.plainText();
    context.name = ClipNaming::textName(context.clipText);
    applyNameAddress(context);
    context.kind = CaptureKind::Text;
    context.type = ClipType::Text;
    return withinLimits(context);
}

bool CaptureEngine::takeBitmap(Context &context, const QImage &image) {
    ImageCache &cache = m_services.imageCache;
    cache.setBitmap(image);
    if (!cache.hasBitmap())
        return false;
    context.size = cache.bitmapPayload().size();
    context.name = ClipNaming::imageName(cache.pixelSize());
    context.kind = CaptureKind::Image;
    context.type = ClipType::Bitmap;
    context.clipText.clear();
    return withinLimits(context);
}

bool CaptureEngine::takeMetafile(Context &context, const QByteArray &emf) {
    ImageCache &cache = m_services.imageCache;
    if (!cache.setMetafile(emf))
        return false;
    context.size = cache.metafilePayload().size();
    context.name = ClipNaming::imageName(cache.pixelSize());
    context.kind = CaptureKind::Image;
    context.type = ClipType::Metafile;
    context.clipText.clear();
    return withinLimits(context);
}

bool CaptureEngine::takeFiles(Context &context, const QStringList &files) {
    EditCache &cache = m_services.editCache;
    const QStringList paths = cutPaths(files);
    cache.setPlainText(ClipNaming::fileListText(paths));
    if (isDuplicate(QString()))
        return false;
    context.size = cache.payload().size();
    context.name = ClipNaming::fileListName(paths);
    context.kind = CaptureKind::FileList;
    context.type = ClipType::DropFiles;
    context.clipText = cache.plainText();
    return withinLimits(context);
}

void CaptureEngine::capture(Context &context) {
    WindowSystem &windows = m_services.windows;
    Clipboard &clipboard = m_services.clipboard;
    const HeldSettings &settings = m_services.settings;

    const WindowHandle foreground = windows.foregroundWindow();
    if (!passesGate(foreground)) {
        context.refused = true;
        return;
    }
    context.title = windows.windowTitle(foreground);

    // One bounded read: the list of formats, then only what the first
    // supported one needs (and the HTML block for the page address).
    const Clock::time_point deadline = Clock::now() + kReadDeadline;
    const ClipboardFormats offered = clipboard.offeredFormats(kReadDeadline);
    ClipboardFormats wanted;
    if (offered.contains(F::RichText)) {
        wanted = {F::RichText, F::UnicodeText};
        if (!offered.contains(F::UnicodeText))
            wanted << F::Bitmap << F::Metafile;
    } else if (offered.contains(F::UnicodeText)) {
        wanted = {F::UnicodeText};
    } else if (offered.contains(F::Bitmap)) {
        wanted = {F::Bitmap};
    } else if (offered.contains(F::Metafile)) {
        wanted = {F::Metafile};
    } else if (offered.contains(F::FileList) && !settings.ignoreHdrops) {
        wanted = {F::FileList};
    }
    if (offered.contains(F::Html))
        wanted << F::Html;
    const auto remaining = [&deadline] {
        return std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    ClipboardSnapshot snapshot = clipboard.snapshot(wanted, remaining());
    if (snapshot.secret)
        return;
    if (snapshot.isOffered(F::RichText) && snapshot.richText && !snapshot.text &&
        snapshot.isOffered(F::UnicodeText) && !snapshot.bitmap && !snapshot.metafile &&
        (snapshot.isOffered(F::Bitmap) || snapshot.isOffered(F::Metafile))) {
        // The text was offered but could not be read: the pictures stand in.
        const ClipboardSnapshot pictures =
            clipboard.snapshot({F::Bitmap, F::Metafile}, remaining());
        snapshot.bitmap = pictures.bitmap;
        snapshot.metafile = pictures.metafile;
    }
    // The clipboard is read: the viewer chain hears of the change now.
    forwardOnce(context);

    readSourceAddress(context, foreground, snapshot);

    bool taken = false;
    if (snapshot.isOffered(F::RichText)) {
        taken = snapshot.richText && takeRichText(context, snapshot);
    } else if (snapshot.isOffered(F::UnicodeText)) {
        taken = snapshot.text && takeText(context, snapshot);
    } else if (snapshot.isOffered(F::Bitmap)) {
        taken = snapshot.bitmap && takeBitmap(context, *snapshot.bitmap);
    } else if (snapshot.isOffered(F::Metafile)) {
        taken = snapshot.metafile && takeMetafile(context, *snapshot.metafile);
    } else if (snapshot.isOffered(F::FileList)) {
        taken = !settings.ignoreHdrops && snapshot.files && takeFiles(context, *snapshot.files);
    }
    if (!taken)
        return;

    context.outcome = m_services.rules.evaluate(context.name, context.title, context.url,
                                                context.clipText, context.kind);
    if (context.outcome.discard)
        return;

    if (context.kind != CaptureKind::Image && context.outcome.hasReplacements()) {
        const RuleOutcome &outcome = context.outcome;
        QStringList errors;
        const QString text = RuleEngine::applyReplacements(m_services.editCache.plainText(),
                                                           outcome.repSrc, outcome.repNew, &errors);
        const QString name =
            RuleEngine::applyReplacements(context.name, outcome.repSrc, outcome.repNew, &errors);
        if (!errors.isEmpty())
            throw CaptureFailure(errors.join(QLatin1Char('\n')));
        // The rewritten text replaces the copy's own formatting; the size
        // stays the one measured on the copy.
        m_services.editCache.setPlainText(text);
        context.name = name;
    }

    storeClip({context.name, QString::number(context.size), context.title, context.type,
               context.url, context.outcome.catId, context.htmlNotes, context.outcome.prompt});

    if (settings.playWav)
        m_services.sound.playSync(settings.wavFile);
}

qint64 CaptureEngine::storeClip(const ClipToStore &clip) {
    ClipStore &store = m_services.store;
    EditCache &editCache = m_services.editCache;
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = ClipWriter::dateText(now);

    const QString notesUpdate = QStringLiteral("UPDATE CLIPDATA SET Notes=? WHERE ROWID=");
    const bool writeNotes = !clip.prompt && !clip.notes.isEmpty();
    qint64 clipId = 0;
    bool inserted = true;

    if (m_services.host.isAppendMode() && clip.type == ClipType::Text) {
        Cursor newest = store.query(QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CATID=") +
                                    QString::number(clip.catId) +
                                    QStringLiteral(" ORDER BY ROWID DESC LIMIT 1"));
        if (newest.step())
            clipId = newest.int64(0);
    }

    if (clipId > 0) {
        // Append: the text joins the category's newest clip, as plain text.
        const QString newText = editCache.plainText();
        editCache.loadPayload(store.readPayload(clipId));
        editCache.setPlainText(editCache.plainText() + QLatin1Char('\n') + newText);
        const QByteArray buffer = editCache.payload();
        const QString id = QString::number(clipId);
        StoreTransaction transaction(store);
        store.execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=") + id);
        store.rewritePayload(clipId, buffer);
        store.execute(QStringLiteral("UPDATE CLIPDATA SET SIZE=? WHERE ROWID=") + id,
                      {QString::number(buffer.size())});
        if (writeNotes)
            store.execute(notesUpdate + id, {clip.notes});
        transaction.commit();
        inserted = false;
    } else {
        // A new clip (in append mode too, when the category holds none yet).
        QByteArray payload;
        switch (clip.type) {
        case ClipType::Metafile:
            payload = m_services.imageCache.metafilePayload();
            break;
        case ClipType::Bitmap:
            payload = m_services.imageCache.bitmapPayload();
            break;
        default:
            payload = editCache.payload();
            break;
        }
        StoreTransaction transaction(store);
        clipId =
            ClipWriter(store).insert(NewClip{clip.catId, clip.name, clip.sizeText.toLongLong(),
                                             date, clip.window, clipTypeName(clip.type), clip.url},
                                     payload);
        if (writeNotes)
            store.execute(notesUpdate + QString::number(clipId), {clip.notes});
        transaction.commit();
    }

    if (clip.prompt) {
        if (const std::optional<QString> comments = m_services.host.askForComments())
            store.execute(notesUpdate + QString::number(clipId), {*comments});
    }

    m_services.host.clipStored(StoredClip{clipId, clip.catId, inserted, clip.name, clip.sizeText,
                                          now, date, clip.window, clip.type, clip.url});
    return clipId;
}

} // namespace vb
