#include "store/RtfParser.h"

#include <algorithm>
#include <utility>

namespace vb {

// The parser's table rows and cells: where body content goes while a table is read, and how
// paragraph ends, \cell, \row and nested rows end what they end.

// Content of a table paragraph goes to the current cell; other content ends an open table.
void RtfParser::routeBodyContent() {
    if (top().para.tableDepth > 0)
        openCell();
    else if (m_table)
        finishTable();
}

// Makes the current cell the destination of body content, opening a table and a row as needed.
void RtfParser::openCell() {
    if (!m_table) {
        // The paragraph's text not yet given to the sink becomes the cell's: a \cell without
        // \intbl makes its paragraph a cell.
        if (m_paragraphHasOutput)
            flushText();
        m_paragraphHasOutput = false;
        m_table = std::make_unique<RtfTableAssembler>(m_sink);
    }
    m_table->currentCell();
}

// Hands over what waits for the next content of a cell: the ends of the paragraphs before it,
// and the tabs before a nested cell (written when its content starts, so the last nested cell
// of a row gets none).
void RtfParser::emitPendingBreaks() {
    if (m_pendingCellParagraphs > 0) {
        flushText();
        emitCellParagraphEnds(m_pendingCellParagraphs);
    }
    if (m_pendingNestedCells > 0) {
        const int tabs = std::exchange(m_pendingNestedCells, 0);
        const RtfCharacterState &chars = top().chars;
        if (m_wantsFormats && !m_text.isEmpty() && !(m_textChars == chars))
            flushText();
        if (m_text.isEmpty())
            m_textChars = chars;
        m_text.append(QString(tabs, u'\t'));
        m_paragraphHasContent = true;
    }
}

// A paragraph end inside a cell waits for more of the cell: writers end a cell's last
// paragraph with \par too, and that \par adds nothing.
void RtfParser::endCellParagraph() {
    openCell();
    if (!m_listTextResolved)
        resolveListText();
    flushText();
    std::pair format(paragraphFormat(top().para), resolve(top().chars));
    if (m_pendingCellParagraphs == 0)
        m_firstCellParagraphEnd = format;
    m_lastCellParagraphEnd = std::move(format);
    ++m_pendingCellParagraphs;
    m_paragraphHasContent = false;
    m_listTextResolved = false;
    m_listText.clear();
    m_pendingNestedCells = 0;
}

void RtfParser::emitCellParagraphEnds(int count) {
    m_pendingCellParagraphs = 0;
    RtfContentSink &cell = output();
    for (int i = 0; i < count; ++i) {
        const auto &[paragraph, chars] = i == 0 ? m_firstCellParagraphEnd : m_lastCellParagraphEnd;
        cell.endParagraph(paragraph, chars);
    }
}

// A \cell outside a table paragraph makes the paragraph a cell.
void RtfParser::endCell() {
    if (top().para.tableDepth == 0)
        top().para.tableDepth = 1;
    openCell();
    closeCell();
}

// Ends the current cell's last paragraph, unless a \par just did, and the cell.
void RtfParser::closeCell() {
    if (m_pendingNestedCells > 1) {
        m_pendingNestedCells -= 1;
        emitPendingBreaks();
    }
    if (!m_listTextResolved)
        resolveListText();
    flushText();
    if (m_pendingCellParagraphs > 0)
        emitCellParagraphEnds(m_pendingCellParagraphs);
    else
        output().endParagraph(paragraphFormat(top().para), resolve(top().chars));
    m_table->endCell();
    m_paragraphHasContent = false;
    m_listTextResolved = false;
    m_listText.clear();
    m_pendingNestedCells = 0;
}

// Ends the open row; content after the row's last \cell (its \cell missing) is one more cell.
void RtfParser::endRow() {
    if (!m_table || !m_table->hasOpenRow())
        return;
    flushText();
    if (m_pendingCellParagraphs > 0 || m_pendingNestedCells > 0 ||
        !m_table->currentCell().isEmpty())
        closeCell();
    m_table->endRow(m_rowDefinition);
}

// A nested table is kept as text of the cell it is in: a nested row is a paragraph of that
// cell, its cells separated by tabs (cells that end empty at the row's end keep their tabs).
void RtfParser::endNestedRow() {
    routeBodyContent();
    if (m_pendingNestedCells > 1) {
        m_pendingNestedCells -= 1;
        emitPendingBreaks();
    }
    m_pendingNestedCells = 0;
    endCurrentParagraph();
}

void RtfParser::finishTable() {
    endRow();
    const std::unique_ptr<RtfTableAssembler> table = std::move(m_table);
    table->finish(m_sink);
    m_paragraphHasContent = false;
    m_paragraphHasOutput = false;
    m_pendingCellParagraphs = 0;
    m_pendingNestedCells = 0;
}

} // namespace vb
