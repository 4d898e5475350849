/*
 * Fills a clipboard snapshot from another program's selection, using a fetch callback that
 * converts the selection to one target at a time. The password hint is checked before anything
 * else. After that, each wanted and offered format goes through readFormat, which tries that
 * format's candidate targets in order until one decodes. readOwn copies the program's own content
 * without any transport. The two decoders say whether single answers hold real RTF or a loadable
 * image.
 */
#include "platform/x11/SnapshotReader.h"

#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/HtmlClipboardBlock.h"
#include "platform/x11/TargetTextCodec.h"
#include "platform/x11/UriList.h"

namespace vb {

namespace {

// Strips only the end, so "abc\0\0" becomes "abc" and an all-NUL answer becomes empty.
QByteArray withoutTrailingNuls(QByteArray bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\0')
        --end;
    bytes.truncate(end);
    return bytes;
}

// Keeps the first occurrence of each format in its original order, so [Html, Text, Html] becomes
// [Html, Text] and no format is fetched twice.
ClipboardFormats uniqueFormats(const ClipboardFormats &formats) {
    ClipboardFormats unique;
    for (const ClipboardFormat format : formats) {
        if (!unique.contains(format))
            unique.append(format);
    }
    return unique;
}

// Reads one format into the snapshot. False when the owner stopped answering.
bool readFormat(ClipboardFormat format, const QByteArrayList &targets,
                const SnapshotReader::Fetch &fetch, ClipboardSnapshot &snapshot) {
    using Status = SnapshotReader::Status;
    // The loop ends at the first candidate that decodes. If none decodes, the format stays unset
    // and the function still returns true.
    for (const QByteArray &target : ClipboardTargets::candidates(format, targets)) {
        const SnapshotReader::Reply reply = fetch(target);
        // A time-out abandons the whole read. A refusal, or any other non-Ok status, moves on to
        // the next candidate.
        if (reply.status == Status::TimedOut)
            return false;
        if (reply.status != Status::Ok)
            continue;
        // Each case returns true once it has stored a value. A break leaves the switch and tries
        // the next candidate.
        switch (format) {
        case ClipboardFormat::UnicodeText:
            if (auto text = TargetTextCodec::decode(target, reply.type, reply.data)) {
                snapshot.text = std::move(*text);
                return true;
            }
            break;
        case ClipboardFormat::RichText:
            if (auto rtf = SnapshotReader::decodeRichText(reply.data)) {
                snapshot.richText = std::move(*rtf);
                return true;
            }
            break;
        case ClipboardFormat::Html: {
            const QByteArray html = HtmlClipboardBlock::htmlToUtf8(reply.data);
            // An empty result (nothing usable as HTML) falls through to the next candidate, and
            // the page address is not fetched.
            if (html.isEmpty())
                break;
            QString url;
            if (const QByteArray urlTarget = ClipboardTargets::sourceUrlTarget(targets);
                !urlTarget.isEmpty()) {
                const SnapshotReader::Reply urlReply = fetch(urlTarget);
                // The address fetch follows the same time-out rule. A refused address still gives
                // an HTML block, built with an empty URL.
                if (urlReply.status == Status::TimedOut)
                    return false;
                if (urlReply.status == Status::Ok)
                    url = HtmlClipboardBlock::sourceUrl(urlTarget, urlReply.data);
            }
            snapshot.html = HtmlClipboardBlock::build(html, url);
            return true;
        }
        case ClipboardFormat::Bitmap:
            if (auto picture = SnapshotReader::decodePicture(reply.data)) {
                snapshot.bitmap = std::move(*picture);
                return true;
            }
            break;
        case ClipboardFormat::Metafile:
            // Metafile bytes are stored unparsed, so the only check is that they are not empty.
            if (!reply.data.isEmpty()) {
                snapshot.metafile = reply.data;
                return true;
            }
            break;
        case ClipboardFormat::FileList:
            if (QStringList files = UriList::parseFiles(reply.data); !files.isEmpty()) {
                snapshot.files = std::move(files);
                return true;
            }
            break;
        }
    }
    return true;
}

} // namespace

void SnapshotReader::read(const QByteArrayList &targets, const ClipboardFormats &wanted,
                          const Fetch &fetch, ClipboardSnapshot &snapshot) {
    // `complete` is set before any fetch, so each early return below only has to clear it on a
    // time-out.
    snapshot.offered = ClipboardTargets::formatsOf(targets);
    snapshot.complete = true;
    if (targets.contains(ClipboardTargets::PasswordHint)) {
        const Reply hint = fetch(ClipboardTargets::PasswordHint);
        if (hint.status == Status::TimedOut) {
            // Whether this is a secret is unknown: read nothing.
            snapshot.complete = false;
            return;
        }
        // Comparing after dropping NULs means "secret\0" also counts. Any other value, or a
        // refused hint, lets the normal read go ahead.
        if (hint.status == Status::Ok && withoutTrailingNuls(hint.data) == "secret") {
            snapshot.secret = true;
            return;
        }
    }
    for (const ClipboardFormat format : uniqueFormats(wanted)) {
        // A wanted format that the targets do not advertise is skipped without any fetch.
        if (!snapshot.offered.contains(format))
            continue;
        if (!readFormat(format, targets, fetch, snapshot)) {
            snapshot.complete = false;
            return;
        }
    }
}

void SnapshotReader::readOwn(const ClipboardContent &content, const ClipboardFormats &wanted,
                             ClipboardSnapshot &snapshot) {
    // Nothing travels over a transport here, so the snapshot is always complete and each wanted
    // field is copied straight from `content`.
    snapshot.offered = ClipboardTargets::formatsOf(ClipboardTargets::offeredTargets(content));
    snapshot.complete = true;
    const auto want = [&](ClipboardFormat format) { return wanted.contains(format); };
    if (want(ClipboardFormat::UnicodeText))
        snapshot.text = content.text;
    if (want(ClipboardFormat::RichText))
        snapshot.richText = content.richText;
    if (want(ClipboardFormat::Bitmap))
        snapshot.bitmap = content.bitmap;
    if (want(ClipboardFormat::Metafile))
        snapshot.metafile = content.metafile;
    if (want(ClipboardFormat::FileList))
        snapshot.files = content.files;
}

std::optional<QByteArray> SnapshotReader::decodeRichText(const QByteArray &data) {
    // text/richtext is also the name of an unrelated MIME text format, so
    // only RTF proper counts.
    QByteArray rtf = withoutTrailingNuls(data);
    qsizetype start = 0;
    // Leading whitespace is skipped only for the check. The returned bytes keep it, so
    // "\n{\\rtf1}\0" comes back as "\n{\\rtf1}".
    while (start < rtf.size() && QByteArrayView(" \t\r\n").contains(rtf.at(start)))
        ++start;
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return std::nullopt;
    return rtf;
}

std::optional<QImage> SnapshotReader::decodePicture(const QByteArray &data) {
    // QImage works out the format from the bytes themselves, so the target's name plays no part.
    // Data it cannot load gives a null image and therefore nullopt.
    QImage image = QImage::fromData(data);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace vb
