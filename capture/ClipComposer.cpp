/*
 * Builds the clip to store from one clipboard snapshot. compose() refuses secret copies, reads the
 * page address, passes the first offered format to its take method, asks the rules, applies their
 * replacements and packages a ClipToStore. Each take method loads the content into the EditCache
 * or ImageCache, runs the duplicate check for text-like copies, fills the Draft's size, name, kind
 * and type, and ends in checkLimits(). lastClipText is the only state passed from one call to the
 * next, and the holders keep whatever was last loaded into them.
 */
#include "capture/ClipComposer.h"

#include "capture/CapturedHtml.h"
#include "capture/SourceProbe.h"
#include "store/ClipNaming.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"

namespace vb {

namespace {

using F = ClipboardFormat;

// Paths of a file list keep at most 254 characters each.
QStringList cutPaths(const QStringList &paths) {
    QStringList result;
    result.reserve(paths.size());
    for (const QString &path : paths)
        result.append(path.left(254));
    return result;
}

// A name that starts with an address gives the clip its address, up to the
// first blank (a line break does not end it).
void applyNameAddress(const QString &name, QString &url) {
    // An address already read from the HTML or the browser takes precedence over the name.
    if (!url.isEmpty())
        return;
    static const QStringList schemes = {QStringLiteral("http://"), QStringLiteral("mailto:"),
                                        QStringLiteral("https://"), QStringLiteral("ftp://")};
    for (const QString &scheme : schemes) {
        if (name.startsWith(scheme)) {
            const qsizetype blank = name.indexOf(QLatin1Char(' '));
            url = blank < 0 ? name : name.left(blank);
            return;
        }
    }
}

} // namespace

// The clip as it is being built.
struct ClipComposer::Draft {
    QString url;
    QString htmlNotes;
    QString name;
    // Bytes of the serialised payload, not characters of the text.
    qint64 size = 0;
    ClipType type = ClipType::Text;
    CaptureKind kind = CaptureKind::None;
    // The plain text the rules see: the EditCache's, none for pictures.
    QString clipText;
};

ClipComposer::ClipComposer(EditCache &editCache, ImageCache &imageCache,
                           const HeldSettings &settings)
    : m_editCache(editCache)
    , m_imageCache(imageCache)
    , m_settings(settings) {}

QString ClipComposer::textAsHeld(const QString &text) {
    QString result = ClipNaming::textUpToNul(text);
    // CRLF is replaced first so that it becomes one LF, not two: "a\r\nb\rc" gives "a\nb\nc".
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

ClipComposer::Result ClipComposer::compose(const ClipboardSnapshot &snapshot, const Source &source,
                                           QString &lastClipText,
                                           const RuleEvaluator &evaluateRules) {
    Result result;
    // Checked before any format is read, so neither holder nor lastClipText changes.
    if (snapshot.secret) {
        result.refusal = Refusal::Secret;
        return result;
    }
    Draft draft;
    // Read first so that applyNameAddress() in the take methods finds an address already set and
    // leaves it.
    readSourceAddress(draft, source, snapshot);

    // The first format offered decides; when its data is missing, no later
    // format stands in.
    Refusal refusal = Refusal::NoFormat;
    if (snapshot.isOffered(F::RichText)) {
        refusal =
            snapshot.richText ? takeRichText(draft, snapshot, lastClipText) : Refusal::Unreadable;
    } else if (snapshot.isOffered(F::UnicodeText)) {
        refusal =
            snapshot.text ? takeText(draft, *snapshot.text, lastClipText) : Refusal::Unreadable;
    } else if (snapshot.isOffered(F::Bitmap)) {
        refusal = snapshot.bitmap ? takeBitmap(draft, *snapshot.bitmap) : Refusal::Unreadable;
    } else if (snapshot.isOffered(F::Metafile)) {
        refusal = snapshot.metafile ? takeMetafile(draft, *snapshot.metafile) : Refusal::Unreadable;
    } else if (snapshot.isOffered(F::FileList)) {
        // Checked before the file list is read.
        if (m_settings.ignoreHdrops)
            refusal = Refusal::FileListsIgnored;
        else
            refusal = snapshot.files ? takeFiles(draft, *snapshot.files, lastClipText)
                                     : Refusal::Unreadable;
    }
    if (refusal != Refusal::None) {
        result.refusal = refusal;
        return result;
    }

    result.outcome = evaluateRules(
        RuleEngine::Clip{draft.name, source.title, draft.url, draft.clipText, draft.kind});
    const RuleOutcome &outcome = result.outcome;
    if (outcome.discard) {
        result.refusal = Refusal::Discarded;
        return result;
    }

    // Pictures have no text to rewrite, so their replacements are skipped.
    if (draft.kind != CaptureKind::Image && outcome.hasReplacements()) {
        QStringList errors;
        const QString text = RuleEngine::applyReplacements(m_editCache.plainText(), outcome.repSrc,
                                                           outcome.repNew, &errors);
        const QString name =
            RuleEngine::applyReplacements(draft.name, outcome.repSrc, outcome.repNew, &errors);
        // An error in either the text or the name refuses the whole clip, and the EditCache is not
        // rewritten; lastClipText has already moved on by then.
        if (!errors.isEmpty()) {
            result.refusal = Refusal::ReplacementFailed;
            result.error = errors.join(QLatin1Char('\n'));
            return result;
        }
        // The rewritten text replaces the copy's own formatting; the size
        // stays the one measured on the copy.
        m_editCache.setPlainText(text);
        draft.name = name;
    }
    // The category and the prompt come from the rules, and the HTML text becomes the clip's notes.
    result.clip = ClipToStore{draft.name,      QString::number(draft.size),
                              source.title,    draft.type,
                              draft.url,       outcome.catId,
                              draft.htmlNotes, outcome.prompt};
    return result;
}

void ClipComposer::readSourceAddress(Draft &draft, const Source &source,
                                     const ClipboardSnapshot &snapshot) const {
    if (snapshot.html) {
        const CapturedHtml html = CapturedHtml::parse(*snapshot.html);
        draft.htmlNotes = html.notes;
        draft.url = html.sourceUrl;
    }
    // The browsers whose page address the source probe keeps.
    const QString &title = source.title;
    // As grouped, the IE title applies only while no address is known, but a Netscape title or
    // OPERA.EXE replaces even an address read from the HTML.
    if ((draft.url.isEmpty() && title.contains(SourceProbe::ieWindowTitle())) ||
        title.contains(QLatin1String("Netscape")) ||
        source.exeFileName == QLatin1String("OPERA.EXE"))
        draft.url = source.browserUrl;
    const QString &altIe = m_settings.altIE;
    // An empty altIE setting would match every title, so it is skipped.
    if (draft.url.isEmpty() && !altIe.isEmpty() && title.contains(altIe))
        draft.url = source.browserUrl;
    // A copy in the program's own web tab.
    if (draft.url.isEmpty() && source.ownWindowInFront && source.webShowing)
        draft.url = source.webAddress;
}

bool ClipComposer::isDuplicate(const QString &previousText, QString &lastClipText) {
    // Compared after loading, on the text the EditCache produced, so a repeat in another format
    // still counts as one.
    const QString text = m_editCache.plainText();
    if (text == lastClipText) {
        m_editCache.setPlainText(previousText);
        return true;
    }
    lastClipText = text;
    return false;
}

ClipComposer::Refusal ClipComposer::checkLimits(const Draft &draft) const {
    // With textSize 1000 and the text limit on, a 1500-byte payload gives OverLimit; the picture
    // limit is checked only for images.
    const bool over = draft.kind == CaptureKind::Image
                          ? m_settings.ignoreImage && draft.size > m_settings.imageSize
                          : m_settings.ignoreText && draft.size > m_settings.textSize;
    return over ? Refusal::OverLimit : Refusal::None;
}

ClipComposer::Refusal ClipComposer::takeRichText(Draft &draft, const ClipboardSnapshot &snapshot,
                                                 QString &lastClipText) {
    // A copy too large for the text limit is refused before the document is
    // built: its serialisation holds at least every character of its text.
    if (snapshot.text && m_settings.ignoreText && snapshot.text->size() > m_settings.textSize) {
        lastClipText = textAsHeld(*snapshot.text);
        return Refusal::OverLimit;
    }

    const QString previous = m_editCache.plainText();
    // A false return means the data was not rich text, so the copy falls back to the plain-text
    // path.
    if (!m_editCache.setRichText(*snapshot.richText)) {
        // Not rich text after all: the editor takes the plain text instead.
        if (!snapshot.text)
            return Refusal::Unreadable;
        m_editCache.setCapturedText(*snapshot.text, m_settings.defFont, m_settings.defSize);
    }
    // Only plain text is compared, so the same text with other formatting is a duplicate.
    if (isDuplicate(previous, lastClipText))
        return Refusal::Duplicate;
    draft.size = m_editCache.payload().size();

    if (!snapshot.text) {
        // No text to name it by: the copy is taken as a picture.
        if (snapshot.bitmap)
            return takeBitmap(draft, *snapshot.bitmap);
        if (snapshot.metafile)
            return takeMetafile(draft, *snapshot.metafile);
        return Refusal::Unreadable;
    }
    // Named from the copied text itself, not from the EditCache's rendering of the rich text.
    draft.name = ClipNaming::textName(*snapshot.text);
    applyNameAddress(draft.name, draft.url);
    draft.kind = CaptureKind::RichText;
    draft.type = ClipType::Rtf;
    draft.clipText = m_editCache.plainText();
    return checkLimits(draft);
}

ClipComposer::Refusal ClipComposer::takeText(Draft &draft, const QString &text,
                                             QString &lastClipText) {
    if (m_settings.ignoreText && text.size() > m_settings.textSize) {
        lastClipText = textAsHeld(text);
        return Refusal::OverLimit;
    }

    const QString previous = m_editCache.plainText();
    // The default font and size format the plain text in the EditCache.
    m_editCache.setCapturedText(text, m_settings.defFont, m_settings.defSize);
    if (isDuplicate(previous, lastClipText))
        return Refusal::Duplicate;
    draft.size = m_editCache.payload().size();
    draft.clipText = m_editCache.plainText();
    // The name comes from the held form, cut at NUL and with LF line breaks.
    draft.name = ClipNaming::textName(draft.clipText);
    applyNameAddress(draft.name, draft.url);
    draft.kind = CaptureKind::Text;
    draft.type = ClipType::Text;
    return checkLimits(draft);
}

ClipComposer::Refusal ClipComposer::takeBitmap(Draft &draft, const QImage &image) {
    m_imageCache.setBitmap(image);
    // hasBitmap() is false when the image could not be taken in.
    if (!m_imageCache.hasBitmap())
        return Refusal::Unreadable;
    draft.size = m_imageCache.bitmapPayload().size();
    draft.name = ClipNaming::imageName(m_imageCache.pixelSize());
    draft.kind = CaptureKind::Image;
    draft.type = ClipType::Bitmap;
    // The rules see no text for a picture.
    draft.clipText.clear();
    return checkLimits(draft);
}

ClipComposer::Refusal ClipComposer::takeMetafile(Draft &draft, const QByteArray &emf) {
    if (!m_imageCache.setMetafile(emf))
        return Refusal::Unreadable;
    draft.size = m_imageCache.metafilePayload().size();
    draft.name = ClipNaming::imageName(m_imageCache.pixelSize());
    draft.kind = CaptureKind::Image;
    draft.type = ClipType::Metafile;
    draft.clipText.clear();
    return checkLimits(draft);
}

ClipComposer::Refusal ClipComposer::takeFiles(Draft &draft, const QStringList &files,
                                              QString &lastClipText) {
    const QStringList paths = cutPaths(files);
    m_editCache.setPlainText(ClipNaming::fileListText(paths));
    if (isDuplicate(QString(), lastClipText))
        return Refusal::Duplicate;
    draft.size = m_editCache.payload().size();
    // Named from the shortened paths, the same ones the stored text holds.
    draft.name = ClipNaming::fileListName(paths);
    draft.kind = CaptureKind::FileList;
    draft.type = ClipType::DropFiles;
    draft.clipText = m_editCache.plainText();
    return checkLimits(draft);
}

} // namespace vb
