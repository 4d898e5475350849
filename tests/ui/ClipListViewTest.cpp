#include "ui/ClipListView.h"

#include "ui/ClipListModel.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vb;

namespace {

// The first selected row, worked out the slow way: every row whose columns
// are all selected, listed, then the smallest.
int firstListedRow(const QItemSelectionModel &selection) {
    const QModelIndexList rows = selection.selectedRows();
    int first = -1;
    for (const QModelIndex &row : rows)
        first = first < 0 ? row.row() : std::min(first, row.row());
    return first;
}

TEST(ClipListView, FirstSelectedRowIsTheTopmostWholeSelectedRow) {
    QStandardItemModel model(12, ClipListModel::ColumnCount);
    ClipListView view;
    view.setModel(&model);
    QItemSelectionModel &selection = *view.selectionModel();
    auto row = [&](int r) { return model.index(r, 0); };
    using Flag = QItemSelectionModel::SelectionFlag;

    struct Case {
        const char *what;
        std::function<void()> select;
        int expected;
    };
    const Case cases[] = {
        {"nothing", [] {}, -1},
        {"one row", [&] { selection.select(row(5), Flag::Select | Flag::Rows); }, 5},
        {"rows picked bottom-up",
         [&] {
             for (int r : {9, 7, 3})
                 selection.select(row(r), Flag::Select | Flag::Rows);
         },
         3},
        {"everything", [&] { view.selectAll(); }, 0},
        {"everything but the top row",
         [&] {
             view.selectAll();
             selection.select(row(0), Flag::Deselect | Flag::Rows);
         },
         1},
        // A single cell above a whole row does not count as a selected row.
        {"a cell above a row",
         [&] {
             selection.select(model.index(1, 2), Flag::Select);
             selection.select(row(4), Flag::Select | Flag::Rows);
         },
         4},
        // The current index moved by a click (the view selects whole rows).
        {"the view's current row", [&] { view.setCurrentIndex(model.index(8, 3)); }, 8},
    };
    for (const Case &c : cases) {
        selection.clear();
        c.select();
        EXPECT_EQ(view.firstSelectedRow(), c.expected) << c.what;
        EXPECT_EQ(view.firstSelectedRow(), firstListedRow(selection)) << c.what;
    }
}

} // namespace
