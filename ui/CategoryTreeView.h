#pragma once

#include <QTreeView>

#include <functional>

namespace vb {

// The category pane's tree view (the main window's m_categoryView). It takes
// drags of its own nodes and of clips from the clip list and asks its
// owner, through the two acceptance hooks, whether a drop may land on the
// node under the pointer; accepted drops are reported as signals. F2 asks
// for a rename; the pointer is a pointing hand over a node; the mouse wheel
// does not scroll it.
class CategoryTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CategoryTreeView(QWidget *parent = nullptr);

    // Whether a dragged node may drop on a target node.
    std::function<bool(const QModelIndex &dragged, const QModelIndex &target)> acceptsMove;
    // Whether dragged clips (data that is not a node) may drop on a node.
    std::function<bool(const QModelIndex &target, const QMimeData *data)> acceptsClips;

    // True from the moment a drag enters the tree until it leaves or drops.
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    void categoryDropped(const QModelIndex &dragged, const QModelIndex &target);
    void clipsDropped(const QModelIndex &target, const QMimeData *data);
    void renameRequested();
    // A right button press (before the pop-up menu's context-menu event).
    void rightButtonPressed();
    void popupMenuRequested(const QPoint &globalPos);
    // The pointer entered the tree.
    void entered();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    // Whether the drop at `pos` (viewport coordinates) would be taken.
    bool accepts(const QMimeData *data, const QPoint &pos) const;

    bool m_dragging = false;
};

} // namespace vb
