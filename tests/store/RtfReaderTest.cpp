/*
 * Tests RtfReader in its two forms: read(), which fills a QTextDocument with formatted text,
 * lists, tables and pictures, and the static plainText(), whose result must match
 * DocumentText::plainText() of the read document. Documents saved by word processors or copied to
 * the clipboard come from fixture files. Small inline RTF texts cover code pages, Unicode escapes,
 * special characters, paragraphs, destinations, tables, lists, colours and picture encodings. The
 * helpers locate text, blocks, tables and images in the document so that each check looks at one
 * piece of it. A last group feeds malformed and extreme input and requires only that reading
 * succeeds and that both forms agree.
 */
#include "store/RtfReader.h"

#include "store/DocumentText.h"
#include "store/RtfTableAssembler.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

using vb::DocumentText;
using vb::RtfReader;

namespace {

QByteArray rtf(const char *body) {
    return QByteArray(body);
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions returning
// void; after a failed read the document's text is still returned.
QString readPlain(const QByteArray &bytes) {
    QTextDocument document;
    EXPECT_TRUE(RtfReader().read(bytes, document));
    return DocumentText::plainText(document);
}

// The character format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument &document, const QString &text) {
    // The cursor goes one past the match because QTextCursor::charFormat() reports the character
    // before the cursor, so at the match index it would give the preceding character's format.
    const qsizetype at = document.toPlainText().indexOf(text);
    EXPECT_GE(at, 0) << "no " << text.toStdString();
    // QTextCursor needs a non-const document; this cursor only reads.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(int(at) + 1);
    return cursor.charFormat();
}

// Returns the first block containing the text; otherwise it records a failure and returns an
// invalid block, whose textList() is null for the caller.
QTextBlock blockWith(const QTextDocument &document, const QString &text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    ADD_FAILURE() << "no block with " << text.toStdString();
    return {};
}

QString family(const QTextCharFormat &format) {
    // value(0) gives an empty string when the format names no family.
    return format.fontFamilies().toStringList().value(0);
}

// The image formats of the document's pictures, in order.
QList<QTextImageFormat> images(const QTextDocument &document) {
    QList<QTextImageFormat> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A picture is a fragment whose char format is an image format, taking one U+FFFC
            // character in the text.
            if (it.fragment().charFormat().isImageFormat())
                result.append(it.fragment().charFormat().toImageFormat());
        }
    }
    return result;
}

QImage resourceImage(const QTextDocument &document, const QTextImageFormat &format) {
    // The picture's image is stored as a document resource under the format's name; a missing
    // resource gives a null QImage.
    return document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

QByteArray encoded(const QImage &image, const char *format) {
    // Encodes in memory with Qt's writer for the named format; the bytes stay empty if that format
    // cannot be written.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage testImage(int width, int height) {
    // Neighbouring pixels differ, so a lossless round trip can be compared exactly; for example,
    // pixel (1, 2) is qRgb(40, 120, 60).
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256));
    return image;
}

QByteArray pictRtf(const QByteArray &kind, const QByteArray &data, const QByteArray &extra = {}) {
    // Puts the picture between the letters a and b, with its data in hex after any extra control
    // words, so a shown picture reads as "a", U+FFFC, "b" and a dropped one as "ab".
    return "{\\rtf1 a{\\pict\\" + kind + extra + " " + data.toHex() + "}b}";
}

// The smallest enhanced metafile header a renderer would be given: record type 1, size 88,
// the " EMF" signature at offset 40.
QByteArray emfHeader() {
    QByteArray bytes(88, '\0');
    qToLittleEndian<quint32>(1, bytes.data());
    qToLittleEndian<quint32>(88, bytes.data() + 4);
    bytes.replace(40, 4, " EMF");
    qToLittleEndian<quint32>(88, bytes.data() + 48);
    return bytes;
}

// ---- Documents written by a real word processor ---------------------------------------------

struct FixtureText {
    // A path relative to the fixture directory, read with readFixture().
    const char *file;
    const char *text;
};

class RtfFixtureText : public ::testing::TestWithParam<FixtureText> {};

// The plain text of each document, and plainText() giving exactly what the document gives.
TEST_P(RtfFixtureText, PlainTextMatchesTheDocument) {
    const QByteArray bytes = vb::test::readFixture(QString::fromUtf8(GetParam().file));
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(bytes, document));
    EXPECT_EQ(DocumentText::plainText(document).toStdString(), std::string(GetParam().text));
    EXPECT_EQ(RtfReader::plainText(bytes).toStdString(), std::string(GetParam().text));
}

// The expected texts show what the reader keeps: a table row's cells joined by tabs, a picture as
// U+FFFC, and no bullet or number glyphs for lists the document builds itself.
INSTANTIATE_TEST_SUITE_P(
    LibreOffice, RtfFixtureText,
    ::testing::Values(
        FixtureText{"rtf/01-formatting-via-odt.rtf",
                    "Formatting sample\n"
                    "Plain text, bold, italic, underline, strikethrough, all three, x2 and H2O.\n"
                    "dark red, green, blue, yellow highlight.\n"
                    "8pt 12pt 18pt 28pt\n"
                    "Liberation Sans, Liberation Mono, DejaVu Serif."},
        FixtureText{"rtf/02-lists-alignment-via-odt.rtf",
                    "Bullets:\nfirst bullet\nsecond bullet\nnested bullet\nthird bullet\n"
                    "Numbered:\none\ntwo\nthree\n"
                    "Left aligned paragraph.\nCentered paragraph.\nRight aligned paragraph.\n"
                    "Justified paragraph with enough words to wrap over more than one line so "
                    "that justification is visible in the output of the word processor when it "
                    "is rendered at normal page width.\n"
                    "Indented by one inch."},
        FixtureText{"rtf/03-table-via-odt.rtf",
                    "A table:\nItem\tQty\tPrice \u20ac\n\u00c4pfel\t3\t1,50\nBold cell\t10\t2,25\n"
                    "Merged cells (colspan)\tshaded\nAfter the table."},
        FixtureText{"rtf/03-table-via-docx.rtf",
                    "A table:\nItem\tQty\tPrice \u20ac\n\u00c4pfel\t3\t1,50\nBold cell\t10\t2,25\n"
                    "Merged cells (colspan)\tshaded\nAfter the table."},
        FixtureText{"rtf/04-picture-via-odt.rtf",
                    "Text before the picture.\n\ufffc\nText after the picture, bold."},
        FixtureText{
            "rtf/05-unicode-via-odt.rtf",
            "German: Gr\u00fc\u00dfe aus K\u00f6ln, \u00c4\u00d6\u00dc \u00e4\u00f6\u00fc "
            "\u00df\n"
            "Currency: \u20ac \u00a3 \u00a5 \u00a2\n"
            "Japanese: \u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\n"
            "Chinese: \u4e2d\u6587\u6587\u672c\n"
            "Greek: \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1; Cyrillic: "
            "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440\n"
            "Hebrew (RTL): \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd; Arabic (RTL): "
            "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n"
            "Emoji (astral plane): \U0001F600 \U0001F389\n"
            "Typography: \u201ccurly quotes\u201d \u2018single\u2019 \u2014 em dash "
            "\u2013 en dash \u2026 ellipsis, non-breaking space:[ ]"}));

// Pandoc writes bullets and numbers as literal text, and ends each cell with \par.
INSTANTIATE_TEST_SUITE_P(
    OtherWriters, RtfFixtureText,
    ::testing::Values(
        FixtureText{"rtf/06-pandoc.rtf",
                    "Pandoc sample\nPlain, bold, italic, code and a link.\n"
                    "\u2022\tfirst bullet\n\u2022\tsecond bullet\n1.\tone\n2.\ttwo\n"
                    "Name\tQty\n\u00c4pfel\t3\nBirnen\t10\n\n"
                    "Unicode: Gr\u00fc\u00dfe \u20ac \u65e5\u672c\u8a9e \U0001F600 "
                    "\u201cquotes\u201d \u2014 dash"},
        FixtureText{"rtf/07-abiword.rtf",
                    "Plain, bold, italic, underlined, red, 20 point, mono.\nCentered paragraph.\n"
                    "first bullet\nsecond bullet\nName\tQty\n\u00c4pfel\t3\n\n"
                    "Unicode: Gr\u00fc\u00dfe \u20ac \u0395\u03bb\u03bb\u03b7\u03bd\u03b9"
                    "\u03ba\u03ac \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c\u8a9e\n\n"}));

// What LibreOffice puts on the clipboard as RTF reads as the text it offers as UTF-8 (Calc's
// text ends every row with a line feed; the RTF's last row ends the document).
TEST(RtfReaderTest, ClipboardRtfReadsAsTheClipboardText) {
    const QString writer = RtfReader::plainText(
        vb::test::readFixture(QStringLiteral("rtf/lo-writer-clipboard.rtf.bin")));
    EXPECT_EQ(writer, QString::fromUtf8(
                          vb::test::readFixture(QStringLiteral("rtf/lo-writer-clipboard.txt"))));
    const QString calc = RtfReader::plainText(
        vb::test::readFixture(QStringLiteral("rtf/lo-calc-clipboard.rtf.bin")));
    EXPECT_EQ(calc + u'\n', QString::fromUtf8(vb::test::readFixture(
                                QStringLiteral("rtf/lo-calc-clipboard.txt"))));
}

TEST(RtfReaderTest, CharacterFormattingOfAWordProcessorDocument) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        vb::test::readFixture(QStringLiteral("rtf/01-formatting-via-odt.rtf")), document));

    const QTextCharFormat heading = formatOf(document, QStringLiteral("Formatting sample"));
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.fontPointSize(), 24);
    EXPECT_EQ(family(heading), QStringLiteral("Liberation Serif"));

    // Body text: the \deff font, no size of its own, nothing else.
    const QTextCharFormat plain = formatOf(document, QStringLiteral("Plain text"));
    EXPECT_EQ(family(plain), QStringLiteral("Liberation Serif"));
    // The plain run must carry no size, weight or colour properties at all, not properties set to
    // default values.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));

    EXPECT_EQ(formatOf(document, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(document, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatOf(document, QStringLiteral("underline")).fontUnderline());
    EXPECT_TRUE(formatOf(document, QStringLiteral("strikethrough")).fontStrikeOut());
    const QTextCharFormat all = formatOf(document, QStringLiteral("all three"));
    EXPECT_TRUE(all.fontWeight() == QFont::Bold && all.fontItalic() && all.fontUnderline());
    // The italic of "all three" ends before the comma that follows it.
    EXPECT_FALSE(formatOf(document, QStringLiteral(", all")).fontItalic());

    // The '2' of "x2" is raised and the '2' of "H2O" is lowered.
    EXPECT_EQ(formatOf(document, QStringLiteral("2 and")).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(document, QStringLiteral("2O")).verticalAlignment(),
              QTextCharFormat::AlignSubScript);

    EXPECT_EQ(formatOf(document, QStringLiteral("dark red")).foreground().color(),
              QColor(0xc00000));
    EXPECT_EQ(formatOf(document, QStringLiteral("green")).foreground().color(), QColor(0x00b050));
    EXPECT_EQ(formatOf(document, QStringLiteral("blue,")).foreground().color(), QColor(0x0070c0));
    const QTextCharFormat highlight = formatOf(document, QStringLiteral("yellow highlight"));
    EXPECT_EQ(highlight.background().color(), QColor(0xffff00));
    // A highlight sets only the background; the text keeps no foreground of its own.
    EXPECT_FALSE(highlight.hasProperty(QTextFormat::ForegroundBrush));

    EXPECT_EQ(formatOf(document, QStringLiteral("8pt")).fontPointSize(), 8);
    EXPECT_EQ(formatOf(document, QStringLiteral("12pt")).fontPointSize(), 12);
    EXPECT_EQ(formatOf(document, QStringLiteral("18pt")).fontPointSize(), 18);
    EXPECT_EQ(formatOf(document, QStringLiteral("28pt")).fontPointSize(), 28);

    EXPECT_EQ(family(formatOf(document, QStringLiteral("Liberation Sans"))),
              QStringLiteral("Liberation Sans"));
    EXPECT_EQ(family(formatOf(document, QStringLiteral("Liberation Mono"))),
              QStringLiteral("Liberation Mono"));
    EXPECT_EQ(family(formatOf(document, QStringLiteral("DejaVu Serif"))),
              QStringLiteral("DejaVu Serif"));
}

TEST(RtfReaderTest, ListsAndAlignmentOfAWordProcessorDocument) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        vb::test::readFixture(QStringLiteral("rtf/02-lists-alignment-via-odt.rtf")), document));

    // The three top-level bullets share one QTextList; the nested item forms its own list one
    // indent deeper, so the outer list counts three items, not four.
    QTextList *bullets = blockWith(document, QStringLiteral("first bullet")).textList();
    ASSERT_TRUE(bullets);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(bullets->format().indent(), 1);
    EXPECT_EQ(blockWith(document, QStringLiteral("third bullet")).textList(), bullets);
    EXPECT_EQ(bullets->count(), 3);
    QTextList *nested = blockWith(document, QStringLiteral("nested bullet")).textList();
    ASSERT_TRUE(nested);
    EXPECT_NE(nested, bullets);
    EXPECT_EQ(nested->format().indent(), 2);

    QTextList *numbers = blockWith(document, QStringLiteral("one")).textList();
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(numbers->count(), 3);
    // itemText() gives the label Qt draws, so the third item reads "3.".
    EXPECT_EQ(numbers->itemText(blockWith(document, QStringLiteral("three"))),
              QStringLiteral("3."));

    EXPECT_FALSE(blockWith(document, QStringLiteral("Bullets:")).textList());
    EXPECT_FALSE(blockWith(document, QStringLiteral("Indented")).textList());
    // Bullet glyphs are not copied into the document as U+2022 characters.
    EXPECT_FALSE(document.toPlainText().contains(QChar(0x2022)));

    const auto alignment = [&](const char *text) {
        return blockWith(document, QString::fromUtf8(text)).blockFormat().alignment();
    };
    EXPECT_EQ(alignment("Left aligned"), Qt::AlignLeft);
    // A centred paragraph compares as AlignHCenter, the horizontal flag alone.
    EXPECT_EQ(alignment("Centered"), Qt::AlignHCenter);
    EXPECT_EQ(alignment("Right aligned"), Qt::AlignRight);
    EXPECT_EQ(alignment("Justified"), Qt::AlignJustify);
}

TEST(RtfReaderTest, TableCellsKeepTheirFormatting) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(vb::test::readFixture(QStringLiteral("rtf/03-table-via-odt.rtf")),
                                 document));
    // Formatting inside cells is read per cell: only one cell is bold, and each cell keeps its own
    // alignment.
    EXPECT_EQ(formatOf(document, QStringLiteral("Bold cell")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatOf(document, QStringLiteral("10")).hasProperty(QTextFormat::FontWeight));
    EXPECT_EQ(blockWith(document, QStringLiteral("Item")).blockFormat().alignment(),
              Qt::AlignHCenter);
    EXPECT_EQ(blockWith(document, QStringLiteral("1,50")).blockFormat().alignment(),
              Qt::AlignRight);
    EXPECT_EQ(blockWith(document, QStringLiteral("Merged")).blockFormat().alignment(),
              Qt::AlignLeft);
}

// ---- Tables -----------------------------------------------------------------------------------

QList<QTextTable *> tablesOf(const QTextDocument &document) {
    // Collects only tables directly in the root frame, so a table inside a cell or another frame
    // is not counted.
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    return tables;
}

// A table as text: rows separated by " / ", cells by " | ", a cell's paragraphs by '\n', a
// merged cell followed by its span as "[rows x columns]"; the positions it covers left out.
std::string shapeOf(const QTextTable &table) {
    QStringList rows;
    for (int row = 0; row < table.rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // Positions covered by a merged cell return that cell, with its own top-left row and
            // column, so each cell is listed once; "wide[1x2]" at column 0 also answers
            // cellAt(row, 1) and is skipped there.
            if (cell.row() != row || cell.column() != column)
                continue;
            QStringList paragraphs;
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                paragraphs.append(it.currentBlock().text());
            QString text = paragraphs.join(u'\n');
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                text += QStringLiteral("[%1x%2]").arg(cell.rowSpan()).arg(cell.columnSpan());
            cells.append(text);
        }
        rows.append(cells.join(QStringLiteral(" | ")));
    }
    return rows.join(QStringLiteral(" / ")).toStdString();
}

struct TableCase {
    const char *name;
    const char *source; // RTF, or the fixture holding it
    const char *shape;  // shapeOf() the document's one table
    const char *text;   // the plain text; null when another test checks it
};

class RtfTableCase : public ::testing::TestWithParam<TableCase> {};

// Rows and cells become one QTextTable; the plain text has a line per row, cells separated by
// tabs, and plainText() agrees with the document.
TEST_P(RtfTableCase, ReadsAsATable) {
    // Inline RTF starts with '{'; anything else is a fixture path.
    const QByteArray bytes = QByteArray(GetParam().source).startsWith('{')
                                 ? QByteArray(GetParam().source)
                                 : vb::test::readFixture(QString::fromUtf8(GetParam().source));
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(bytes, document));
    const QList<QTextTable *> tables = tablesOf(document);
    // Each case must give exactly one top-level table.
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(shapeOf(*tables.first()), GetParam().shape);
    const QString text = DocumentText::plainText(document);
    if (GetParam().text) {
        EXPECT_EQ(text.toStdString(), GetParam().text);
    }
    // plainText() must match the document even when the expected text is left to another test.
    EXPECT_EQ(RtfReader::plainText(bytes), text);
}

// Fixtures from different writers; the last argument names each test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Writers, RtfTableCase,
    ::testing::Values(
        TableCase{"CalcRange", "rtf/lo-calc-clipboard.rtf.bin",
                  "Name | Qty | Price / \u00c4pfel | 3 | 1.5 / Comma, Inc | 10 | 2.25 / "
                  "\u65e5\u672c | 7 | 0.5",
                  "Name\tQty\tPrice\n\u00c4pfel\t3\t1.5\nComma, Inc\t10\t2.25\n"
                  "\u65e5\u672c\t7\t0.5"},
        // The merged row has fewer, wider cells.
        TableCase{"WriterTable", "rtf/03-table-via-odt.rtf",
                  "Item | Qty | Price \u20ac / \u00c4pfel | 3 | 1,50 / Bold cell | 10 | 2,25 / "
                  "Merged cells (colspan)[1x2] | shaded",
                  nullptr},
        TableCase{"PandocCellsEndWithPar", "rtf/06-pandoc.rtf",
                  "Name | Qty / \u00c4pfel | 3 / Birnen | 10", nullptr},
        TableCase{"AbiWordItap", "rtf/07-abiword.rtf", "Name | Qty / \u00c4pfel | 3", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// In "Merges", \clmgf and \clmrg join the first two cells of row two into "wide", \clvmgf and
// \clvmrg join the third column of rows two and three into "tall", and the last row's first \cellx
// at 2000 makes its cell cover two columns; the covered cell of row three still leaves a tab in
// "d\te\t". Rows without \cellx widen their last cell to fill the widest row, as b[1x2] and c[1x3]
// show.
INSTANTIATE_TEST_SUITE_P(
    Structure, RtfTableCase,
    ::testing::Values(
        TableCase{"Merges",
                  R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000\intbl a\cell b\cell c\cell\row)"
                  R"(\trowd\clmgf\cellx1000\clmrg\cellx2000\clvmgf\cellx3000)"
                  R"(\intbl wide\cell\cell tall\cell\row)"
                  R"(\trowd\cellx1000\cellx2000\clvmrg\cellx3000\intbl d\cell e\cell\cell\row)"
                  R"(\trowd\cellx2000\cellx3000\intbl wider cellx\cell f\cell\row})",
                  "a | b | c / wide[1x2] | tall[2x1] / d | e / wider cellx[1x2] | f",
                  "a\tb\tc\nwide\ttall\nd\te\t\nwider cellx\tf"},
        // A merge over a cell with text would lose it: the cell stays a cell.
        TableCase{"MergeIntoTextKeepsTheCell",
                  R"({\rtf1\trowd\clmgf\cellx1000\clmrg\cellx2000\clvmgf\cellx3000)"
                  R"(\intbl a\cell b\cell c\cell\row)"
                  R"(\trowd\cellx1000\cellx2000\clvmrg\cellx3000\intbl d\cell e\cell f\cell\row})",
                  "a | b | c / d | e | f", "a\tb\tc\nd\te\tf"},
        TableCase{
            "DifferingCellCounts",
            R"({\rtf1\intbl a\cell b\cell\row\intbl c\cell\row\intbl d\cell e\cell f\cell\row})",
            "a | b[1x2] / c[1x3] / d | e | f", "a\tb\nc\nd\te\tf"},
        TableCase{"MoreCellsThanCellx", R"({\rtf1\trowd\cellx1000\intbl a\cell b\cell c\cell\row})",
                  "a | b | c", "a\tb\tc"},
        TableCase{"MissingRowAtTheEnd", R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b\cell})",
                  "a | b", "a\tb"},
        TableCase{"MissingRowBeforeAParagraph", R"({\rtf1\intbl a\cell b\cell\pard c\par})",
                  "a | b", "a\tb\nc"},
        TableCase{"LastCellWithoutCell", R"({\rtf1\intbl a\cell b})", "a | b", "a\tb"},
        TableCase{"CellOutsideIntbl", R"({\rtf1 before\par a\cell b\cell\row\pard c})", "a | b",
                  "before\na\tb\nc"},
        TableCase{"ParagraphsInACell",
                  R"({\rtf1\intbl{\qc a\par}b\par\par\cell\pard\intbl\par c\cell\row})",
                  "a\nb\n | \nc", "a\nb\n\t\nc"},
        TableCase{"NestedTableIsTextOfItsCell",
                  R"({\rtf1\intbl\itap2 x\nestcell y\nestcell)"
                  R"({\*\nesttableprops\trowd\cellx500\cellx1000\nestrow}{\nonesttables\par})"
                  R"(\itap1 after\cell z\cell\row})",
                  "x\ty\nafter | z", "x\ty\nafter\tz"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfReaderTest, TableColumnWidthsInPoints) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        vb::test::readFixture(QStringLiteral("rtf/lo-calc-clipboard.rtf.bin")), document));
    ASSERT_EQ(tablesOf(document).size(), 1);
    // \trleft-30 \cellx1270 \cellx1768 \cellx2405: 1300, 498 and 637 twips.
    const QList<QTextLength> widths = tablesOf(document).first()->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    for (const QTextLength &width : widths)
        EXPECT_EQ(width.type(), QTextLength::FixedLength);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 65);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 24.9);
    EXPECT_DOUBLE_EQ(widths[2].rawValue(), 31.85);
}

// A grid too large to build (here more columns than a table may have) stays rows of
// tab-separated text.
TEST(RtfReaderTest, OversizedTableStaysText) {
    // One row of MaxColumns + 1 cells, one more than the assembler accepts.
    QByteArray bytes = "{\\rtf1\\intbl";
    for (int i = 0; i <= vb::RtfTableAssembler::MaxColumns; ++i)
        bytes += " x\\cell";
    bytes += "\\row}";
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(bytes, document));
    // No table frame is made; the row's cells stay joined by tabs.
    EXPECT_TRUE(tablesOf(document).isEmpty());
    const QString expected =
        QStringList(vb::RtfTableAssembler::MaxColumns + 1, QStringLiteral("x")).join(u'\t');
    EXPECT_EQ(DocumentText::plainText(document), expected);
    EXPECT_EQ(RtfReader::plainText(bytes), expected);
}

TEST(RtfReaderTest, EmbeddedPngOfAWordProcessorDocument) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        vb::test::readFixture(QStringLiteral("rtf/04-picture-via-odt.rtf")), document));
    const QList<QTextImageFormat> pictures = images(document);
    ASSERT_EQ(pictures.size(), 1); // the \shppict picture, not its \nonshppict copy
    const QImage image = resourceImage(document, pictures.first());
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(vb::test::readFixture(QStringLiteral("rtf/04-photo.png"))));
    // At 15 twips a pixel, 960 x 720 twips is 64 x 48 pixels, the same as the decoded image.
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
    // 960 x 720 twips is the picture's own size at 96 dpi: no size is set.
    EXPECT_FALSE(pictures.first().hasProperty(QTextFormat::ImageWidth));
}

// ---- Text decoding ----------------------------------------------------------------------------

struct TextCase {
    const char *name;
    const char *rtf;
    // Expected text as UTF-16, so characters outside the BMP can be written as \U escapes.
    const char16_t *text;
};

class RtfTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfTextCase, ReadsAs) {
    const QByteArray bytes(GetParam().rtf);
    const QString expected = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(readPlain(bytes), expected);
    EXPECT_EQ(RtfReader::plainText(bytes), expected);
}

// Each \' byte is decoded with the code page in force: \ansicpg for the document, overridden
// inside a group by the current font's \fcharset or \cpg, and 1252 when no page is given or the
// number is unknown. "RawHighBytes" shows that unescaped bytes above 127 use the same page, and
// Shift-JIS pairs two escaped bytes into one character.
INSTANTIATE_TEST_SUITE_P(
    CodePages, RtfTextCase,
    ::testing::Values(
        TextCase{"DefaultIs1252", R"({\rtf1 \'80\'e9\'9f})", u"\u20ac\u00e9\u0178"},
        TextCase{"Cp1250", R"({\rtf1\ansi\ansicpg1250 \'8a\'b9\'e8})", u"\u0160\u0105\u010d"},
        TextCase{"Cp1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041f\u0440\u0438"},
        TextCase{"Cp1253", R"({\rtf1\ansi\ansicpg1253 \'e1\'e2})", u"\u03b1\u03b2"},
        TextCase{"Cp1254", R"({\rtf1\ansi\ansicpg1254 \'f0\'fe})", u"\u011f\u015f"},
        TextCase{"Cp1255", R"({\rtf1\ansi\ansicpg1255 \'f9\'e5})", u"\u05e9\u05d5"},
        TextCase{"Cp1256", R"({\rtf1\ansi\ansicpg1256 \'e3\'d1})", u"\u0645\u0631"},
        TextCase{"Cp1257", R"({\rtf1\ansi\ansicpg1257 \'e0\'f0})", u"\u0105\u0161"},
        TextCase{"Cp1258", R"({\rtf1\ansi\ansicpg1258 \'d2\'f5})", u"\u0309\u01a1"},
        TextCase{"RawHighBytes", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0}", u"\u041f\u0440"},
        TextCase{"UnknownPageFallsBackTo1252", R"({\rtf1\ansi\ansicpg9999 \'80})", u"\u20ac"},
        TextCase{
            "FontCharsetSelectsPage",
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\'e0{\f1\'e0}\'e0})",
            u"\u00e0\u0430\u00e0"},
        TextCase{"FontCpgSelectsPage", R"({\rtf1\ansi{\fonttbl{\f1\cpg1253 Greek;}}\f1\'e1})",
                 u"\u03b1"},
        TextCase{"DefaultFontCharset", R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset238 CE;}}\'b9})",
                 u"\u0105"},
        TextCase{"ShiftJisDoubleBytes",
                 R"({\rtf1\ansi{\fonttbl{\f1\fcharset128 Mincho;}}\f1\'93\'fa\'96\'7b})",
                 u"\u65e5\u672c"}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unicode, RtfTextCase,
    ::testing::Values(
        TextCase{"FallbackSkipped", R"({\rtf1 \u8364?x})", u"\u20acx"},
        TextCase{"NegativeValue", R"({\rtf1 \u-3913?})", u"\uf0b7"},
        TextCase{"Uc0HasNoFallback", R"({\rtf1\uc0 \u8364 x})", u"\u20acx"},
        TextCase{"Uc2SkipsTwoHexBytes", R"({\rtf1\uc2\u26085\'93\'fax})", u"\u65e5x"},
        TextCase{"UcIsScopedToTheGroup", R"({\rtf1{\uc2\u8364??}\u8364?x})", u"\u20ac\u20acx"},
        TextCase{"GroupEndEndsFallback", R"({\rtf1\uc5{\u8364}abc})", u"\u20acabc"},
        TextCase{"FormattingWordEndsFallback", R"({\rtf1\uc2\u8364\b ab})", u"\u20acab"},
        TextCase{"SurrogatePairAcrossUc", R"({\rtf1\uc0 \u55357\uc1 \u56832\'3f!})",
                 u"\U0001F600!"},
        TextCase{"SurrogatePairSigned", R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
        TextCase{"WholeCodePoint", R"({\rtf1 \u128512?})", u"\U0001F600"},
        TextCase{"LoneHighSurrogate", R"({\rtf1 \u55357?x})", u"\ufffdx"},
        TextCase{"LoneHighSurrogateAtEnd", R"({\rtf1 x\u55357?})", u"x\ufffd"},
        TextCase{"LoneLowSurrogate", R"({\rtf1 \u56832?x})", u"\ufffdx"},
        TextCase{"OutOfRange", R"({\rtf1 \u-99999?\u9999999?})", u"\ufffd\ufffd"},
        TextCase{"NulDropped", R"({\rtf1 a\u0?b})", u"ab"},
        TextCase{"LineFeedIsALineBreak", R"({\rtf1 a\u10?b\'0dc})", u"a\nbc"}),
    [](const auto &info) { return std::string(info.param.name); });

// \_ gives U+2011 and \- leaves nothing. Raw line ends in the file are not text, but a backslash
// before one acts as \par, and only the first space after a control word is its delimiter, so "\b
// x" keeps one space.
INSTANTIATE_TEST_SUITE_P(
    Characters, RtfTextCase,
    ::testing::Values(TextCase{"Punctuation",
                               R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
                               u"\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
                      TextCase{"Spaces", R"({\rtf1 a\~b\emspace c\enspace d\qmspace e})",
                               u"a b\u2003c\u2002d\u2005e"},
                      TextCase{"Hyphens", R"({\rtf1 a\_b\-c})", u"a\u2011bc"},
                      TextCase{"Escapes", R"({\rtf1 \\\{\}})", u"\\{}"},
                      TextCase{"TabsAndLineBreaks", "{\\rtf1 a\\tab b\tc\\line d}", u"a\tb\tc\nd"},
                      TextCase{"LineEndsInTheFileAreNotText", "{\\rtf1 a\r\nb\nc\r}", u"abc"},
                      TextCase{"SpaceAfterControlWordIsItsDelimiter", R"({\rtf1\b  x\b0  y})",
                               u" x y"},
                      TextCase{"BackslashLineEndIsPar", "{\\rtf1 a\\\nb}", u"a\nb"}),
    [](const auto &info) { return std::string(info.param.name); });

// A final \par ends the last paragraph without opening an empty one, so "\par\par a\par\par\par"
// gives two empty paragraphs, a, and two more: "\n\na\n\n". \sect and \page end a paragraph only
// when it has content, and anything after the document's closing brace is ignored.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, RtfTextCase,
    ::testing::Values(TextCase{"TrailingParAddsNoParagraph", R"({\rtf1 a\par})", u"a"},
                      TextCase{"EmptyParagraphs", R"({\rtf1 \par\par a\par\par\par})",
                               u"\n\na\n\n"},
                      TextCase{"TextAfterLastPar", R"({\rtf1 a\par b})", u"a\nb"},
                      TextCase{"SectAndPageEndParagraphsWithContent",
                               R"({\rtf1 a\sect b\par\page c\page})", u"a\nb\nc"},
                      TextCase{"EmptyDocument", R"({\rtf1})", u""},
                      TextCase{"ContentAfterTheDocumentIsIgnored", R"({\rtf1 a}b})", u"a"}),
    [](const auto &info) { return std::string(info.param.name); });

// A \* group with an unknown word is skipped with everything nested in it, while an unknown word
// without \* leaves its text in place. In "BinarySkippedOutsidePictures", \bin3 takes the three
// bytes "}}{" after its delimiting space as data, so the next "}" closes the skipped group and "b"
// follows.
INSTANTIATE_TEST_SUITE_P(
    Destinations, RtfTextCase,
    ::testing::Values(
        TextCase{"IgnorableUnknownSkipped", R"({\rtf1 a{\*\unknown b{c}d}e})", u"ae"},
        TextCase{"UnknownWithoutStarIsText", R"({\rtf1 a{\unknown b}c})", u"abc"},
        TextCase{"KnownTablesSkipped",
                 R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1;}{\stylesheet{\s1 Normal;}})"
                 R"({\info{\title T}{\author A}}x})",
                 u"x"},
        TextCase{"FieldShowsItsResult",
                 R"({\rtf1 {\field{\*\fldinst HYPERLINK "u"}{\fldrslt link}}})", u"link"},
        TextCase{"FieldInstructionWithoutStar", R"({\rtf1 {\field{\fldinst PAGE}{\fldrslt 7}}})",
                 u"7"},
        TextCase{"HiddenText", R"({\rtf1 a{\v hidden}b\v c\v0 d})", u"abd"},
        TextCase{"HeadersFootersFootnotes", R"({\rtf1 {\header H}{\footer F}a{\footnote N}b})",
                 u"ab"},
        TextCase{"BinarySkippedOutsidePictures", "{\\rtf1 a{\\*\\x\\bin3 }}{}b}", u"ab"}),
    [](const auto &info) { return std::string(info.param.name); });

// In plain text, cells are joined by tabs and rows by line breaks, a \par inside a cell gives a
// line break, and a \par that ends a cell adds nothing. \listtext and \pntext are dropped when the
// paragraph is in a list through \ls or \pn, and kept as text otherwise.
INSTANTIATE_TEST_SUITE_P(
    TablesAndLists, RtfTextCase,
    ::testing::Values(
        TextCase{"RowIsTabSeparated",
                 R"({\rtf1\trowd\cellx1\cellx2\intbl a\cell b\cell\row\pard c\par})", u"a\tb\nc"},
        TextCase{"EmptyCellsKeepTheirTabs",
                 R"({\rtf1\intbl\cell b\cell\cell\row\intbl\cell\cell\row})", u"\tb\t\n\t"},
        TextCase{"ParInsideCellIsALineBreak", R"({\rtf1\intbl a\par b\cell c\cell\row})",
                 u"a\nb\tc"},
        TextCase{"ParEndingACellAddsNothing",
                 R"({\rtf1{\pard\intbl a\par}\cell{\pard\intbl b\par\par c\par}\cell\row})",
                 u"a\tb\n\nc"},
        TextCase{"RowWithoutRowEnd", R"({\rtf1\intbl a\cell b\cell})", u"a\tb"},
        TextCase{"ListTextDroppedInAList", R"({\rtf1{\listtext\'95\tab}\ls1\ilvl0 item\par})",
                 u"item"},
        TextCase{"ListTextKeptOutsideAList", R"({\rtf1{\listtext 1.\tab}item\par})", u"1.\titem"},
        TextCase{"PnTextDroppedWithPn",
                 R"({\rtf1{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}a\par{\pntext\'b7\tab}b})",
                 u"a\nb"}),
    [](const auto &info) { return std::string(info.param.name); });

// \pndec makes a decimal list and \pnlvlblt a bullet list; "b" has no \pn of its own but stays in
// the numbered list because no \pard comes between, while the \pard before "d" ends list
// membership.
TEST(RtfReaderTest, OldStyleNumberingBecomesAList) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        rtf(R"({\rtf1{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec}a\par{\pntext 2.\tab}b\par)"
            R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt}c\par\pard d})"),
        document));
    QTextList *numbers = blockWith(document, QStringLiteral("a")).textList();
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(blockWith(document, QStringLiteral("b")).textList(), numbers);
    QTextList *bullets = blockWith(document, QStringLiteral("c")).textList();
    ASSERT_TRUE(bullets);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_FALSE(blockWith(document, QStringLiteral("d")).textList());
}

TEST(RtfReaderTest, ListStyleFromTheListTable) {
    // A \ls without a list table is a bullet; the table's level format and bullet decide
    // otherwise: 'o' in a text font is a circle, U+F0A7 in a symbol font a square.
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        rtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01o;}})"
            R"({\listlevel\levelnfc23{\leveltext\'01\u-3929 ?;}}\listid7})"
            R"({\list{\listlevel\levelnfc4{\leveltext\'02\'00.;}}\listid8}})"
            R"({\listoverridetable{\listoverride\listid7\ls1}{\listoverride\listid8\ls2}})"
            R"(\ls1\ilvl0 circle\par\ls1\ilvl1 square\par\ls2\ilvl0 alpha\par\ls9 plain\par})"),
        document));
    const auto style = [&](const char *text) {
        QTextList *list = blockWith(document, QString::fromUtf8(text)).textList();
        return list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    };
    EXPECT_EQ(style("circle"), QTextListFormat::ListCircle);
    EXPECT_EQ(style("square"), QTextListFormat::ListSquare);
    EXPECT_EQ(style("alpha"), QTextListFormat::ListLowerAlpha);
    EXPECT_EQ(style("plain"), QTextListFormat::ListDisc);
}

TEST(RtfReaderTest, ColourTableAutoEntryAndBackgrounds) {
    QTextDocument document;
    // Entry 0 is the empty auto entry before the first ';', entry 2 is empty too and 9 is past the
    // end, so none of them sets a foreground; \highlight and \cb index the same table for the
    // background, where 3 is blue and 1 is red.
    ASSERT_TRUE(RtfReader().read(
        rtf(R"({\rtf1{\colortbl;\red255\green0\blue0;;\red0\green0\blue255;})"
            R"(\cf1 red\cf0 auto\cf2 entry\cf9 missing\plain{\highlight3 hl}{\cb1 cb}})"),
        document));
    EXPECT_EQ(formatOf(document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    for (const char *text : {"auto", "entry", "missing"}) {
        EXPECT_FALSE(
            formatOf(document, QString::fromUtf8(text)).hasProperty(QTextFormat::ForegroundBrush))
            << text;
    }
    EXPECT_EQ(formatOf(document, QStringLiteral("hl")).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(document, QStringLiteral("cb")).background().color(), QColor(255, 0, 0));
}

TEST(RtfReaderTest, PlainAndGroupsScopeCharacterFormatting) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        rtf(R"({\rtf1{\fonttbl{\f0 Alpha;}{\f1 Beta;}}\f1\fs30\b\i\ul\strike A{\b0 B}C\plain D)"
            R"(\up6 E\dn4 F\nosupersub G\super H\sub I\ul\ulnone J})"),
        document));
    // \fs counts half-points, so \fs30 is 15 pt; \b0 inside a group lasts only until the group
    // ends, so "C" is bold again.
    const QTextCharFormat a = formatOf(document, QStringLiteral("A"));
    EXPECT_EQ(family(a), QStringLiteral("Beta"));
    EXPECT_EQ(a.fontPointSize(), 15);
    EXPECT_TRUE(a.fontWeight() == QFont::Bold && a.fontItalic() && a.fontUnderline() &&
                a.fontStrikeOut());
    EXPECT_EQ(formatOf(document, QStringLiteral("B")).fontWeight(), QFont::Normal);
    EXPECT_EQ(formatOf(document, QStringLiteral("C")).fontWeight(), QFont::Bold);
    // \plain goes back to no formatting; there is no \deff, so no family either.
    EXPECT_EQ(formatOf(document, QStringLiteral("D")), QTextCharFormat());
    EXPECT_EQ(formatOf(document, QStringLiteral("E")).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(document, QStringLiteral("F")).verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatOf(document, QStringLiteral("G")).verticalAlignment(),
              QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatOf(document, QStringLiteral("H")).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(document, QStringLiteral("I")).verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    EXPECT_FALSE(formatOf(document, QStringLiteral("J")).fontUnderline());
}

// ---- Pictures ---------------------------------------------------------------------------------

TEST(RtfReaderTest, PictureEncodings) {
    const QImage image = testImage(6, 5);
    // A BMP file minus its 14-byte file header is the bitmap that \dibitmap0 carries.
    const QByteArray bmp = encoded(image, "BMP");
    struct Case {
        const char *name;
        QByteArray rtf;
    };
    // The PNG is also given as raw bytes after \bin with its length, and as hex split by spaces
    // and line ends, which must be ignored inside hex.
    const Case cases[] = {
        {"png", pictRtf("pngblip", encoded(image, "PNG"))},
        {"dib", pictRtf("dibitmap0", bmp.mid(14))},
        {"png in \\bin", "{\\rtf1 a{\\pict\\pngblip\\bin" +
                             QByteArray::number(encoded(image, "PNG").size()) + " " +
                             encoded(image, "PNG") + "}b}"},
        {"png with white space in the hex",
         "{\\rtf1 a{\\pict\\pngblip\n" + encoded(image, "PNG").toHex(' ') + "\r\n}b}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(RtfReader().read(c.rtf, document));
        EXPECT_EQ(document.toPlainText(), QStringLiteral("a\ufffcb"));
        EXPECT_EQ(RtfReader::plainText(c.rtf), QStringLiteral("a\ufffcb"));
        const QList<QTextImageFormat> pictures = images(document);
        ASSERT_EQ(pictures.size(), 1);
        // Lossless formats must give back the exact pixels once converted to the same format.
        EXPECT_EQ(resourceImage(document, pictures.first()).convertToFormat(QImage::Format_RGB32),
                  image);
    }

    // JPEG is lossy: the size is what must come through.
    const QByteArray jpeg = pictRtf("jpegblip", encoded(testImage(16, 8), "JPEG"));
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(jpeg, document));
    ASSERT_EQ(images(document).size(), 1);
    EXPECT_EQ(resourceImage(document, images(document).first()).size(), QSize(16, 8));
}

TEST(RtfReaderTest, PictureDisplaySize) {
    const QByteArray png = encoded(testImage(20, 10), "PNG");
    QTextDocument document;
    ASSERT_TRUE(RtfReader().read(
        pictRtf("pngblip", png, "\\picw20\\pich10\\picwgoal600\\pichgoal300\\picscalex50"),
        document));
    ASSERT_EQ(images(document).size(), 1);
    EXPECT_DOUBLE_EQ(images(document).first().width(), 20); // 600 twips = 40 px, at 50 %
    // \pichgoal300 is also 20 pixels and, with no \picscaley, stays unscaled.
    EXPECT_DOUBLE_EQ(images(document).first().height(), 20);
}

TEST(RtfReaderTest, PicturesThatAreNotShown) {
    const QByteArray png = encoded(testImage(4, 4), "PNG");
    // Each picture is dropped, leaving "ab": unsupported kinds, data that does not decode, data
    // that does not match its declared kind, an EMF with no renderer set, a truncated DIB, and a
    // picture inside \nonshppict or \listtext.
    const QByteArray cases[] = {
        pictRtf("wmetafile8", QByteArray(40, '\1')),
        pictRtf("macpict", png),
        pictRtf("pngblip", QByteArray("not a png")),
        pictRtf("jpegblip", png),
        pictRtf("emfblip", emfHeader()),                               // no renderer
        pictRtf("dibitmap0", QByteArray::fromHex("28000000ffffff7f")), // truncated header
        "{\\rtf1 a{\\nonshppict{\\pict\\pngblip " + png.toHex() + "}}b}",
        "{\\rtf1 a{\\listtext{\\pict\\pngblip " + png.toHex() + "}}b}",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        QTextDocument document;
        ASSERT_TRUE(RtfReader().read(bytes, document));
        EXPECT_EQ(document.toPlainText(), QStringLiteral("ab"));
        EXPECT_EQ(RtfReader::plainText(bytes), QStringLiteral("ab"));
    }
}

TEST(RtfReaderTest, MetafilesGoThroughTheRenderer) {
    QByteArray given;
    RtfReader reader;
    // The renderer gets the EMF bytes and returns the image to show; the display width still comes
    // from \picwgoal, 300 twips being 20 pixels.
    reader.setMetafileRenderer([&given](const QByteArray &emf) {
        given = emf;
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    });
    QTextDocument document;
    ASSERT_TRUE(
        reader.read(pictRtf("emfblip", emfHeader(), "\\picwgoal300\\pichgoal150"), document));
    EXPECT_EQ(given, emfHeader());
    ASSERT_EQ(images(document).size(), 1);
    EXPECT_EQ(resourceImage(document, images(document).first()).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_DOUBLE_EQ(images(document).first().width(), 20);

    // A renderer that fails leaves a picture without data: the text stays the same.
    reader.setMetafileRenderer([](const QByteArray &) { return QImage(); });
    // Reuses the document, whose content read() replaces.
    ASSERT_TRUE(reader.read(pictRtf("emfblip", emfHeader()), document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a\ufffcb"));
}

// ---- Input that is not RTF, or hostile ---------------------------------------------------------

TEST(RtfReaderTest, NotRtfLeavesTheDocumentAlone) {
    // isRtf() allows leading white space but needs "{\rtf" at the start, so a short prefix,
    // leading text or another control word is refused.
    EXPECT_TRUE(RtfReader::isRtf("{\\rtf1}"));
    EXPECT_TRUE(RtfReader::isRtf(" \r\n\t{\\rtf"));
    EXPECT_FALSE(RtfReader::isRtf(""));
    EXPECT_FALSE(RtfReader::isRtf("{\\rt"));
    EXPECT_FALSE(RtfReader::isRtf("x{\\rtf1}"));
    EXPECT_FALSE(RtfReader::isRtf("{\\urtf1}"));

    QTextDocument document;
    document.setPlainText(QStringLiteral("kept"));
    // read() returns false for text that is not RTF and leaves the document untouched.
    EXPECT_FALSE(RtfReader().read("plain text {\\rtf1}", document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("kept"));
    // plainText() of text that is not RTF decodes it as UTF-8, turns CR LF into a line feed and
    // keeps braces and backslashes as text.
    EXPECT_EQ(RtfReader::plainText("Gr\xc3\xbc\xc3\x9f"
                                   "e\r\n{\\b}"),
              QStringLiteral("Gr\u00fc\u00dfe\n{\\b}"));
}

TEST(RtfReaderTest, ReadReplacesContentAndResources) {
    QTextDocument document;
    const QByteArray png = encoded(testImage(3, 3), "PNG");
    // The first read registers an image resource that the second read must drop.
    ASSERT_TRUE(RtfReader().read(pictRtf("pngblip", png), document));
    const QString firstName = images(document).first().name();
    ASSERT_TRUE(RtfReader().read("{\\rtf1 new}", document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("new"));
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl(firstName)).isNull());
    // read() leaves no undo history behind.
    EXPECT_FALSE(document.isUndoAvailable());
}

struct HostileCase {
    const char *name;
    QByteArray rtf;
    QString text; // the plain text expected; null when any text will do
};

// Hostile input: nothing may crash, hang or allocate without bound (the sanitizer build and
// the fuzz target watch the rest), and read() and plainText() agree.
TEST(RtfReaderTest, HostileInput) {
    // 200,000 levels of nesting each way; the expected "ab" shows that the "x" deep inside is not
    // kept.
    const QByteArray deep =
        "{\\rtf1 a" + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "b}";
    // An ignorable group that never closes, so everything after "a" is skipped, "c" included.
    const QByteArray deepSkipped = "{\\rtf1 a{\\*\\x" + QByteArray(200000, '{') + "b}c";
    const HostileCase cases[] = {
        {"extra closing braces", "{\\rtf1 a}}}}b", QStringLiteral("a")},
        {"closing braces inside", "{\\rtf1 {a}}}{b}", QStringLiteral("a")},
        {"missing closing braces", "{\\rtf1 {\\b a{\\i b", QStringLiteral("ab")},
        {"deep nesting", deep, QStringLiteral("ab")},
        {"deep nesting inside a skipped group", deepSkipped, QStringLiteral("a")},
        {"huge parameters",
         "{\\rtf1\\fs99999999999999999999\\cf-99999999999999999999\\uc99999999999 \\f2147483648 "
         "\\ls9999999999\\ilvl-5\\u99999999999999?x\\par}",
         {}},
        {"truncated hex escape", "{\\rtf1 a\\'", QStringLiteral("a")},
        {"hex escape with one digit", "{\\rtf1 a\\'4x}", QStringLiteral("ax")},
        {"unicode without digits", "{\\rtf1 a\\u b\\u", QStringLiteral("ab")},
        {"lone backslash", "{\\rtf1 a\\", QStringLiteral("a")},
        {"giant bin length", "{\\rtf1 a{\\pict\\pngblip\\bin2147483647 xyz}}", QStringLiteral("a")},
        {"negative bin length", "{\\rtf1 a\\bin-5 b}", QStringLiteral("ab")},
        {"bin containing braces", "{\\rtf1 a{\\*\\x\\bin4 }}}{}b}", QStringLiteral("ab")},
        {"long control word", "{\\rtf1 a\\" + QByteArray(100000, 'b') + "1 c}",
         QStringLiteral("ac")},
        {"long parameter", "{\\rtf1 a\\fs" + QByteArray(100000, '9') + " c}", QStringLiteral("ac")},
        {"absurd picture size",
         pictRtf("pngblip", encoded(testImage(2, 2), "PNG"),
                 "\\picw2147483647\\pich2147483647\\picwgoal2147483647\\pichgoal-5"
                 "\\picscalex2147483647\\picscaley-2147483647"),
         QStringLiteral("a\ufffcb")},
        {"odd hex", "{\\rtf1 a{\\pict\\pngblip 89504}b}", QStringLiteral("ab")},
        {"png claiming a huge size",
         pictRtf("pngblip", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"
                                                "7fffffff7fffffff0806000000000000")),
         QStringLiteral("ab")},
        {"nul bytes", QByteArray("{\\rtf1 a\0b\\\0c\\'\0d}", 18), QStringLiteral("abcd")},
        {"nested pictures", "{\\rtf1 a{\\pict{\\pict\\pngblip 00}}b}", QStringLiteral("ab")},
        {"font table in the body", "{\\rtf1 a{\\fonttbl\\f1 x;\\f1 y;}\\f1 b}",
         QStringLiteral("ab")},
        {"list table without lists", "{\\rtf1{\\*\\listtable\\listlevel\\levelnfc4}\\ls1 a}",
         QStringLiteral("a")},
        {"ignorable marker alone", "{\\rtf1 a{\\*}b{\\*{x}}c}", QStringLiteral("abc")},
        {"many code pages",
         "{\\rtf1\\ansicpg1250\\'e8\\ansicpg932\\'82\\ansicpg1\\'e8\\ansicpg2\\'e8\\ansicpg3\\'e8"
         "\\ansicpg4\\'e8\\ansicpg5\\'e8\\ansicpg6\\'e8\\ansicpg7\\'e8\\ansicpg8\\'e8\\ansicpg9"
         "\\'e8\\ansicpg10\\'e8\\ansicpg11\\'e8\\ansicpg12\\'e8\\ansicpg13\\'e8\\ansicpg14\\'e8"
         "\\ansicpg15\\'e8\\ansicpg16\\'e8\\ansicpg17\\'e8\\ansicpg18\\'e8}",
         {}},
        {"random binary", QByteArray("{\\rtf1 \xff\xfe\x01\x02\x80{\\\x81}\x1f\x7f", 18), {}},
    };
    // Reading must succeed on every case and plainText() must equal the document's text; a null
    // expected text only skips the last check.
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(RtfReader().read(c.rtf, document));
        const QString plain = RtfReader::plainText(c.rtf);
        EXPECT_EQ(plain, DocumentText::plainText(document));
        if (!c.text.isNull()) {
            EXPECT_EQ(plain, c.text);
        }
    }
}

} // namespace
