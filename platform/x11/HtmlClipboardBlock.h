#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

// The HTML clipboard block the capture parses: header lines, then the HTML.
//
//   Version:0.9
//   StartHTML:0000000105
//   EndHTML:0000000347
//   StartFragment:0000000141
//   EndFragment:0000000311
//   SourceURL:https://example.com/page      (only when the address is known)
//   <html>...
//
// Lines end in CR LF; every offset counts bytes from the start of the block
// and is written with ten digits, so the header's length does not depend on
// the values. The HTML is UTF-8. Pure functions.
class HtmlClipboardBlock {
public:
    // The HTML of a text/html answer as UTF-8. A byte-order mark means
    // UTF-16 (or UTF-8) as it says; UTF-16 without a mark is recognised by
    // its zero bytes. Otherwise a charset in the first kilobytes (a meta
    // element) decides; UTF-8 and Latin-1 are known, and HTML without a
    // charset (Chromium's fragments) is UTF-8 when it is valid UTF-8 and
    // Latin-1 otherwise. Trailing NULs (LibreOffice ends with one) are
    // dropped.
    static QByteArray htmlToUtf8(const QByteArray &bytes);

    // The page address an owner put in `target` next to its HTML: Firefox's
    // text/x-moz-url-priv is UTF-16LE without a mark, Chromium's
    // chromium/x-source-url ASCII. Only the first line counts, trimmed;
    // empty when there is none.
    static QString sourceUrl(const QByteArray &target, const QByteArray &bytes);

    // The block for `html` (UTF-8). The fragment is what lies between the
    // <!--StartFragment--> and <!--EndFragment--> comments when the HTML has
    // them, else the content of its body element, else the whole HTML. A
    // SourceURL line is written when `sourceUrl` is not empty (cut at its
    // first line break, control characters dropped). NUL bytes are dropped
    // from the HTML, as readers of the block stop at the first one.
    static QByteArray build(const QByteArray &html, const QString &sourceUrl);
};

} // namespace vb
