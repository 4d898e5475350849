/*
 * Subclasses the category pane's tree view so that drop decisions come from its owner. accepts()
 * looks at the drag data and the node under the pointer, then consults acceptsMove for dragged
 * category nodes or acceptsClips for any other data. Drops that pass are not applied here but
 * announced through categoryDropped or clipsDropped. The F2 key, right presses, the context menu
 * and the pointer entering are turned into signals as well.
 */
#include "ui/CategoryTreeView.h"

#include "categories/CategoryTreeModel.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vb {

namespace {

// The node under a viewport position, as a column-0 index.
QModelIndex nodeAt(const QTreeView &view, const QPoint &pos) {
    // indexAt returns the cell in whichever column is hit; folding it to column 0 makes every cell
    // of a row name the same node.
    return view.indexAt(pos).siblingAtColumn(0);
}

QModelIndex draggedNode(const QAbstractItemModel *model, const QMimeData *data) {
    // Invalid when the model is not a CategoryTreeModel, when the data carries no dragged tag, or
    // when findByTag finds no node.
    const auto *tree = qobject_cast<const CategoryTreeModel *>(model);
    const auto tag = CategoryTreeModel::draggedTag(data);
    return tree && tag ? tree->findByTag(*tag) : QModelIndex();
}

} // namespace

CategoryTreeView::CategoryTreeView(QWidget *parent)
    : QTreeView(parent) {
    setObjectName(QStringLiteral("categoryView"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setMouseTracking(true);
}

bool CategoryTreeView::accepts(const QMimeData *data, const QPoint &pos) const {
    const QModelIndex target = nodeAt(*this, pos);
    if (!target.isValid())
        return false;
    if (CategoryTreeModel::draggedTag(data)) {
        const QModelIndex dragged = draggedNode(model(), data);
        // An unset hook refuses: while acceptsMove or acceptsClips is empty, no drop of that kind
        // is taken.
        return dragged.isValid() && acceptsMove && acceptsMove(dragged, target);
    }
    return acceptsClips && acceptsClips(target, data);
}

void CategoryTreeView::dragEnterEvent(QDragEnterEvent *event) {
    // The flag stays set until dragLeaveEvent or dropEvent clears it.
    m_dragging = true;
    // Entered anywhere: whether it may drop is decided per position.
    event->acceptProposedAction();
}

void CategoryTreeView::dragMoveEvent(QDragMoveEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (accepts(event->mimeData(), pos)) {
        event->setDropAction(Qt::MoveAction);
        // Passing the cell's rectangle lets Qt apply this answer to later moves inside the same
        // cell without asking again, so the decision is made per node.
        event->accept(visualRect(indexAt(pos)));
    } else {
        event->ignore(visualRect(indexAt(pos)));
    }
}

void CategoryTreeView::dragLeaveEvent(QDragLeaveEvent *event) {
    m_dragging = false;
    QTreeView::dragLeaveEvent(event);
}

void CategoryTreeView::dropEvent(QDropEvent *event) {
    m_dragging = false;
    const QPoint pos = event->position().toPoint();
    // The same test as in dragMoveEvent runs again at the drop point, so a drop lands only where a
    // move event would have accepted it.
    if (!accepts(event->mimeData(), pos)) {
        event->ignore();
        return;
    }
    const QModelIndex target = nodeAt(*this, pos);
    // The move is done here, not by the drag's source: report the drop as
    // ignored-by-source so the model is not asked to remove rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (CategoryTreeModel::draggedTag(event->mimeData()))
        Q_EMIT categoryDropped(draggedNode(model(), event->mimeData()), target);
    else
        Q_EMIT clipsDropped(target, event->mimeData());
}

void CategoryTreeView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        Q_EMIT renameRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CategoryTreeView::mousePressEvent(QMouseEvent *event) {
    // Emitted before the base handler runs, so listeners run before the press changes the
    // selection.
    if (event->button() == Qt::RightButton)
        Q_EMIT rightButtonPressed();
    QTreeView::mousePressEvent(event);
}

void CategoryTreeView::mouseMoveEvent(QMouseEvent *event) {
    // The hand shows over any row; the arrow shows over empty space, such as below the last node.
    viewport()->setCursor(indexAt(event->position().toPoint()).isValid() ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
    QTreeView::mouseMoveEvent(event);
}

void CategoryTreeView::wheelEvent(QWheelEvent *event) {
    // Accepting without calling the base handler also keeps the wheel event from passing to the
    // parent widget.
    event->accept(); // the tree does not scroll by wheel
}

void CategoryTreeView::contextMenuEvent(QContextMenuEvent *event) {
    // The base handler is not called, so the only menu is whatever the popupMenuRequested listener
    // opens.
    Q_EMIT popupMenuRequested(event->globalPos());
    event->accept();
}

void CategoryTreeView::enterEvent(QEnterEvent *event) {
    Q_EMIT entered();
    QTreeView::enterEvent(event);
}

} // namespace vb
