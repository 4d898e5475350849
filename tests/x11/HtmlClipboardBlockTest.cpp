/*
 * Checks that HtmlClipboardBlock turns HTML taken from X11 owners into a block of header lines
 * followed by the HTML, with byte offsets in the header. Each test feeds htmlToUtf8, sourceUrl or
 * build with recorded copies or hand-made bytes. parse then reopens the built block the way a
 * reader would, using the four offsets in its header, and checks the slices. parse and headerValue
 * report problems through non-fatal expectations, so a malformed block still yields a ParsedBlock
 * and the test goes on to its own checks.
 */
#include "platform/x11/HtmlClipboardBlock.h"

#include "RecordedCopy.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using vb::HtmlClipboardBlock;
using vb::test::RecordedCopy;

namespace {

// The block read back the way the capture reads it.
struct ParsedBlock {
    QByteArray html;     // StartHTML..EndHTML
    QByteArray fragment; // StartFragment..EndFragment
    QString sourceUrl;
    bool hasSourceUrl = false;
};

// Finds "<name>:" followed by exactly ten digits and a CR at the end of a line, such as
// "StartHTML:0000000105\r", searching only the first 200 bytes where the header sits. A missing
// line fails the expectation and returns 0, since toLongLong of an empty capture is 0.
qsizetype headerValue(const QByteArray &block, const char *name) {
    const QRegularExpression line(QStringLiteral("^%1:(\\d{10})\\r$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(block.left(200)));
    EXPECT_TRUE(match.hasMatch()) << name;
    return match.captured(1).toLongLong();
}

ParsedBlock parse(const QByteArray &block) {
    // Version must come first and StartHTML second; the other header lines are found by name
    // wherever they sit.
    EXPECT_TRUE(block.startsWith("Version:0.9\r\nStartHTML:"));
    const qsizetype startHtml = headerValue(block, "StartHTML");
    const qsizetype endHtml = headerValue(block, "EndHTML");
    const qsizetype startFragment = headerValue(block, "StartFragment");
    const qsizetype endFragment = headerValue(block, "EndFragment");
    // EndHTML must equal the block's size, so the HTML runs to the very end with nothing after it;
    // the three checks below keep the fragment inside the HTML.
    EXPECT_EQ(endHtml, block.size());
    EXPECT_LE(startHtml, startFragment);
    EXPECT_LE(startFragment, endFragment);
    EXPECT_LE(endFragment, endHtml);
    ParsedBlock parsed;
    parsed.html = block.mid(startHtml, endHtml - startHtml);
    parsed.fragment = block.mid(startFragment, endFragment - startFragment);
    // Everything before StartHTML is header, and SourceURL is searched for only there, so a
    // "SourceURL:" inside the HTML is never taken for it.
    const QByteArray header = block.left(startHtml);
    const qsizetype url = header.indexOf("SourceURL:");
    parsed.hasSourceUrl = url >= 0;
    if (parsed.hasSourceUrl) {
        const qsizetype end = header.indexOf("\r\n", url);
        // The URL line must end exactly where the HTML starts, so a SourceURL placed earlier in
        // the header fails here.
        EXPECT_EQ(end + 2, header.size()) << "SourceURL is the last header line";
        // 10 is the length of "SourceURL:"; the value runs up to the CR LF and is read as UTF-8.
        parsed.sourceUrl = QString::fromUtf8(header.mid(url + 10, end - url - 10));
    }
    return parsed;
}

TEST(HtmlClipboardBlock, FirefoxCopyCarriesItsPageAddress) {
    const RecordedCopy firefox = RecordedCopy::load(QStringLiteral("firefox"));
    const QByteArray html = HtmlClipboardBlock::htmlToUtf8(firefox.bytes("text/html"));
    EXPECT_EQ(html, firefox.bytes("text/html")); // already UTF-8, declared so
    const QString url =
        HtmlClipboardBlock::sourceUrl("text/x-moz-url-priv", firefox.bytes("text/x-moz-url-priv"));
    EXPECT_EQ(url, QStringLiteral("file:///home/user/clipsamples/www/page.html"));

    // The page address from text/x-moz-url-priv must come back out of the SourceURL line that
    // build writes.
    const ParsedBlock block = parse(HtmlClipboardBlock::build(html, url));
    EXPECT_EQ(block.html, html);
    // No markers and no body: the whole HTML is the fragment.
    EXPECT_EQ(block.fragment, html);
    EXPECT_EQ(block.sourceUrl, url);
}

TEST(HtmlClipboardBlock, ChromiumFragmentIsUtf8WithoutACharset) {
    const RecordedCopy chromium = RecordedCopy::load(QStringLiteral("chromium"));
    const QByteArray html = HtmlClipboardBlock::htmlToUtf8(chromium.bytes("text/html"));
    // Chromium declares no charset, yet the non-ASCII text must come out as UTF-8 rather than be
    // read as Latin-1.
    EXPECT_TRUE(QString::fromUtf8(html).contains(QStringLiteral("Gr\u00fc\u00dfe \u20ac")));
    const QString url = HtmlClipboardBlock::sourceUrl("chromium/x-source-url",
                                                      chromium.bytes("chromium/x-source-url"));
    EXPECT_EQ(url, QStringLiteral("file:///home/user/clipsamples/www/page.html"));
    EXPECT_EQ(parse(HtmlClipboardBlock::build(html, url)).sourceUrl, url);
}

TEST(HtmlClipboardBlock, FragmentComesFromMarkersElseFromTheBody) {
    // Qt marks the fragment with comments.
    const RecordedCopy qt = RecordedCopy::load(QStringLiteral("qt6-qtextedit-probe"));
    const QByteArray qtHtml = HtmlClipboardBlock::htmlToUtf8(qt.bytes("text/html"));
    const ParsedBlock qtBlock = parse(HtmlClipboardBlock::build(qtHtml, QString()));
    EXPECT_FALSE(qtBlock.hasSourceUrl);
    // Here the markers, not the body, bound the fragment, so it begins with the styled span.
    EXPECT_TRUE(qtBlock.fragment.startsWith("<span style=\" font-size:xx-large;"));
    EXPECT_TRUE(qtBlock.fragment.endsWith("\xf0\x9f\x98\x80"));

    // LibreOffice sends a whole document, ended by a NUL.
    const RecordedCopy writer = RecordedCopy::load(QStringLiteral("lo-writer-gen"));
    const QByteArray raw = writer.bytes("text/html");
    // Asserted so that the chopped(1) comparison below can never drop a real character.
    ASSERT_TRUE(raw.endsWith('\0'));
    const QByteArray writerHtml = HtmlClipboardBlock::htmlToUtf8(raw);
    // htmlToUtf8 drops just that final NUL and keeps every other byte as sent.
    EXPECT_EQ(writerHtml, raw.chopped(1));
    const ParsedBlock writerBlock = parse(HtmlClipboardBlock::build(writerHtml, QString()));
    // Without markers the fragment is the body's content: the body tags themselves are cut off,
    // while the closing html tag stays in the HTML part.
    EXPECT_TRUE(writerBlock.fragment.trimmed().startsWith("<"));
    EXPECT_FALSE(writerBlock.fragment.contains("<body"));
    EXPECT_FALSE(writerBlock.fragment.contains("</body"));
    EXPECT_TRUE(writerBlock.html.endsWith("</html>"));

    // Body tags are matched without regard to case and with attributes, and only what lies between
    // them becomes the fragment.
    const QByteArray synthetic = "<html><BODY class=x>in body</BODY></html>";
    EXPECT_EQ(parse(HtmlClipboardBlock::build(synthetic, QString())).fragment, "in body");
    // "<bodyguard>" starts like "<body" but is no body tag, so the fragment falls back to the
    // whole HTML.
    const QByteArray bodyless = "<bodyguard>x</bodyguard>";
    EXPECT_EQ(parse(HtmlClipboardBlock::build(bodyless, QString())).fragment, bodyless);
    // A start marker with no end marker runs the fragment to the end of the HTML, giving "tail".
    const QByteArray unclosed = "<b><!--StartFragment-->tail";
    EXPECT_EQ(parse(HtmlClipboardBlock::build(unclosed, QString())).fragment, "tail");
}

TEST(HtmlClipboardBlock, OffsetsCountBytesAndUrlsKeepOneLine) {
    // Each of these characters takes several UTF-8 bytes, so offsets counted in characters would
    // cut the slices below in the wrong places.
    const QByteArray html = QStringLiteral("<p>\u65e5\u672c\u8a9e \U0001F600</p>").toUtf8();
    // The CR LF and everything after it must go, so the URL stays on one header line and adds no
    // header line of its own.
    const QString url = QStringLiteral("https://example.com/\u00fc?q=1\r\nInjected:1");
    const QByteArray built = HtmlClipboardBlock::build(html, url);
    const ParsedBlock block = parse(built);
    EXPECT_EQ(block.html, html);
    EXPECT_EQ(block.sourceUrl, QStringLiteral("https://example.com/\u00fc?q=1"));
    EXPECT_FALSE(built.contains("Injected"));

    // Readers stop at the first NUL, so none may be left in the block.
    const QByteArray withNuls = HtmlClipboardBlock::build(QByteArray("<p>a\0b</p>", 10),
                                                          QStringLiteral("https://x.example/") +
                                                              QChar(u'\0') + QStringLiteral("\t?"));
    EXPECT_FALSE(withNuls.contains('\0'));
    const ParsedBlock cleaned = parse(withNuls);
    EXPECT_EQ(cleaned.html, "<p>ab</p>");
    EXPECT_EQ(cleaned.sourceUrl, QStringLiteral("https://x.example/?"));
}

TEST(HtmlClipboardBlock, RecognisesEncodings) {
    const QString text = QStringLiteral("<p>Gr\u00fc\u00dfe \u20ac</p>");
    const QByteArray utf8 = text.toUtf8();
    // Splits each UTF-16 unit into its low and high byte; this works because every character of
    // text fits in one unit.
    QByteArray utf16le;
    for (const QChar ch : text) {
        utf16le.append(char(ch.unicode() & 0xff));
        utf16le.append(char(ch.unicode() >> 8));
    }
    QByteArray utf16be;
    for (const QChar ch : text) {
        utf16be.append(char(ch.unicode() >> 8));
        utf16be.append(char(ch.unicode() & 0xff));
    }
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray expected;
    };
    // The five Unicode cases must all become the same utf8; the marked UTF-16LE case also ends
    // with a two-byte NUL that must be dropped.
    const Case cases[] = {
        {"UTF-8 with a mark", "\xef\xbb\xbf" + utf8, utf8},
        {"UTF-16LE with a mark", "\xff\xfe" + utf16le + QByteArray(2, '\0'), utf8},
        {"UTF-16BE with a mark", "\xfe\xff" + utf16be, utf8},
        {"UTF-16LE without a mark", utf16le, utf8},
        {"UTF-16BE without a mark", utf16be, utf8},
        {"Latin-1 declared",
         "<meta charset=\"ISO-8859-1\"><p>Gr\xfc\xdf"
         "e</p>",
         QStringLiteral("<meta charset=\"ISO-8859-1\"><p>Gr\u00fc\u00dfe</p>").toUtf8()},
        {"no charset, not UTF-8",
         "<p>Gr\xfc\xdf"
         "e</p>",
         QStringLiteral("<p>Gr\u00fc\u00dfe</p>").toUtf8()},
        {"UTF-8 declared but broken", "<meta charset=utf-8><p>\xfc</p>",
         QStringLiteral("<meta charset=utf-8><p>\u00fc</p>").toUtf8()},
        {"NUL terminated", utf8 + '\0', utf8},
        {"empty", QByteArray(), QByteArray()},
    };
    // Bytes that are not valid UTF-8 are read as Latin-1 whether no charset is declared or UTF-8
    // is, a single trailing NUL is dropped, and empty input stays empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlClipboardBlock::htmlToUtf8(c.bytes), c.expected);
    }
}

TEST(HtmlClipboardBlock, SourceUrlTakesTheFirstLine) {
    // Builds the Mozilla target as UTF-16LE by following each ASCII byte with a zero byte; only
    // the first line, the URL, is kept and the title after it is ignored.
    QByteArray mozUrl;
    for (const char c : QByteArray("https://a.example/x\nTitle")) {
        mozUrl.append(c);
        mozUrl.append('\0');
    }
    EXPECT_EQ(HtmlClipboardBlock::sourceUrl("text/x-moz-url-priv", mozUrl),
              QStringLiteral("https://a.example/x"));
    // The 22-byte length keeps the trailing NUL; the leading blank, the CR LF and the NUL are all
    // trimmed away.
    EXPECT_EQ(HtmlClipboardBlock::sourceUrl("chromium/x-source-url",
                                            QByteArray(" https://b.example/\r\n\0", 22)),
              QStringLiteral("https://b.example/"));
    // A single byte is shorter than one UTF-16 unit, and sourceUrl gives an empty string for it.
    EXPECT_TRUE(HtmlClipboardBlock::sourceUrl("text/x-moz-url-priv", QByteArray("x")).isEmpty());
}

} // namespace
