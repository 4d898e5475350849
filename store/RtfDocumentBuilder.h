#pragma once

#include "store/RtfContentSink.h"
#include "store/RtfReader.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <map>
#include <utility>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace vb {

// Assembles a QTextDocument from the parser's content, appending at the end of the document.
// Lives for one read; the document must outlive it. Edits are grouped into one edit block.
class RtfDocumentBuilder : public RtfContentSink {
public:
    RtfDocumentBuilder(QTextDocument &document, const RtfReader::MetafileRenderer &renderer);
    ~RtfDocumentBuilder() override;
    RtfDocumentBuilder(const RtfDocumentBuilder &) = delete;
    RtfDocumentBuilder &operator=(const RtfDocumentBuilder &) = delete;

    bool wantsFormats() const override { return true; }
    bool acceptsPicture(const RtfPicture &picture) const override;
    void text(QStringView text, const RtfCharFormat &format) override;
    void picture(const RtfPicture &picture, const RtfCharFormat &format) override;
    void endParagraph(const RtfParagraphFormat &paragraph, const RtfCharFormat &format) override;
    // A QTextTable with fixed column widths in points and the layout's merged cells.
    void beginTable(const RtfTableLayout &layout) override;
    void beginCell(int index) override;
    void endTable() override;

    // The Qt character format of an RTF one: only the properties the RTF sets.
    static QTextCharFormat charFormat(const RtfCharFormat &format);

private:
    void startPendingBlock();
    const QTextCharFormat &cachedCharFormat(const RtfCharFormat &format);
    QTextCharFormat withCellProperties(QTextCharFormat format) const;

    QTextDocument &m_document;
    const RtfReader::MetafileRenderer &m_renderer;
    QTextCursor m_cursor;
    bool m_pendingBlock = false; // the last paragraph ended; the next content starts a block
    int m_pictures = 0;
    RtfCharFormat m_lastFormat;
    QTextCharFormat m_lastCharFormat;
    std::map<std::pair<int, int>, QTextList *> m_lists; // (list key, level) -> list
    QTextTable *m_table = nullptr;                      // the table being filled
    std::vector<RtfTableLayout::Cell> m_cells;          // its cells
};

} // namespace vb
