/*
 * Names the clipboard targets the program knows and ranks an owner's advertised targets for each
 * clipboard format. formatsOf() and candidates() rely on rankFor(), which sends each target to the
 * rank function of its format, and those functions compare names normalised by MimeName. The file
 * also decides which targets survive a handover and lists, in order, the targets offered for the
 * program's own content.
 */
#include "platform/x11/ClipboardTargets.h"

#include <algorithm>

namespace vb {

const QByteArray ClipboardTargets::PasswordHint = QByteArrayLiteral("x-kde-passwordManagerHint");
const QByteArray ClipboardTargets::Utf8String = QByteArrayLiteral("UTF8_STRING");
const QByteArray ClipboardTargets::TextPlainUtf8 = QByteArrayLiteral("text/plain;charset=utf-8");
const QByteArray ClipboardTargets::TextPlain = QByteArrayLiteral("text/plain");
const QByteArray ClipboardTargets::String = QByteArrayLiteral("STRING");
const QByteArray ClipboardTargets::Text = QByteArrayLiteral("TEXT");
const QByteArray ClipboardTargets::CompoundText = QByteArrayLiteral("COMPOUND_TEXT");
const QByteArray ClipboardTargets::TextRtf = QByteArrayLiteral("text/rtf");
const QByteArray ClipboardTargets::TextRichText = QByteArrayLiteral("text/richtext");
const QByteArray ClipboardTargets::ImagePng = QByteArrayLiteral("image/png");
const QByteArray ClipboardTargets::ImageBmp = QByteArrayLiteral("image/bmp");
const QByteArray ClipboardTargets::ImageXEmf = QByteArrayLiteral("image/x-emf");
const QByteArray ClipboardTargets::OpenOfficeEmf =
    QByteArrayLiteral("application/x-openoffice-emf;windows_formatname=\"Image EMF\"");
const QByteArray ClipboardTargets::UriList = QByteArrayLiteral("text/uri-list");
const QByteArray ClipboardTargets::GnomeCopiedFiles =
    QByteArrayLiteral("x-special/gnome-copied-files");

namespace {

// A target name split into its MIME type and its parameters, lower-cased
// where MIME says case does not matter ("text/plain;charset=UTF-8" equals
// "text/plain; charset=utf-8"). Names that are not MIME types (UTF8_STRING)
// keep their case in `type`.
struct MimeName {
    QByteArray type;
    QByteArray charset;

    // For example, "Text/Plain; Charset=\"UTF-8\"" gives type "text/plain" and charset "utf-8".
    // Other parameters are ignored, and a later charset replaces an earlier one.
    explicit MimeName(const QByteArray &target) {
        const QByteArrayList parts = target.split(';');
        type = parts.value(0).trimmed();
        if (type.contains('/'))
            type = type.toLower();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray param = parts.at(i).trimmed();
            // eq > 0 requires a parameter name before the '='.
            const qsizetype eq = param.indexOf('=');
            if (eq > 0 && param.left(eq).trimmed().toLower() == "charset") {
                QByteArray value = param.mid(eq + 1).trimmed().toLower();
                // Quotes are removed only when they stand at both ends, so a lone '"' stays as it
                // is.
                if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                    value = value.mid(1, value.size() - 2);
                charset = value;
            }
        }
    }
};

// Vector formats that are image/* by name but are no bitmaps here.
bool isVectorImageTarget(const QByteArray &type) {
    return type == "image/emf" || type == "image/x-emf" || type == "image/wmf" ||
           type == "image/x-wmf" || type == "image/x-win-metafile";
}

// Rank of a text target, lower is better; -1 when it carries no text the
// program can decode. UTF8_STRING comes first: GTK's charset=utf-8 target
// adds carriage returns, and the bare text/plain of GTK and Firefox is ASCII
// with \u escapes, so both are only fallbacks.
int textRank(const QByteArray &target) {
    // This is an exact, case-sensitive comparison made before any normalisation.
    if (target == ClipboardTargets::Utf8String)
        return 0;
    const MimeName name(target);
    if (name.type == "text/plain") {
        if (name.charset == "utf-8" || name.charset == "utf8")
            return 1;
        if (name.charset == "utf-16" || name.charset == "utf-16le")
            return 3;
        if (name.charset.isEmpty())
            return 4;
        // Any other charset, such as iso-8859-1, is not read as text.
        return -1;
    }
    if (target == "UTF-8") // LibreOffice's name for UTF-8 text
        return 2;
    if (target == ClipboardTargets::String)
        return 5;
    if (target == ClipboardTargets::Text)
        return 6;
    if (target == ClipboardTargets::CompoundText)
        return 7;
    return -1;
}

int richTextRank(const QByteArray &target) {
    const MimeName name(target);
    if (name.type == "text/rtf")
        return 0;
    if (name.type == "application/rtf")
        return 1;
    if (name.type == "text/richtext")
        return 2;
    return -1;
}

int bitmapRank(const QByteArray &target) {
    const MimeName name(target);
    if (name.type == "image/png")
        return 0;
    if (name.type == "image/bmp" || name.type == "image/x-bmp")
        return 1;
    // Any other raster type, such as image/jpeg, ranks 2. Vector types are left to the metafile
    // ranks.
    if (name.type.startsWith("image/") && !isVectorImageTarget(name.type))
        return 2;
    if (name.type == "application/x-openoffice-bitmap")
        return 3;
    return -1;
}

int metafileRank(const QByteArray &target) {
    const MimeName name(target);
    if (name.type == "image/emf")
        return 0;
    if (name.type == "image/x-emf")
        return 1;
    if (name.type == "application/x-openoffice-emf")
        return 2;
    return -1;
}

// Each format has one rank function, and -1 means the target is no candidate for it.
int rankFor(ClipboardFormat format, const QByteArray &target) {
    switch (format) {
    case ClipboardFormat::UnicodeText:
        return textRank(target);
    case ClipboardFormat::RichText:
        return richTextRank(target);
    case ClipboardFormat::Html:
        return MimeName(target).type == "text/html" ? 0 : -1;
    case ClipboardFormat::Bitmap:
        return bitmapRank(target);
    case ClipboardFormat::Metafile:
        return metafileRank(target);
    case ClipboardFormat::FileList:
        return MimeName(target).type == "text/uri-list" ? 0 : -1;
    }
    return -1;
}

// This order is the order of the formats returned by formatsOf().
constexpr ClipboardFormat AllFormats[] = {
    ClipboardFormat::UnicodeText, ClipboardFormat::RichText, ClipboardFormat::Html,
    ClipboardFormat::Bitmap,      ClipboardFormat::Metafile, ClipboardFormat::FileList,
};

} // namespace

bool ClipboardTargets::isPseudoTarget(const QByteArray &target) {
    static const QByteArrayList pseudo = {
        "TARGETS", "TIMESTAMP",        "MULTIPLE",        "SAVE_TARGETS",      "DELETE",
        "INCR",    "INSERT_SELECTION", "INSERT_PROPERTY", "CLIPBOARD_MANAGER",
    };
    // The comparison is exact and case-sensitive.
    return pseudo.contains(target);
}

bool ClipboardTargets::isKeptOnHandover(const QByteArray &target) {
    static const QByteArrayList ownerBound = {
        // Must not be read: reading it after a cut makes PCManFM clear the clipboard.
        "x-special/gnome-copied-files",
        "application/x-kde-cutselection",
        // Resources or pointers of the owner, gone with it.
        "PIXMAP",
        "BITMAP",
        "DRAWABLE",
        "COLORMAP",
        "CLIENT_WINDOW",
        "GTK_TEXT_BUFFER_CONTENTS",
        "chromium/x-internal-source-rfh-token",
    };
    // LibreOffice's internal identifiers are recognised by their prefix.
    return !isPseudoTarget(target) && !ownerBound.contains(target) &&
           !target.startsWith("application/x-libreoffice-internal-id-");
}

ClipboardFormats ClipboardTargets::formatsOf(const QByteArrayList &targets) {
    ClipboardFormats formats;
    // A format is listed when at least one target ranks for it.
    for (const ClipboardFormat format : AllFormats) {
        if (!candidates(format, targets).isEmpty())
            formats.append(format);
    }
    return formats;
}

QByteArrayList ClipboardTargets::candidates(ClipboardFormat format, const QByteArrayList &targets) {
    struct Ranked {
        int rank;
        qsizetype position;
        QByteArray target;
    };
    QList<Ranked> ranked;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QByteArray &target = targets.at(i);
        if (isPseudoTarget(target))
            continue;
        const int rank = rankFor(format, target);
        if (rank < 0)
            continue;
        // Formats of equal rank keep the owner's order (its own preference);
        // a target advertised twice is read once.
        if (std::any_of(ranked.cbegin(), ranked.cend(),
                        [&](const Ranked &r) { return r.target == target; }))
            continue;
        ranked.append({rank, i, target});
    }
    // For example, [text/plain, UTF8_STRING, STRING] rank 4, 0 and 5, giving UTF8_STRING,
    // text/plain, STRING. Equal ranks stay in the owner's order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked &a, const Ranked &b) { return a.rank < b.rank; });
    QByteArrayList result;
    result.reserve(ranked.size());
    for (const Ranked &r : ranked)
        result.append(r.target);
    return result;
}

QByteArray ClipboardTargets::sourceUrlTarget(const QByteArrayList &targets) {
    // The first of these two names in this fixed order wins, whatever order the owner used.
    for (const char *name : {"text/x-moz-url-priv", "chromium/x-source-url"}) {
        if (targets.contains(name))
            return QByteArray(name);
    }
    return {};
}

// This order is the order offered, and ClipboardOffer::answer() serves each of these names. Text
// plus a picture, for example, gives seven targets.
QByteArrayList ClipboardTargets::offeredTargets(const ClipboardContent &content) {
    QByteArrayList targets;
    if (content.text)
        targets << Utf8String << TextPlainUtf8 << TextPlain << String << Text;
    if (content.richText)
        targets << TextRtf << TextRichText;
    if (content.bitmap)
        targets << ImagePng << ImageBmp;
    if (content.metafile)
        targets << ImageXEmf << OpenOfficeEmf;
    if (content.files)
        targets << UriList << GnomeCopiedFiles;
    return targets;
}

} // namespace vb
