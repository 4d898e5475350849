/*
 * Collects a table's rows of recorded cell content and, once all rows are in, lays them out on one
 * column grid. currentCell(), endCell() and endRow() move the recorders of m_openCells into
 * m_rows, each recorder made against the target sink. finish() works out every cell's right
 * boundary, merges them into a sorted grid and passes that to emitTable(), which joins merged
 * cells into RtfTableLayout cells and replays their content, or to emitRowsAsText() when the grid
 * is over its limits. Cells come before their endRow(), and finish() comes after the last row.
 */
#include "store/RtfTableAssembler.h"

#include <algorithm>

namespace vb {

namespace {

// Boundaries beyond this many twips (about 290 m) are taken as this far.
constexpr qint64 kMaxBoundary = qint64(1) << 24;

// The clamp keeps the boundaries, and the default widths added to them, small enough that the
// column widths derived from them fit in an int.
qint64 boundary(qint64 twips) {
    return std::clamp(twips, -kMaxBoundary, kMaxBoundary);
}

} // namespace

RtfContentRecorder &RtfTableAssembler::currentCell() {
    // Content that arrives with no row open starts the row with its first cell.
    if (m_openCells.empty())
        m_openCells.push_back(std::make_unique<RtfContentRecorder>(m_target));
    return *m_openCells.back();
}

void RtfTableAssembler::endCell() {
    // Making sure the current cell exists first means a \cell with no content before it still
    // leaves an empty cell; the recorder pushed here becomes the next current cell.
    currentCell();
    m_openCells.push_back(std::make_unique<RtfContentRecorder>(m_target));
}

void RtfTableAssembler::endRow(const RtfRowDefinition &definition) {
    // The recorder that endCell() opened for a following cell is dropped when nothing reached it.
    if (!m_openCells.empty() && m_openCells.back()->isEmpty())
        m_openCells.pop_back();
    if (!m_openCells.empty()) {
        // Only the definitions of the row's own cells: a long \cellx list repeated over many
        // short rows must not cost its length for every row.
        Row row;
        row.definition.left = definition.left;
        // For example, a list of 50 \cellx under a two-cell row keeps only the first 2
        // definitions.
        row.definition.cells.assign(
            definition.cells.begin(),
            definition.cells.begin() +
                qsizetype(std::min(definition.cells.size(), m_openCells.size())));
        row.cells = std::move(m_openCells);
        m_rows.push_back(std::move(row));
    }
    // Leaves the moved-from vector empty, so the next content opens a fresh row.
    m_openCells.clear();
}

void RtfTableAssembler::finish(RtfContentSink &sink) const {
    if (m_rows.empty())
        return;

    // Each cell's right boundary, strictly increasing along its row.
    std::vector<std::vector<qint64>> rights(m_rows.size());
    std::vector<qint64> grid;
    // Starts at the largest boundary so the minimum over all rows' \trleft ends up here.
    qint64 left = kMaxBoundary;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        qint64 previous = boundary(row.definition.left);
        left = std::min(left, previous);
        for (size_t i = 0; i < row.cells.size(); ++i) {
            // A cell without a definition, or with a right boundary not beyond the last one, gets
            // one inch: with \trleft 0, \cellx 2000 then \cellx 1000 gives 2000 and 3440.
            qint64 right = i < row.definition.cells.size() ? boundary(row.definition.cells[i].right)
                                                           : previous + DefaultCellWidth;
            if (right <= previous)
                right = previous + DefaultCellWidth;
            rights[r].push_back(right);
            grid.push_back(right);
            previous = right;
        }
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    // For example, 500 distinct boundaries across 300 rows make 150000 grid cells, over
    // MaxGridCells, so the rows go out as text.
    if (grid.size() > size_t(MaxColumns) ||
        qint64(grid.size()) * qint64(m_rows.size()) > qint64(MaxGridCells)) {
        emitRowsAsText(sink);
        return;
    }
    emitTable(sink, rights, grid, left);
}

void RtfTableAssembler::emitTable(RtfContentSink &sink,
                                  const std::vector<std::vector<qint64>> &rights,
                                  const std::vector<qint64> &grid, qint64 left) const {
    const int columns = int(grid.size());
    RtfTableLayout layout;
    layout.rows = int(m_rows.size());
    for (int c = 0; c < columns; ++c)
        layout.columnWidths.push_back(int(grid[size_t(c)] - (c > 0 ? grid[size_t(c) - 1] : left)));

    // A cell after horizontal merging: grid columns first..last.
    struct Span {
        int first;
        int last;
        RtfCellMerge vertical;
        bool continuable; // a \clmgf cell, which \clmrg cells after it may join
        const RtfContentRecorder *content;
    };
    std::vector<const RtfContentRecorder *> contents;
    // Per first column: the layout cell that a \clvmrg cell of the next row may extend.
    std::vector<int> mergeableAbove(size_t(columns), -1);
    std::vector<int> mergeableHere(size_t(columns), -1);
    std::vector<Span> spans;
    for (int r = 0; r < layout.rows; ++r) {
        const Row &row = m_rows[size_t(r)];
        spans.clear();
        int first = 0;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            // Each right boundary is itself in the grid, so lower_bound finds its column exactly;
            // the row's last cell is stretched to the final column instead.
            const int last =
                i + 1 == row.cells.size()
                    ? columns - 1
                    : int(std::lower_bound(grid.begin(), grid.end(), rights[size_t(r)][i]) -
                          grid.begin());
            const RtfCellDefinition definition =
                i < row.definition.cells.size() ? row.definition.cells[i] : RtfCellDefinition();
            const RtfContentRecorder *content = row.cells[i].get();
            // A \clmrg cell joins the span on its left only when that span began with \clmgf and
            // the cell holds nothing, so no text is lost.
            if (definition.horizontal == RtfCellMerge::Continue && !spans.empty() &&
                spans.back().continuable && !content->hasContent()) {
                spans.back().last = last;
            } else {
                spans.push_back({first, last, definition.vertical,
                                 definition.horizontal == RtfCellMerge::First, content});
            }
            first = last + 1;
        }

        std::fill(mergeableHere.begin(), mergeableHere.end(), -1);
        for (const Span &span : spans) {
            // A \clvmrg span extends the cell above only when that cell starts in the same first
            // column and ends in the same last one, which keeps every merged cell a rectangle.
            if (span.vertical == RtfCellMerge::Continue && !span.content->hasContent()) {
                const int above = mergeableAbove[size_t(span.first)];
                if (above >= 0) {
                    RtfTableLayout::Cell &cell = layout.cells[size_t(above)];
                    if (cell.column + cell.columnSpan - 1 == span.last) {
                        ++cell.rowSpan;
                        mergeableHere[size_t(span.first)] = above;
                        continue;
                    }
                }
            }
            // A span that could not join still becomes one the next row may extend when it carries
            // any vertical merge mark.
            if (span.vertical != RtfCellMerge::None)
                mergeableHere[size_t(span.first)] = int(layout.cells.size());
            layout.cells.push_back({r, span.first, 1, span.last - span.first + 1});
            contents.push_back(span.content);
        }
        std::swap(mergeableAbove, mergeableHere);
    }

    // Cells are replayed in layout order, so each beginCell() index matches its entry in
    // layout.cells.
    sink.beginTable(layout);
    for (size_t i = 0; i < contents.size(); ++i) {
        sink.beginCell(int(i));
        contents[i]->replay(sink);
    }
    sink.endTable();
}

void RtfTableAssembler::emitRowsAsText(RtfContentSink &sink) const {
    static const QString tab(QChar(u'\t'));
    for (const Row &row : m_rows) {
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0)
                sink.text(tab, RtfCharFormat());
            // Paragraph ends inside a cell become line separators so that each row stays one
            // paragraph.
            row.cells[i]->replay(sink, RtfContentRecorder::ParagraphEnds::LineSeparators);
        }
        sink.endParagraph(RtfParagraphFormat(), RtfCharFormat());
    }
}

} // namespace vb
