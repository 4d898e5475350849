#include "ui/ClipListView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace vb {

ClipListView::ClipListView(QWidget *parent)
    : QTreeView(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(false);
}

int ClipListView::firstSelectedRow() const {
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return -1;
    int first = -1;
    for (const QItemSelectionRange &range : selection->selection()) {
        if (range.parent().isValid())
            continue;
        // A range usually spans whole rows; one that does not (a program's
        // partial selection) is walked until a fully selected row.
        for (int row = range.top(); row <= range.bottom() && (first < 0 || row < first); ++row) {
            if (selection->isRowSelected(row, {})) {
                first = row;
                break;
            }
        }
    }
    return first;
}

std::vector<int> ClipListView::selectedRowsAscending() const {
    std::vector<int> rows;
    const QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return rows;
    const int lastColumn = model()->columnCount() - 1;
    for (const QItemSelectionRange &range : selection->selection()) {
        if (range.parent().isValid())
            continue;
        // Whole-row ranges (the view selects rows) need no look at each row.
        const bool wholeRows = range.left() == 0 && range.right() == lastColumn;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (wholeRows || selection->isRowSelected(row, {}))
                rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ClipListView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::NoModifier) {
            Q_EMIT deleteRequested();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT openRequested();
        return;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void ClipListView::keyReleaseEvent(QKeyEvent *event) {
    QTreeView::keyReleaseEvent(event);
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        Q_EMIT navigated();
        break;
    default:
        break;
    }
}

void ClipListView::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_popup)
        return;
    Q_EMIT popupAboutToOpen();
    m_popup->exec(event->globalPos());
}

void ClipListView::startDrag(Qt::DropActions supportedActions) {
    if (!model())
        return;
    const std::vector<int> selected = selectedRowsAscending();
    if (selected.empty())
        return;
    // The model's drag data needs one index a row.
    QModelIndexList rows;
    rows.reserve(static_cast<qsizetype>(selected.size()));
    for (const int row : selected)
        rows.append(model()->index(row, 0));
    // Our own drag, not the base class's: that one would also try to remove
    // the rows from the model after a move, while the drop's receiver has
    // already taken them out.
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    m_dragging = true;
    drag->exec(supportedActions, Qt::MoveAction);
    m_dragging = false;
    Q_EMIT dragFinished();
}

} // namespace vb
