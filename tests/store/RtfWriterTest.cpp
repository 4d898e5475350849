/*
 * Tests that RtfWriter output can be read back by RtfReader into the same document: text,
 * character and block formats, lists, pictures and tables. Each test builds a QTextDocument with a
 * QTextCursor, writes it to bytes and either hands it to expectRoundTrip() or
 * expectTableRoundTrip(), or searches the bytes for specific RTF control words. The comparison
 * helpers walk both documents block by block and fragment by fragment. Table properties that Qt
 * stores in character formats are filtered out by characterProperties() before formats are
 * compared.
 */
#include "store/RtfWriter.h"

#include "store/DocumentText.h"
#include "store/RtfReader.h"
#include "support/TestPaths.h"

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
#include <gtest/gtest.h>

using vb::DocumentText;
using vb::RtfReader;
using vb::RtfWriter;

namespace {

// Builds a character format with one font family and a point size, leaving every other property
// unset so the comparison sees only these two.
QTextCharFormat withFamily(const QString &family, double points) {
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(points);
    return format;
}

// A 7 by 5 picture whose pixels differ by position (red rises 30 per column, green 50 per row,
// staying within 0..255), so a decode that reorders or loses pixels fails the comparison.
QImage testImage() {
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 30, y * 50, 200, 255));
    return image;
}

// The character properties of a format. Qt keeps a table cell's own properties (its object,
// its spans) in the character format of the cell's first block, and the text cursor hands them
// on to text typed there; they are compared by expectSameTable().
QMap<int, QVariant> characterProperties(const QTextCharFormat &format) {
    // Drops ObjectIndex, ObjectType and every key from TableCellRowSpan up to, but not including,
    // ImageName.
    QMap<int, QVariant> properties = format.properties();
    properties.removeIf([](const auto &property) {
        return property.key() == QTextFormat::ObjectIndex ||
               property.key() == QTextFormat::ObjectType ||
               (property.key() >= QTextFormat::TableCellRowSpan &&
                property.key() < QTextFormat::ImageName);
    });
    return properties;
}

// Renders the filtered properties as "key=value " pairs, used only in failure messages next to the
// QMap comparison.
std::string describe(const QTextCharFormat &format) {
    std::string text;
    const auto properties = characterProperties(format);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        text += std::to_string(it.key()) + "=" + it.value().toString().toStdString() + " ";
    return text;
}

// Asserts that two documents hold the same blocks: text, alignment, list style and indent, the
// block's character format, and each fragment's text and character format (pictures by their
// pixels and size rather than their resource names).
void expectSameDocument(const QTextDocument &expected, const QTextDocument &actual) {
    // ASSERT here returns from this helper only, so a block count mismatch stops the walk before
    // the paired iterators run out of step.
    ASSERT_EQ(actual.blockCount(), expected.blockCount());
    QTextBlock e = expected.begin();
    QTextBlock a = actual.begin();
    for (int index = 0; e.isValid(); e = e.next(), a = a.next(), ++index) {
        SCOPED_TRACE("block " + std::to_string(index) + ": " + e.text().toStdString());
        EXPECT_EQ(a.text(), e.text());
        EXPECT_EQ(a.blockFormat().alignment(), e.blockFormat().alignment());
        EXPECT_EQ(characterProperties(a.charFormat()), characterProperties(e.charFormat()))
            << describe(a.charFormat()) << "vs " << describe(e.charFormat());
        // Both blocks must be in a list or both out of one; the list's style, indent and the
        // block's item number are then compared.
        ASSERT_EQ(bool(a.textList()), bool(e.textList()));
        if (e.textList()) {
            EXPECT_EQ(a.textList()->format().style(), e.textList()->format().style());
            EXPECT_EQ(a.textList()->format().indent(), e.textList()->format().indent());
            EXPECT_EQ(a.textList()->itemNumber(a), e.textList()->itemNumber(e));
        }
        auto ef = e.begin();
        auto af = a.begin();
        // Fragments are paired in order and the loop stops at the shorter run; the check after it
        // catches a count mismatch.
        for (; !ef.atEnd() && !af.atEnd(); ++ef, ++af) {
            const QTextFragment ee = ef.fragment();
            const QTextFragment aa = af.fragment();
            EXPECT_EQ(aa.text(), ee.text());
            if (ee.charFormat().isImageFormat()) {
                ASSERT_TRUE(aa.charFormat().isImageFormat());
                const QTextImageFormat ei = ee.charFormat().toImageFormat();
                const QTextImageFormat ai = aa.charFormat().toImageFormat();
                // Whether an explicit width was set is compared separately because width() gives 0
                // for a picture shown at its natural size, hiding the difference from the value
                // check.
                EXPECT_EQ(ai.hasProperty(QTextFormat::ImageWidth),
                          ei.hasProperty(QTextFormat::ImageWidth));
                EXPECT_DOUBLE_EQ(ai.width(), ei.width());
                EXPECT_DOUBLE_EQ(ai.height(), ei.height());
                // The picture is looked up through each document's own resources, since the reader
                // may register it under a different name.
                const QImage eImage =
                    expected.resource(QTextDocument::ImageResource, QUrl(ei.name()))
                        .value<QImage>();
                const QImage aImage =
                    actual.resource(QTextDocument::ImageResource, QUrl(ai.name())).value<QImage>();
                // Both images are converted to ARGB32 so only the pixels are compared, not the
                // format the decoder chose.
                EXPECT_EQ(aImage.convertToFormat(QImage::Format_ARGB32),
                          eImage.convertToFormat(QImage::Format_ARGB32));
            } else {
                EXPECT_EQ(characterProperties(aa.charFormat()),
                          characterProperties(ee.charFormat()))
                    << describe(aa.charFormat()) << "vs " << describe(ee.charFormat());
            }
        }
        EXPECT_TRUE(ef.atEnd() && af.atEnd()) << "fragment counts differ";
    }
}

void expectRoundTrip(const QTextDocument &document) {
    // Every byte of the output must be 7-bit ASCII; the cast to unsigned char makes the check
    // independent of whether char is signed.
    const QByteArray bytes = RtfWriter::write(document);
    for (char c : bytes)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "8-bit output: " << int(c);
    QTextDocument read;
    ASSERT_TRUE(RtfReader().read(bytes, read));
    expectSameDocument(document, read);
    // The reader's plain-text extraction from the raw bytes must also match, not just the parsed
    // document.
    EXPECT_EQ(RtfReader::plainText(bytes), document.toPlainText());
}

// Covers alignment, each character attribute, fonts, colours, the three list styles, an empty
// formatted paragraph, pictures at natural and explicit size, non-ASCII text and a trailing empty
// block in one document.
TEST(RtfWriterTest, RichDocumentRoundTrips) {
    QTextDocument document;
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:picture")),
                         testImage());
    QTextCursor cursor(&document);

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    QTextCharFormat title = withFamily(QStringLiteral("DejaVu Serif"), 16);
    title.setFontWeight(QFont::Bold);
    // The block's own character format is set as well as the text's, because expectSameDocument()
    // compares both.
    cursor.setBlockCharFormat(title);
    cursor.insertText(QStringLiteral("Title"), title);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right, QTextCharFormat());
    cursor.insertText(QStringLiteral("Plain "), QTextCharFormat());
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("bold"), format);
    format = QTextCharFormat();
    format.setFontItalic(true);
    cursor.insertText(QStringLiteral(" italic"), format);
    format = QTextCharFormat();
    format.setFontUnderline(true);
    cursor.insertText(QStringLiteral(" underline"), format);
    format = QTextCharFormat();
    format.setFontStrikeOut(true);
    cursor.insertText(QStringLiteral(" strike"), format);
    format = QTextCharFormat();
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("2"), format);
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText(QStringLiteral("3"), format);
    format = withFamily(QStringLiteral("Liberation Mono"), 10.5);
    format.setForeground(QColor(200, 10, 20));
    format.setBackground(QColor(Qt::yellow));
    // The tab and the U+2028 line separator stay inside one fragment and one block.
    cursor.insertText(QStringLiteral(" red\ton yellow\u2028next line"), format);

    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.createList(bullets);
    cursor.insertText(QStringLiteral("first bullet"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second bullet"));

    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.createList(numbers);
    cursor.insertText(QStringLiteral("numbered"));

    QTextListFormat circles;
    circles.setStyle(QTextListFormat::ListCircle);
    // Indent 2 places this list one level deeper than the bullets and numbers above it.
    circles.setIndent(2);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.createList(circles);
    cursor.insertText(QStringLiteral("nested circle"));

    // An empty paragraph in a format of its own.
    cursor.insertBlock(QTextBlockFormat(), withFamily(QStringLiteral("DejaVu Sans"), 14));

    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextImageFormat picture;
    picture.setName(QStringLiteral("mem:picture"));
    // No width or height is set, so this first picture keeps the image's natural 7 by 5 size.
    cursor.insertImage(picture);
    cursor.insertText(QStringLiteral(" natural size, "), QTextCharFormat());
    // 14 by 10 is twice the 7 by 5 image, the "double size" written next to it.
    picture.setWidth(14);
    picture.setHeight(10);
    cursor.insertImage(picture);
    cursor.insertText(QStringLiteral(" double size"), QTextCharFormat());

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(justified, QTextCharFormat());
    // Mixes code-page characters, CJK, an astral emoji needing a surrogate pair, the RTF special
    // characters backslash and braces, a no-break space and a non-breaking hyphen.
    cursor.insertText(QStringLiteral("\u20ac \u00fc \u65e5\u672c \U0001F600 \\{} a\u00a0b \u2011"));

    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat()); // a trailing newline

    expectRoundTrip(document);
}

// What the capture stores: the clipboard's text in one format (family, size, black), the
// block formats included, so empty lines keep the format too.
TEST(RtfWriterTest, CapturedTextKeepsItsOneFormat) {
    QTextCharFormat format = withFamily(QStringLiteral("DejaVu Sans Mono"), 9);
    format.setForeground(QColor(Qt::black));
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.setBlockCharFormat(format);
    // The text starts and ends with a newline, contains a blank line, and includes text that looks
    // like an RTF group, which must come back as literal characters.
    cursor.insertText(QStringLiteral("\n  first line\t\n\n{\\rtf1 not a group}\nlast\n"), format);
    expectRoundTrip(document);
}

TEST(RtfWriterTest, PlainTextRoundTripsExactly) {
    // Each string targets an encoding edge: empty text, only newlines, tabs, RTF control words
    // typed as text (\bin5 would otherwise swallow the next five bytes), control characters,
    // characters that lie in 0x80-0x9F in windows-1252 but not in Latin-1, several scripts, astral
    // code points up to U+10FFFD, special code points, and runs of several thousand characters.
    const QString texts[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("abc\n"),
        QStringLiteral("\n\n  abc  \n\n"),
        QStringLiteral("\ta\t\tb\t"),
        QStringLiteral("back\\slash {braces} } {"),
        QStringLiteral("\\par \\u1234? \\'80 \\bin5 xxxxx"),
        QStringLiteral("control \u0001\u001f\u007f characters"),
        QStringLiteral("no-break\u00a0space, soft\u00adhyphen, line\u2028separator"),
        QStringLiteral("windows-1252: \u20ac\u0160\u0178\u2122 latin-1: \u00e9\u00ff\u00a9"),
        QStringLiteral("\u65e5\u672c\u8a9e \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
                       "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"),
        QStringLiteral("astral: \U0001F600\U0001F389 \U0001D11E \U00010000 \U0010FFFD"),
        QStringLiteral("specials: \ufffc \ufeff \ufffd \uffff \u2011 \u200d"),
        QString(5000, u'x') + QStringLiteral("\n") + QString(3000, u'\u00e4'),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        QTextDocument document;
        document.setPlainText(text);
        const QByteArray bytes = RtfWriter::write(document);
        QTextDocument read;
        ASSERT_TRUE(RtfReader().read(bytes, read));
        EXPECT_EQ(read.toPlainText(), document.toPlainText());
        EXPECT_EQ(RtfReader::plainText(bytes), document.toPlainText());
        // Equal block counts show each newline maps to exactly one paragraph and back.
        EXPECT_EQ(read.blockCount(), document.blockCount());
    }
}

// The output other word processors read: a declared code page, characters of that page as
// \'hh, everything else as \uN with a '?' fallback, a list table with the bullet text for
// readers without lists, pictures as PNG.
TEST(RtfWriterTest, WritesPortableRtf) {
    QTextDocument document;
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:p")), testImage());
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("\u20ac\u00e9\u65e5\U0001F600\u2022"));
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.insertBlock();
    cursor.createList(bullets);
    cursor.insertText(QStringLiteral("item"));
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextImageFormat picture;
    picture.setName(QStringLiteral("mem:p"));
    cursor.insertImage(picture);

    const QByteArray bytes = RtfWriter::write(document);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(bytes.endsWith("}"));
    EXPECT_TRUE(bytes.contains("\\'80\\'e9\\u26085?\\u-10179?\\u-8704?\\'95")) << bytes.constData();
    // The list item carries a \listtext group holding the bullet and a tab, then the list override
    // and level it belongs to.
    EXPECT_TRUE(bytes.contains("{\\listtext\\pard\\plain\\'95\\tab}\\ls1\\ilvl0"));
    EXPECT_TRUE(bytes.contains("\\levelnfc23"));
    EXPECT_TRUE(bytes.contains("{\\listoverride\\listid1\\listoverridecount0\\ls1}"));
    // The 7 by 5 pixel image gets a display size of 105 by 75 twips, 15 twips per pixel.
    EXPECT_TRUE(bytes.contains("\\pngblip\\picw7\\pich5\\picwgoal105\\pichgoal75"));
    // Three paragraphs (text, list item, picture) give exactly three paragraph marks, each
    // followed by a newline.
    EXPECT_EQ(bytes.count("\\par\n"), 3);
}

// ---- Tables -----------------------------------------------------------------------------------

QTextTable *onlyTable(const QTextDocument &document) {
    // Searches only the root frame's direct children, so a table nested in another frame is not
    // found; with none it returns nullptr, and with several it flags the extra ones and keeps the
    // last.
    QTextTable *found = nullptr;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            EXPECT_FALSE(found) << "more than one table";
            found = table;
        }
    }
    return found;
}

// Asserts that two tables have the same grid, column widths and merged cells.
void expectSameTable(const QTextTable &expected, const QTextTable &actual) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.columns(), expected.columns());
    EXPECT_EQ(actual.format().columnWidthConstraints(), expected.format().columnWidthConstraints());
    for (int row = 0; row < expected.rows(); ++row) {
        for (int column = 0; column < expected.columns(); ++column) {
            SCOPED_TRACE("cell " + std::to_string(row) + "," + std::to_string(column));
            // cellAt() on a covered position returns the merged cell, so cellAt(0, 1) under a
            // two-column merge reports column 0 with span 2, and the comparison checks the spans
            // at every grid position.
            const QTextTableCell e = expected.cellAt(row, column);
            const QTextTableCell a = actual.cellAt(row, column);
            EXPECT_EQ(a.row(), e.row());
            EXPECT_EQ(a.column(), e.column());
            EXPECT_EQ(a.rowSpan(), e.rowSpan());
            EXPECT_EQ(a.columnSpan(), e.columnSpan());
        }
    }
}

// Writes, reads back and compares: the table, every block, and the plain text.
void expectTableRoundTrip(const QTextDocument &document) {
    const QByteArray bytes = RtfWriter::write(document);
    QTextDocument read;
    ASSERT_TRUE(RtfReader().read(bytes, read));
    const QTextTable *expected = onlyTable(document);
    const QTextTable *actual = onlyTable(read);
    // The written bytes are printed on failure so the missing table can be traced in the output.
    ASSERT_TRUE(expected && actual) << bytes.constData();
    expectSameTable(*expected, *actual);
    expectSameDocument(document, read);
    // Plain text is taken through DocumentText::plainText for both documents and compared with the
    // reader's extraction from the bytes.
    EXPECT_EQ(DocumentText::plainText(read), DocumentText::plainText(document));
    EXPECT_EQ(RtfReader::plainText(bytes), DocumentText::plainText(document));
}

TEST(RtfWriterTest, TableRoundTrips) {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    QTextTableFormat format;
    // Fixed widths of 72, 36.5 and 100 points; their running totals 72, 108.5 and 208.5 give the
    // cell right edges 1440, 2170 and 4170 twips checked below.
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 72),
                                      QTextLength(QTextLength::FixedLength, 36.5),
                                      QTextLength(QTextLength::FixedLength, 100)});
    QTextTable *table = cursor.insertTable(3, 3, format);
    // Merges row 0 across columns 0 and 1, then column 2 down rows 1 and 2.
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(1, 2, 2, 1);
    const auto cellCursor = [table](int row, int column) {
        return table->cellAt(row, column).firstCursorPosition();
    };
    cellCursor(0, 0).insertText(QStringLiteral("across two columns"), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cellCursor(0, 2).insertText(QStringLiteral("bold"), bold);
    QTextCursor cell = cellCursor(1, 0);
    cell.insertText(QStringLiteral("two"), QTextCharFormat());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A second, centred paragraph inside the same cell checks that a cell can hold several blocks
    // with their own alignment.
    cell.insertBlock(centred, QTextCharFormat());
    cell.insertText(QStringLiteral("paragraphs"), QTextCharFormat());
    cellCursor(1, 2).insertText(QStringLiteral("down two rows"), QTextCharFormat());
    cell = cellCursor(2, 0);
    cell.insertText(QStringLiteral("ends empty"), QTextCharFormat());
    // Leaves the cell ending in an empty paragraph, which must survive the round trip.
    cell.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cellCursor(2, 1).insertText(QStringLiteral("€	tab"));
    // Moves past the table so "after" lands in the block that follows it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("after"));
    expectTableRoundTrip(document);

    // What word processors read as a table.
    const QByteArray bytes = RtfWriter::write(document);
    // Horizontal merges show as \clmgf/\clmrg, vertical ones as \clvmgf/\clvmrg; both parts of the
    // vertical merge share the 4170 twip edge of column 2.
    for (const char *word :
         {"\\trowd", "\\clmgf\\cellx1440\\clmrg\\cellx2170", "\\clvmgf\\cellx4170",
          "\\clvmrg\\cellx4170", "\\pard\\intbl", "\\cell", "\\row"})
        EXPECT_TRUE(bytes.contains(word)) << word << "\n" << bytes.constData();
}

// A table alone in a document: no paragraph before or after it is written or read back.
TEST(RtfWriterTest, ReadTablesRoundTrip) {
    for (const char *fixture : {"rtf/lo-calc-clipboard.rtf.bin", "rtf/03-table-via-odt.rtf"}) {
        SCOPED_TRACE(fixture);
        QTextDocument document;
        // The document the reader builds from the fixture is itself the expected side, so writing
        // it and reading again must reproduce what the reader made.
        ASSERT_TRUE(RtfReader().read(vb::test::readFixture(QString::fromUtf8(fixture)), document));
        expectTableRoundTrip(document);
    }
}

TEST(RtfWriterTest, PictureWithoutDataIsLeftOut) {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("a"));
    QTextImageFormat picture;
    picture.setName(QStringLiteral("mem:missing"));
    // No resource is registered under this name, so the picture has no image data.
    cursor.insertImage(picture);
    cursor.insertText(QStringLiteral("b"));
    const QByteArray bytes = RtfWriter::write(document);
    EXPECT_FALSE(bytes.contains("\\pict"));
    // Only the surrounding text remains in the extracted plain text once the picture is left out.
    EXPECT_EQ(RtfReader::plainText(bytes), QStringLiteral("ab"));
}

} // namespace
