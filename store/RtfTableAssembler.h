#pragma once

#include "store/RtfContentRecorder.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace vb {

// How a cell joins its neighbour: \clmgf/\clvmgf start a merged cell, \clmrg/\clvmrg continue
// the one to the left or above.
enum class RtfCellMerge : unsigned char { None, First, Continue };

// One \cellx of a row definition, with the cell properties given before it.
struct RtfCellDefinition {
    int right = 0; // \cellx: the cell's right boundary in twips
    RtfCellMerge horizontal = RtfCellMerge::None;
    RtfCellMerge vertical = RtfCellMerge::None;
};

// The row definition in force (\trowd, \trleft, the \cellx list).
struct RtfRowDefinition {
    int left = 0; // \trleft
    std::vector<RtfCellDefinition> cells;
};

// Gathers a table's rows as the parser reads them and hands the finished table to a sink.
//
// RTF has no table object: a table is a run of rows, each with its own cell boundaries. The
// grid is the union of all rows' boundaries; a cell spans the grid columns between its left
// and right boundary, and a row's last cell reaches the table's right edge (a grid has no
// ragged rows). Merges are taken where the continuing cell is empty and lines up with the cell
// it continues, so no text is lost and every merged cell is a rectangle. Cells beyond a row's
// \cellx list get a default width. A grid beyond MaxColumns or MaxGridCells is handed over as
// before tables were kept: one paragraph per row, cells separated by tabs.
class RtfTableAssembler {
public:
    static constexpr int MaxColumns = 1000;
    static constexpr int MaxGridCells = 100000;
    static constexpr int DefaultCellWidth = 1440; // twips: one inch

    explicit RtfTableAssembler(const RtfContentSink &target)
        : m_target(target) {}

    bool hasOpenRow() const { return !m_openCells.empty(); }
    // Where the current cell's content goes; opens a row when none is open.
    RtfContentRecorder &currentCell();
    // Ends the current cell; the next content starts the next one.
    void endCell();
    // Ends the open row under the given definition. A current cell that got content without
    // its \cell counts as a cell; one that got none is dropped.
    void endRow(const RtfRowDefinition &definition);
    // Hands the complete table to the sink; a row still open is left out.
    void finish(RtfContentSink &sink) const;

private:
    struct Row {
        RtfRowDefinition definition;
        std::vector<std::unique_ptr<RtfContentRecorder>> cells;
    };

    void emitTable(RtfContentSink &sink, const std::vector<std::vector<qint64>> &rights,
                   const std::vector<qint64> &grid, qint64 left) const;
    void emitRowsAsText(RtfContentSink &sink) const;

    const RtfContentSink &m_target;
    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<RtfContentRecorder>> m_openCells; // the last is the current
};

} // namespace vb
