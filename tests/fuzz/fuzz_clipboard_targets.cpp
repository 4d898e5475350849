// Decoders of what other programs put on the X11 clipboard: text targets,
// HTML with its page address, uri-lists, RTF, and the target lists that
// choose among them. Besides not crashing, the HTML block must always be
// consistent and uri-lists must read back what they were built from.
#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/HtmlClipboardBlock.h"
#include "platform/x11/SnapshotReader.h"
#include "platform/x11/TargetTextCodec.h"
#include "platform/x11/UriList.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Finds the first occurrence of name, skips it and the one separator character after it, and reads
// up to ten characters as a number. A missing name or text that is not a number aborts the run.
qsizetype headerNumber(const QByteArray &block, const char *name) {
    const qsizetype at = block.indexOf(name);
    if (at < 0)
        std::abort();
    bool ok = false;
    const qsizetype value = block.mid(at + qstrlen(name) + 1, 10).toLongLong(&ok);
    if (!ok)
        std::abort();
    return value;
}

void checkHtmlBlock(const QByteArray &html, const QString &url) {
    const QByteArray block = vb::HtmlClipboardBlock::build(html, url);
    const qsizetype startHtml = headerNumber(block, "StartHTML");
    const qsizetype endHtml = headerNumber(block, "EndHTML");
    const qsizetype startFragment = headerNumber(block, "StartFragment");
    const qsizetype endFragment = headerNumber(block, "EndFragment");
    // EndHTML must equal the block's length, and the offsets must run StartHTML ≤ StartFragment ≤
    // EndFragment ≤ EndHTML. From StartHTML on, the block must be the given HTML with every NUL
    // byte removed.
    if (endHtml != block.size() || startHtml > startFragment || startFragment > endFragment ||
        endFragment > endHtml || block.contains('\0') ||
        block.mid(startHtml) != QByteArray(html).replace('\0', QByteArray()))
        std::abort();
    // The address stays on its one header line.
    const qsizetype lines = block.left(startHtml).count('\n');
    // The header before StartHTML holds five newlines, or six when an address is given. An address
    // that carried its own newline would push the count to seven and abort.
    if (lines != 5 && !(lines == 6 && !url.isEmpty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Each text target's name is passed as both arguments. The decoded text is thrown away; only a
    // crash counts.
    for (const char *target :
         {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=utf-16", "text/plain",
          "STRING", "TEXT", "COMPOUND_TEXT"})
        (void)vb::TargetTextCodec::decode(target, target, input);

    const QByteArray html = vb::HtmlClipboardBlock::htmlToUtf8(input);
    const QString mozUrl = vb::HtmlClipboardBlock::sourceUrl("text/x-moz-url-priv", input);
    const QString chromiumUrl = vb::HtmlClipboardBlock::sourceUrl("chromium/x-source-url", input);
    // One block is built from the converted HTML with the Mozilla address, the other from the raw
    // input with the Chromium address.
    checkHtmlBlock(html, mozUrl);
    checkHtmlBlock(input, chromiumUrl);

    const QStringList files = vb::UriList::parseFiles(input);
    QStringList absolute;
    for (const QString &file : files) {
        // Only paths without "." or ".." segments, doubled slashes or a trailing slash ("/" alone
        // is allowed) go into the round trip. For example, "/a/../b" is left out.
        if (!file.contains(QLatin1String("/./")) && !file.contains(QLatin1String("/../")) &&
            !file.contains(QLatin1String("//")) && !file.endsWith(QLatin1String("/.")) &&
            !file.endsWith(QLatin1String("/..")) && (file.size() == 1 || !file.endsWith(u'/')))
            absolute.append(file);
    }
    // Building a uri-list and parsing it again must return the same paths in the same order.
    if (vb::UriList::parseFiles(vb::UriList::build(absolute)) != absolute)
        std::abort();

    (void)vb::SnapshotReader::decodeRichText(input);

    // Each input line is treated as a target name. Choosing formats and candidates from these
    // lists only has to not crash.
    const QByteArrayList targets = input.split('\n');
    (void)vb::ClipboardTargets::formatsOf(targets);
    for (const vb::ClipboardFormat format :
         {vb::ClipboardFormat::UnicodeText, vb::ClipboardFormat::Bitmap,
          vb::ClipboardFormat::FileList})
        (void)vb::ClipboardTargets::candidates(format, targets);
    return 0;
}
