#pragma once

#include <QTreeView>

#include <vector>

class QMenu;

namespace vb {

// The clip list's view (the main window's m_clipListView): a report-style list
// with whole-row, multiple selection and no in-place editing. Rows can be
// dragged out (onto the category tree) but nothing can be dropped on the
// list. Keys and the pop-up menu are reported to the owner as signals.
class ClipListView final : public QTreeView {
    Q_OBJECT
public:
    explicit ClipListView(QWidget *parent = nullptr);

    void setPopupMenu(QMenu *menu) { m_popup = menu; }
    // The topmost row whose every column is selected (the row of "the
    // selected clip"), or -1 with none. Reads the selection's ranges rather
    // than listing the selected rows, so a select-all of a long list costs
    // no more than one row.
    int firstSelectedRow() const;
    // The rows whose every column is selected, ascending. Reads the
    // selection's ranges: a select-all of a million rows costs one pass over
    // the rows, with no model index made for each.
    std::vector<int> selectedRowsAscending() const;
    // True while rows are being dragged.
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    // The Delete key.
    void deleteRequested();
    // Enter or Return.
    void openRequested();
    // Home, End, Up, Down, Page Up or Page Down was released: the selection
    // moved by keyboard.
    void navigated();
    // The pop-up menu is about to open over the selection the click made.
    void popupAboutToOpen();
    void dragFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QMenu *m_popup = nullptr;
    bool m_dragging = false;
};

} // namespace vb
