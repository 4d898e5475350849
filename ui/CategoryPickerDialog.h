#pragma once

#include <QDialog>
#include <QRect>

#include <optional>

class QTreeView;

namespace vb {

class CategoryTreeModel;

// The category picker: a small modal tool window (150 x 155) with a copy of
// the category tree, same icons, its root expanded. A double-click on a
// node picks it and closes the window; closing it any other way picks
// nothing. It opens with its bottom-right corner at the mouse pointer,
// pushed off the taskbar. What a pick does is the caller's: in MoveClip
// mode ("Move Last Clip to ...") the selected clip is filed in the picked
// category, in SetDefault mode ("Set Default Category") the picked one
// becomes the default.
class CategoryPickerDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { MoveClip, SetDefault };

    CategoryPickerDialog(Mode mode, const CategoryTreeModel &tree, QWidget *parent = nullptr);
    ~CategoryPickerDialog() override;

    Mode mode() const { return m_mode; }
    // The picked category id (0 for the root), or nothing.
    std::optional<qint64> picked() const { return m_picked; }
    QTreeView *treeView() const { return m_view; }

    // Where a window of `size` goes: its bottom-right corner at `pointer`,
    // then moved off the taskbar (the strip between the screen's geometry
    // and its available geometry) when it overlaps it: above a taskbar at
    // the bottom, left of one at the right, right of one at the left, below
    // one at the top.
    static QPoint placement(QSize size, QPoint pointer, const QRect &screen,
                            const QRect &available);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pick(const QModelIndex &index);

    Mode m_mode;
    CategoryTreeModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    std::optional<qint64> m_picked;
};

} // namespace vb
