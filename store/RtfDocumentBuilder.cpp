#include "store/RtfDocumentBuilder.h"

#include "store/RtfPicture.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>

#include <cmath>

namespace vb {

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

bool RtfDocumentBuilder::acceptsPicture(const RtfPicture &picture) const {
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
    if (paragraph.alignment != Qt::AlignLeft)
        blockFormat.setAlignment(paragraph.alignment);
    m_cursor.setBlockFormat(blockFormat);
    m_cursor.setBlockCharFormat(cachedCharFormat(format));
    if (paragraph.listStyle != QTextListFormat::ListStyleUndefined) {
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
    m_pendingBlock = true;
}

} // namespace vb
