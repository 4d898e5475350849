/*
 * Writes the parser's content into a QTextDocument through one cursor, starting at the document's
 * end, inside an edit block that the constructor opens and the destructor closes. A paragraph end
 * only sets m_pendingBlock; the next text, picture or paragraph end inserts the block. So the
 * final paragraph end leaves no empty block after it. Paragraphs that share a list key and level
 * join one QTextList. A table is inserted whole in beginTable(), and beginCell() then moves the
 * cursor into each of its cells in turn.
 */
#include "store/RtfDocumentBuilder.h"

#include "store/RtfPicture.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace vb {

// m_lastFormat is declared before m_lastCharFormat, so the cache starts as the default
// RtfCharFormat paired with its Qt format.
RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document,
                                       const RtfReader::MetafileRenderer &renderer)
    : m_document(document)
    , m_renderer(renderer)
    , m_cursor(&document)
    , m_lastCharFormat(charFormat(m_lastFormat)) {
    m_cursor.movePosition(QTextCursor::End);
    m_cursor.beginEditBlock();
}

RtfDocumentBuilder::~RtfDocumentBuilder() {
    m_cursor.endEditBlock();
}

QTextCharFormat RtfDocumentBuilder::charFormat(const RtfCharFormat &format) {
    QTextCharFormat result;
    if (!format.family.isEmpty())
        result.setFontFamilies({format.family});
    // \fs counts half-points, so \fs21 gives 10.5 points. A size of 0 means unset, and no size is
    // set.
    if (format.halfPoints > 0)
        result.setFontPointSize(format.halfPoints / 2.0);
    if (format.hasForeground)
        result.setForeground(QColor::fromRgb(format.foreground));
    if (format.hasBackground)
        result.setBackground(QColor::fromRgb(format.background));
    if (format.bold)
        result.setFontWeight(QFont::Bold);
    if (format.italic)
        result.setFontItalic(true);
    if (format.underline)
        result.setFontUnderline(true);
    if (format.strikeOut)
        result.setFontStrikeOut(true);
    if (format.vertical == RtfCharFormat::Vertical::Super)
        result.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (format.vertical == RtfCharFormat::Vertical::Sub)
        result.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return result;
}

const QTextCharFormat &RtfDocumentBuilder::cachedCharFormat(const RtfCharFormat &format) {
    // A run whose format equals the previous run's reuses the Qt format instead of building it
    // again.
    if (!(format == m_lastFormat)) {
        m_lastFormat = format;
        m_lastCharFormat = charFormat(format);
    }
    return m_lastCharFormat;
}

void RtfDocumentBuilder::startPendingBlock() {
    if (!m_pendingBlock)
        return;
    // Explicit empty formats: the default would copy the previous block's format, list
    // membership included.
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_pendingBlock = false;
}

// Qt keeps a table cell's format (its spans) as the character format of its first block: a
// paragraph mark's format there must carry the cell's properties along.
QTextCharFormat RtfDocumentBuilder::withCellProperties(QTextCharFormat format) const {
    // Copies from the block's current character format the object index and type, and the
    // properties from TableCellRowSpan up to just before ImageName. Without this,
    // setBlockCharFormat would drop them.
    const QMap<int, QVariant> properties = m_cursor.blockCharFormat().properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const int key = it.key();
        if (key == QTextFormat::ObjectIndex || key == QTextFormat::ObjectType ||
            (key >= QTextFormat::TableCellRowSpan && key < QTextFormat::ImageName))
            format.setProperty(key, it.value());
    }
    return format;
}

bool RtfDocumentBuilder::acceptsPicture(const RtfPicture &picture) const {
    // A metafile is accepted only when a renderer is set and its header reads. Any other picture
    // is accepted only when hasReadableImage() says so.
    if (picture.kind == RtfPicture::Kind::Metafile)
        return m_renderer && picture.hasMetafileHeader();
    return picture.hasReadableImage();
}

void RtfDocumentBuilder::text(QStringView text, const RtfCharFormat &format) {
    startPendingBlock();
    m_cursor.insertText(text.toString(), cachedCharFormat(format));
}

void RtfDocumentBuilder::picture(const RtfPicture &picture, const RtfCharFormat &format) {
    Q_UNUSED(format);
    startPendingBlock();
    const QImage image = picture.kind == RtfPicture::Kind::Metafile ? m_renderer(picture.data)
                                                                    : picture.decodeImage();
    // A picture whose header was readable but whose data is not still takes its place in the
    // text, as a reference without a resource: the text stays what plainText() reports.
    const QString name = QStringLiteral("vbrtf:picture%1").arg(++m_pictures);
    if (!image.isNull())
        m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat imageFormat;
    imageFormat.setName(name);
    const QSizeF size = picture.displaySize(image.size());
    // The natural size is the image's own: set a size only when the document asks for another.
    if (!size.isEmpty() && (image.isNull() || std::lround(size.width()) != image.width() ||
                            std::lround(size.height()) != image.height())) {
        imageFormat.setWidth(size.width());
        imageFormat.setHeight(size.height());
    }
    m_cursor.insertImage(imageFormat);
}

void RtfDocumentBuilder::endParagraph(const RtfParagraphFormat &paragraph,
                                      const RtfCharFormat &format) {
    startPendingBlock();
    QTextBlockFormat blockFormat;
    // Left alignment is the default, so it is not written to the block format.
    if (paragraph.alignment != Qt::AlignLeft)
        blockFormat.setAlignment(paragraph.alignment);
    m_cursor.setBlockFormat(blockFormat);
    // Inside a table, the block may be a cell's first block, whose character format holds the
    // cell's spans.
    if (m_table)
        m_cursor.setBlockCharFormat(withCellProperties(cachedCharFormat(format)));
    else
        m_cursor.setBlockCharFormat(cachedCharFormat(format));
    if (paragraph.listStyle != QTextListFormat::ListStyleUndefined) {
        // The map entry starts as null. The first paragraph of a (key, level) pair creates the
        // list with indent level + 1, and later paragraphs are added to it.
        QTextList *&list = m_lists[{paragraph.listKey, paragraph.listLevel}];
        if (list) {
            list->add(m_cursor.block());
        } else {
            QTextListFormat listFormat;
            listFormat.setStyle(paragraph.listStyle);
            listFormat.setIndent(paragraph.listLevel + 1);
            list = m_cursor.createList(listFormat);
        }
    }
    // The next content opens a new block after this one.
    m_pendingBlock = true;
}

void RtfDocumentBuilder::beginTable(const RtfTableLayout &layout) {
    QTextTableFormat format;
    QList<QTextLength> widths;
    widths.reserve(qsizetype(layout.columnWidths.size()));
    for (int twips : layout.columnWidths)
        widths.append(QTextLength(QTextLength::FixedLength, twips / 20.0));
    format.setColumnWidthConstraints(widths);
    // The table follows the current paragraph, ended or not: Qt keeps a block before a table.
    m_table = m_cursor.insertTable(layout.rows, int(layout.columnWidths.size()), format);
    m_cells = layout.cells;
    for (const RtfTableLayout::Cell &cell : m_cells) {
        // Merges are done before any cell is filled; a cell with both spans at 1 needs no merge.
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            m_table->mergeCells(cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    }
}

void RtfDocumentBuilder::beginCell(int index) {
    const RtfTableLayout::Cell &cell = m_cells[size_t(index)];
    // The cell's first block is written into directly, so no block left pending before the table
    // carries into the cell.
    m_cursor.setPosition(m_table->cellAt(cell.row, cell.column).firstPosition());
    m_pendingBlock = false;
}

void RtfDocumentBuilder::endTable() {
    // The block Qt keeps after the table takes the next paragraph.
    m_cursor.movePosition(QTextCursor::End);
    // The block after the table already exists, so no new block is inserted for the paragraph that
    // follows.
    m_pendingBlock = false;
    m_table = nullptr;
    m_cells.clear();
}

} // namespace vb
