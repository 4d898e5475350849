/*
 * Turns a QTextDocument into RTF bytes through a Writer that lives for one call of
 * RtfWriter::write. Writer::run first walks every block to fill the font, colour and list tables.
 * It then writes the header from those tables, then the body by recursing through frames, tables
 * and blocks, and finally closes the outer group. All output goes through a few primitives that
 * append to one byte buffer and track whether the last control word still needs a delimiting
 * space. The body writer also remembers the character format last emitted, so a run never restates
 * unchanged formatting.
 */
#include "store/RtfWriter.h"

#include "store/RtfCodePage.h"
#include "store/RtfContentSink.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vb {

namespace {

// At 96 pixels per inch: 1440 twips per inch divided by 96 gives 15.
constexpr int kTwipsPerPixel = 15;
// A column fixed at 100 points becomes 2000 twips.
constexpr int kTwipsPerPoint = 20;
// Levels written per list definition; a deeper indent is clamped to the last level.
constexpr int kListLevels = 9;
// Hex characters per output line of picture data, that is 64 PNG bytes.
constexpr int kHexLineLength = 128;
// Column widths for tables that give none in points: the text width of an A4 page with 2 cm
// margins, shared out.
constexpr int kTableWidth = 9638;
constexpr int kMaxColumnWidth = 31680; // twips: 22 inches, the widest page

// The RTF view of a Qt character format: only what the writer carries.
RtfCharFormat rtfFormat(const QTextCharFormat &format) {
    RtfCharFormat result;
    // Only the first family is kept, since an RTF run names one font.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        result.family = families.first();
    // Point size wins over pixel size, and both cap at the same 3276 half points: 1638 pt × 2 or
    // 2184 px × 1.5. A pixel is 0.75 pt at 96 dpi, so 16 px gives 24 half points, which is 12 pt.
    // A missing or zero size leaves halfPoints at 0, and then no \fs is written.
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        result.halfPoints = int(std::lround(std::min(format.fontPointSize(), 1638.0) * 2));
    else if (format.hasProperty(QTextFormat::FontPixelSize) &&
             format.intProperty(QTextFormat::FontPixelSize) > 0)
        result.halfPoints =
            int(std::lround(std::min(format.intProperty(QTextFormat::FontPixelSize), 2184) * 1.5));
    // A brush with NoBrush style counts as no colour, so the run keeps the reader's default
    // colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush) {
        result.hasForeground = true;
        result.foreground = format.foreground().color().rgb();
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush) {
        result.hasBackground = true;
        result.background = format.background().color().rgb();
    }
    // Only weights above Medium write \b, so Medium itself is not bold.
    result.bold = format.fontWeight() > QFont::Medium;
    result.italic = format.fontItalic();
    result.underline = format.fontUnderline();
    result.strikeOut = format.fontStrikeOut();
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        result.vertical = RtfCharFormat::Vertical::Super;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        result.vertical = RtfCharFormat::Vertical::Sub;
    return result;
}

// Only these three styles are bullets; every other style gets a number placeholder in the list
// table.
bool isBulletStyle(QTextListFormat::Style style) {
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// Any style other than circle or square gets the default glyph, including styles that are not
// bullets.
char16_t bulletOf(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListCircle:
        return 0x25E6;
    case QTextListFormat::ListSquare:
        return 0x25AA;
    default:
        return 0x2022;
    }
}

// \levelnfc of a list style.
int numberFormatOf(QTextListFormat::Style style) {
    // All bullet styles share one code, and any numbering style not listed gets 0.
    switch (style) {
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return isBulletStyle(style) ? 23 : 0;
    }
}

// Holds the whole state of one conversion: the document, the output buffer, the tables collected
// before writing, and the character format currently in effect.
class Writer {
public:
    explicit Writer(const QTextDocument &document)
        : m_document(document) {}

    QByteArray run();

private:
    void collectTables();
    void writeHeader();
    void writeListTables();
    void writeFrame(QTextFrame::iterator it, bool inTable, bool endsCell);
    void writeTable(const QTextTable &table);
    void writeCellDefinitions(const QTextTable &table, int row, const std::vector<int> &rights);
    void writeBlock(const QTextBlock &block, bool inTable);
    void writeCharFormat(const RtfCharFormat &format);
    void writeImage(const QTextImageFormat &format);
    void writeText(QStringView text);
    void writeCharacter(char32_t ch);

    // Output primitives. A control word needs a delimiting space only before literal text.
    void word(const char *name) {
        // After this, m_needSpace records that a following letter, digit or space would run into
        // the control word's name.
        m_out += '\\';
        m_out += name;
        m_needSpace = true;
    }
    void word(const char *name, int parameter) {
        word(name);
        // The parameter digits follow the name directly, so word("fs", 24) gives \fs24.
        m_out += QByteArray::number(parameter);
    }
    void raw(const char *bytes) {
        // Raw bytes here start with a backslash, a brace or a semicolon, none of which can extend
        // a control word, so no space is needed.
        m_out += bytes;
        m_needSpace = false;
    }
    void literal(char c) {
        // For example, \b followed by 'x' becomes "\b x"; the reader takes the space as the word's
        // delimiter and does not show it as text.
        if (m_needSpace)
            m_out += ' ';
        m_needSpace = false;
        m_out += c;
    }
    void newline() {
        // A line end also delimits a control word and carries no content, so the flag is cleared.
        m_out += '\n';
        m_needSpace = false;
    }

    // A family not in the table falls back to 0, the document's default family, which
    // collectTables adds first.
    int fontIndex(const QString &family) const { return m_fontIndex.value(family, 0); }
    // A colour not in the table falls back to 0, the colour table's empty first entry.
    int colourIndex(QRgb rgb) const { return m_colourIndex.value(rgb, 0); }

    const QTextDocument &m_document;
    QByteArray m_out;
    bool m_needSpace = false;

    // Font number i is m_fonts[i], and m_fontIndex maps a family back to its number.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndex;
    // Lists appear in the order in which each list's first block appears.
    std::vector<QTextList *> m_lists;
    QHash<QTextList *, int> m_listIndex; // 1-based: the list's \listid and \ls

    // It starts as a default RtfCharFormat, so runs in the default format emit no \plain until
    // something differs.
    RtfCharFormat m_current; // the character format the output is in
};

QByteArray Writer::run() {
    // The order matters: the header lists these tables, and the body's \f, \cf, \chcbpat and \ls
    // numbers come from them.
    collectTables();
    writeHeader();
    writeFrame(m_document.rootFrame()->begin(), false, false);
    // Closes the group that writeHeader opened with {\rtf1.
    raw("}");
    return m_out;
}

// Writes the blocks and frames from `it` to the end of its frame or table cell: blocks as
// paragraphs, tables as rows. In a cell the paragraphs are \intbl and the last one ends with
// \cell rather than \par (when `endsCell`). A frame that is not a table, and a table inside a
// table cell, are written as their paragraphs.
void Writer::writeFrame(QTextFrame::iterator it, bool inTable, bool endsCell) {
    // Items are gathered first so the first and last can be checked before anything is written.
    std::vector<QTextFrame::iterator> items;
    for (; !it.atEnd(); ++it)
        items.push_back(it);
    // The empty blocks Qt keeps before a table at the start and after one at the end are no
    // paragraphs of the document.
    const auto isEmptyBlock = [](const QTextFrame::iterator &item) {
        return !item.currentFrame() && item.currentBlock().length() <= 1;
    };
    size_t first = 0;
    size_t last = items.size();
    // A cell holding only a table is seen as [empty block, table, empty block]; both empty blocks
    // are skipped and only the table is written. A lone empty block fails the two-item checks and
    // is still written.
    if (items.size() >= 2 && isEmptyBlock(items[0]) && items[1].currentFrame())
        first = 1;
    if (last - first >= 2 && isEmptyBlock(items[last - 1]) && items[last - 2].currentFrame())
        last -= 1;
    for (size_t i = first; i < last; ++i) {
        // Only the last item closes the cell; if that item is a nested frame, the flag passes down
        // so its last paragraph writes \cell.
        const bool endsCellHere = endsCell && i + 1 == last;
        if (QTextFrame *frame = items[i].currentFrame()) {
            const auto *table = qobject_cast<const QTextTable *>(frame);
            // A table inside a cell takes the frame branch with inTable true, so its cells'
            // paragraphs stay in the outer cell.
            if (table && !inTable)
                writeTable(*table);
            else
                writeFrame(frame->begin(), inTable, endsCellHere);
            continue;
        }
        const QTextBlock block = items[i].currentBlock();
        writeBlock(block, inTable);
        // A cell with paragraphs "A" and "" writes "A\par" then "\par\cell", keeping the empty
        // line; a cell with only one empty paragraph writes just "\cell".
        if (endsCellHere) {
            // A cell that ends in an empty paragraph needs its \par: a \par just before
            // \cell adds nothing.
            if (i > first && block.length() <= 1)
                word("par");
            word("cell");
        } else {
            word("par");
            newline();
        }
    }
}

void Writer::writeTable(const QTextTable &table) {
    // Right edges accumulate. Three columns without constraints each get 9638/3 ≈ 3212.67 twips,
    // rounded to 3213, giving \cellx 3213, 6426 and 9639.
    const int columns = table.columns();
    const QList<QTextLength> constraints = table.format().columnWidthConstraints();
    std::vector<int> rights;
    int right = 0;
    for (int column = 0; column < columns; ++column) {
        const QTextLength length =
            column < constraints.size() ? constraints.at(column) : QTextLength();
        // Fixed widths are in points, and percentages are of kTableWidth, so 50% is 4819 twips.
        // Other or missing constraints keep the equal share, and every width is clamped to
        // 1..kMaxColumnWidth twips.
        double twips = kTableWidth / double(columns);
        if (length.type() == QTextLength::FixedLength)
            twips = length.rawValue() * kTwipsPerPoint;
        else if (length.type() == QTextLength::PercentageLength)
            twips = length.rawValue() * kTableWidth / 100;
        right += int(std::lround(std::clamp(twips, 1.0, double(kMaxColumnWidth))));
        rights.push_back(right);
    }
    for (int row = 0; row < table.rows(); ++row) {
        writeCellDefinitions(table, row, rights);
        // Every grid position is written as a cell, so each row has as many \cell as \cellx.
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // cellAt returns the covering cell, whose row and column are its top-left position;
            // the content is written only there.
            if (cell.row() == row && cell.column() == column) {
                writeFrame(cell.begin(), true, true);
            } else {
                // A position a merged cell covers: an empty cell the merge continues over.
                word("pard");
                word("intbl");
                word("cell");
            }
            newline();
        }
        word("row");
        newline();
    }
}

// The row definition: every grid column is a cell (\cellx), a merged cell's first column
// marked \clmgf or \clvmgf, the positions it covers \clmrg or \clvmrg. Merges are read from
// the grid (which cell each position belongs to), as the document shows them.
void Writer::writeCellDefinitions(const QTextTable &table, int row,
                                  const std::vector<int> &rights) {
    const auto sameCell = [](const QTextTableCell &a, const QTextTableCell &b) {
        return a.row() == b.row() && a.column() == b.column();
    };
    word("trowd");
    word("trgaph", 0);
    word("trleft", 0);
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        // A covering cell that starts in an earlier column marks a horizontal continuation. A cell
        // spanning columns 1 and 2 of row 0 gives \clmgf at column 1 and \clmrg at column 2.
        // Vertical merges are checked the same way against the rows above and below.
        if (cell.column() != column)
            word("clmrg");
        else if (column + 1 < table.columns() && sameCell(cell, table.cellAt(row, column + 1)))
            word("clmgf");
        if (cell.row() != row)
            word("clvmrg");
        else if (row + 1 < table.rows() && sameCell(cell, table.cellAt(row + 1, column)))
            word("clvmgf");
        // rights holds absolute right edges, so a merged cell keeps every column's boundary.
        word("cellx", rights[size_t(column)]);
    }
    newline();
}

void Writer::collectTables() {
    // Font numbers are 0-based in order of first use, and a repeated family keeps its first
    // number.
    const auto addFont = [this](const QString &family) {
        if (!m_fontIndex.contains(family)) {
            m_fontIndex.insert(family, int(m_fonts.size()));
            m_fonts.append(family);
        }
    };
    const auto addColour = [this](QRgb rgb) {
        // Alpha is dropped, so colours that differ only in alpha share one entry. Numbering starts
        // at 1 because the colour table's entry 0 is the empty default.
        rgb = qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
        if (!m_colourIndex.contains(rgb)) {
            m_colours.push_back(rgb);
            m_colourIndex.insert(rgb, int(m_colours.size()));
        }
    };
    const auto addFormat = [&](const QTextCharFormat &format) {
        const RtfCharFormat rtf = rtfFormat(format);
        if (!rtf.family.isEmpty())
            addFont(rtf.family);
        if (rtf.hasForeground)
            addColour(rtf.foreground);
        if (rtf.hasBackground)
            addColour(rtf.background);
    };
    // This family is added first so it becomes \f0, the number that fontIndex falls back to.
    addFont(m_document.defaultFont().family());
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        // The block's own format is collected too, because writeBlock writes it as the paragraph
        // mark's format.
        addFormat(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            addFormat(it.fragment().charFormat());
        // Each list is numbered by its first block in document order.
        QTextList *list = block.textList();
        if (list && !m_listIndex.contains(list)) {
            m_lists.push_back(list);
            m_listIndex.insert(list, int(m_lists.size()));
        }
    }
}

void Writer::writeHeader() {
    raw("{");
    word("rtf", 1);
    word("ansi");
    word("ansicpg", RtfCodePage::Windows1252);
    word("uc", 1);
    newline();
    raw("{");
    word("fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        raw("{");
        word("f", int(i));
        word("fnil");
        word("fcharset", 0);
        QString name = m_fonts.at(i);
        name.remove(u';'); // the name's terminator; no escape exists for it
        writeText(name);
        raw(";}");
    }
    raw("}");
    newline();
    raw("{");
    word("colortbl");
    // The leading ';' is colour 0, the reader's default, which is why collected colours start at
    // 1.
    raw(";");
    for (QRgb rgb : m_colours) {
        word("red", qRed(rgb));
        word("green", qGreen(rgb));
        word("blue", qBlue(rgb));
        raw(";");
    }
    raw("}");
    newline();
    writeListTables();
}

// One list definition per QTextList, each with nine identical levels in the list's style, so a
// list keeps its own numbering and its style whatever its indent.
void Writer::writeListTables() {
    // No list table is written when no block belongs to a list.
    if (m_lists.empty())
        return;
    raw("{");
    word("*");
    word("listtable");
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const QTextListFormat::Style style = m_lists[i]->format().style();
        // The same 1-based number serves as \listtemplateid, \listid and \ls, so m_listIndex needs
        // no further mapping.
        const int id = int(i) + 1;
        newline();
        raw("{");
        word("list");
        word("listtemplateid", id);
        word("listsimple", 0);
        for (int level = 0; level < kListLevels; ++level) {
            raw("{");
            word("listlevel");
            word("levelnfc", numberFormatOf(style));
            word("levelnfcn", numberFormatOf(style));
            word("leveljc", 0);
            word("levelfollow", 0);
            word("levelstartat", 1);
            raw("{");
            word("leveltext");
            // The first \leveltext byte is the text's length: 1 for a bullet glyph, or 2 for the
            // level placeholder plus the dot. The placeholder is the level number in hex, \'00 at
            // the first level.
            if (isBulletStyle(style)) {
                raw("\\'01");
                writeCharacter(bulletOf(style));
            } else {
                raw("\\'02\\'");
                m_out += QByteArray::number(level, 16).rightJustified(2, '0');
                literal('.');
            }
            raw(";}{");
            word("levelnumbers");
            // \levelnumbers gives the placeholder's position in \leveltext, which is 1; a bullet
            // has no placeholder.
            if (!isBulletStyle(style))
                raw("\\'01");
            raw(";}");
            // A hanging indent: the body sits 720 twips further in per level, and the first line
            // starts 360 twips left of it. These are the same values writeBlock writes.
            word("fi", -360);
            word("li", 720 * (level + 1));
            raw("}");
        }
        word("listid", id);
        raw("}");
    }
    raw("}");
    newline();
    raw("{");
    word("listoverridetable");
    // One override per list, overriding nothing, only to give each list its \ls number.
    for (size_t i = 0; i < m_lists.size(); ++i) {
        raw("{");
        word("listoverride");
        word("listid", int(i) + 1);
        word("listoverridecount", 0);
        word("ls", int(i) + 1);
        raw("}");
    }
    raw("}");
    newline();
}

void Writer::writeBlock(const QTextBlock &block, bool inTable) {
    // \pard resets the paragraph properties, so alignment, table and list settings from the
    // previous paragraph do not carry over.
    word("pard");
    if (inTable)
        word("intbl");
    // AlignAbsolute is masked off, so AlignRight | AlignAbsolute still writes \qr. Left and any
    // unmatched alignment write nothing, which leaves the reader's default.
    switch (int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)) {
    case Qt::AlignHCenter:
        word("qc");
        break;
    case Qt::AlignRight:
        word("qr");
        break;
    case Qt::AlignJustify:
        word("qj");
        break;
    default:
        break;
    }
    if (QTextList *list = block.textList()) {
        // Indent 1 is level 0, and indents beyond 9 all share the last level.
        const int level = std::clamp(list->format().indent() - 1, 0, kListLevels - 1);
        const QTextListFormat::Style style = list->format().style();
        // The item's bullet or number as text, for readers without lists (a list-aware
        // reader drops it).
        raw("{");
        word("listtext");
        word("pard");
        word("plain");
        if (isBulletStyle(style))
            writeCharacter(bulletOf(style));
        else
            writeText(list->itemText(block));
        word("tab");
        raw("}");
        word("ls", m_listIndex.value(list));
        word("ilvl", level);
        word("fi", -360);
        word("li", 720 * (level + 1));
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            // An image fragment holds one object character per picture, all in the same format, so
            // the picture is written once per character.
            for (int i = 0; i < fragment.length(); ++i)
                writeImage(format.toImageFormat());
            continue;
        }
        writeCharFormat(rtfFormat(format));
        writeText(fragment.text());
    }
    // The paragraph mark carries the block's own character format: what an empty paragraph
    // shows, and what text typed at its end gets.
    writeCharFormat(rtfFormat(block.charFormat()));
}

void Writer::writeCharFormat(const RtfCharFormat &format) {
    // Consecutive runs in one format share a single \plain and its properties.
    if (format == m_current)
        return;
    m_current = format;
    // \plain resets every character property, so only the properties set in the new format are
    // written and dropped ones need no off-switch.
    word("plain");
    if (!format.family.isEmpty())
        word("f", fontIndex(format.family));
    if (format.halfPoints > 0)
        word("fs", format.halfPoints);
    if (format.hasForeground)
        word("cf", colourIndex(format.foreground));
    if (format.hasBackground)
        word("chcbpat", colourIndex(format.background));
    if (format.bold)
        word("b");
    if (format.italic)
        word("i");
    if (format.underline)
        word("ul");
    if (format.strikeOut)
        word("strike");
    if (format.vertical == RtfCharFormat::Vertical::Super)
        word("super");
    else if (format.vertical == RtfCharFormat::Vertical::Sub)
        word("sub");
}

void Writer::writeImage(const QTextImageFormat &format) {
    // The picture comes from the document resource stored under the image's name, as a QImage, a
    // QPixmap or encoded bytes; any other type leaves the image null.
    const QVariant resource =
        m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image;
    if (resource.typeId() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.typeId() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull())
        return; // nothing to embed: the picture's data is not in the document
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is re-encoded as PNG whatever its source format, to match \pngblip; if encoding
    // fails, nothing is written.
    if (!image.save(&buffer, "PNG"))
        return;

    // Qt shows a picture with one given dimension scaled in proportion.
    double width = image.width();
    double height = image.height();
    // A 200×100 image with only width 100 set is shown at 100×50. When both dimensions are set,
    // both are used as given.
    if (format.hasProperty(QTextFormat::ImageWidth) && format.width() > 0) {
        width = format.width();
        if (!(format.hasProperty(QTextFormat::ImageHeight) && format.height() > 0))
            height = image.height() * width / image.width();
    }
    if (format.hasProperty(QTextFormat::ImageHeight) && format.height() > 0) {
        height = format.height();
        if (!(format.hasProperty(QTextFormat::ImageWidth) && format.width() > 0))
            width = image.width() * height / image.height();
    }
    // The displayed size in twips, after clamping to 1..100000 pixels, so 100 px gives 1500 twips.
    const auto twips = [](double pixels) {
        return int(std::lround(std::clamp(pixels, 1.0, 100000.0) * kTwipsPerPixel));
    };
    raw("{");
    word("pict");
    word("pngblip");
    // \picw and \pich give the image's own pixel size, while the goal values give the displayed
    // size.
    word("picw", image.width());
    word("pich", image.height());
    word("picwgoal", twips(width));
    word("pichgoal", twips(height));
    const QByteArray hex = png.toHex();
    // The hex is broken into lines, and readers ignore line ends inside the picture data.
    for (qsizetype i = 0; i < hex.size(); i += kHexLineLength) {
        newline();
        m_out += hex.mid(i, kHexLineLength);
    }
    raw("}");
}

void Writer::writeText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            writeCharacter(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            writeCharacter(unit);
        }
    }
}

void Writer::writeCharacter(char32_t ch) {
    // The three RTF special characters are escaped, and tab, line separator and no-break space are
    // written as their RTF controls.
    switch (ch) {
    case u'\\':
        raw("\\\\");
        return;
    case u'{':
        raw("\\{");
        return;
    case u'}':
        raw("\\}");
        return;
    case u'\t':
        word("tab");
        return;
    case 0x2028:
        word("line");
        return;
    case 0x00A0:
        raw("\\~");
        return;
    default:
        break;
    }
    if (ch >= 0x20 && ch < 0x7F) {
        literal(char(ch));
        return;
    }
    if (ch > 0xFFFF) {
        // Astral characters as their UTF-16 surrogate pair, one \u each.
        writeCharacter(QChar::highSurrogate(ch));
        writeCharacter(QChar::lowSurrogate(ch));
        return;
    }
    // Characters below 0x80 are never looked up; a negative result means the code page lacks the
    // character.
    const int byte = ch >= 0x80 ? RtfCodePage::toWindows1252(char16_t(ch)) : -1;
    if (byte >= 0) {
        static constexpr char kHex[] = "0123456789abcdef";
        // The byte becomes two lowercase hex digits, so 0xE9 is written \'e9.
        const char escape[] = {'\\', '\'', kHex[byte >> 4], kHex[byte & 15], '\0'};
        raw(escape);
        return;
    }
    // \u takes a signed 16-bit value; '?' is the fallback for readers without Unicode.
    word("u", ch > 0x7FFF ? int(ch) - 0x10000 : int(ch));
    raw("?");
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument &document) {
    // A fresh Writer per call, so no tables or format state carry over between documents.
    Writer writer(document);
    return writer.run();
}

} // namespace vb
