#pragma once

#include <QRgb>
#include <QString>
#include <QStringView>
#include <QTextListFormat>

#include <vector>

namespace vb {

class RtfPicture;

// The character formatting of a run of RTF text, resolved against the font and colour tables.
// A property the document leaves at its default is "unset": empty family, zero size, no colour.
struct RtfCharFormat {
    enum class Vertical : signed char { Normal, Super, Sub };

    QString family;
    int halfPoints = 0; // \fs; 0 when the document gives no size
    bool hasForeground = false;
    QRgb foreground = 0;
    bool hasBackground = false;
    QRgb background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Vertical vertical = Vertical::Normal;

    bool operator==(const RtfCharFormat &) const = default;
};

// The paragraph formatting of one ended paragraph.
struct RtfParagraphFormat {
    Qt::Alignment alignment = Qt::AlignLeft;
    // List membership: paragraphs with the same listKey belong to one list. listStyle is
    // QTextListFormat::ListStyleUndefined for a paragraph outside any list.
    QTextListFormat::Style listStyle = QTextListFormat::ListStyleUndefined;
    int listKey = 0;
    int listLevel = 0; // 0 for the outermost level
};

// The shape of a table: a grid of columns and the cells that cover it, each grid position by
// exactly one cell (a merged cell covers a rectangle of positions).
struct RtfTableLayout {
    struct Cell {
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
    };

    int rows = 0;
    std::vector<int> columnWidths; // in twips, each above zero
    std::vector<Cell> cells;       // in reading order: row by row, left to right
};

// Receives the content of an RTF document in reading order. The parser has already turned
// list text, field results and nested tables into text and paragraph ends, and gathered each
// table's rows into a grid, so a sink only assembles: a run of text, a picture, the end of a
// paragraph, and a table's cells.
class RtfContentSink {
public:
    virtual ~RtfContentSink() = default;

    // False when the sink ignores formatting: the parser then passes default formats and skips
    // the work of resolving them.
    virtual bool wantsFormats() const = 0;
    // Whether picture() will show this picture. The answer decides whether the picture is
    // content of its paragraph, so sinks that must agree (document and plain text) answer alike.
    virtual bool acceptsPicture(const RtfPicture &picture) const = 0;

    // Text with no paragraph separators; it may hold tabs and U+2028 line separators.
    virtual void text(QStringView text, const RtfCharFormat &format) = 0;
    // A picture acceptsPicture() agreed to show.
    virtual void picture(const RtfPicture &picture, const RtfCharFormat &format) = 0;
    // Ends the current paragraph. `format` is the character format at the paragraph mark, which
    // an empty paragraph shows.
    virtual void endParagraph(const RtfParagraphFormat &paragraph, const RtfCharFormat &format) = 0;

    // A table after the current paragraph (ended or not). Between beginTable() and endTable()
    // content goes into cells: beginCell() starts layout.cells[index], whose paragraphs each
    // end with endParagraph(), the last one included. After endTable() content starts the
    // paragraph that follows the table.
    virtual void beginTable(const RtfTableLayout &layout) = 0;
    virtual void beginCell(int index) = 0;
    virtual void endTable() = 0;
};

} // namespace vb
