/*
 * Shows a modal tool window with its own copy of the category tree, records the node that is
 * double-clicked as the pick, and then accepts. The copy is rebuilt from the main model's
 * serialized form into a model the dialog owns, so nothing done here touches the main tree. At
 * show time, placement() puts the window beside the pointer on the screen under it.
 */
#include "ui/CategoryPickerDialog.h"

#include "categories/CategoryTreeModel.h"
#include "ui/HelpTopics.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

CategoryPickerDialog::CategoryPickerDialog(Mode mode, const CategoryTreeModel &tree,
                                           QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_mode(mode) {
    setObjectName(u"CategoryPickerDialog"_s);
    setWindowTitle(mode == Mode::MoveClip ? u"Move Last Clip to ..."_s : u"Set Default Category"_s);
    setHelpTopic(this, HelpTopic::CategoryPicker);
    setModal(true);
    resize(150, 155);
    m_model = new CategoryTreeModel(this);
    m_model->deserialize(tree.serialize());
    m_view = new QTreeView(this);
    m_view->setObjectName(u"categoryTree"_s);
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setColumnHidden(CategoryTreeModel::IdColumn, true);
    m_view->setColumnHidden(CategoryTreeModel::ParentColumn, true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->expand(m_model->rootIndex());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::doubleClicked, this, &CategoryPickerDialog::pick);
}

CategoryPickerDialog::~CategoryPickerDialog() = default;

void CategoryPickerDialog::pick(const QModelIndex &index) {
    // A double-click while no node is selected does nothing.
    if (!index.isValid() || !m_view->selectionModel()->hasSelection())
        return;
    // The pick is the node's tag in the copied model; picked() stays empty unless this line runs.
    m_picked = m_model->tag(index);
    accept();
}

QPoint CategoryPickerDialog::placement(QSize size, QPoint pointer, const QRect &screen,
                                       const QRect &available) {
    // The rectangle ends one pixel above and left of the pointer, because QRect's bottom-right is
    // its top-left plus size minus one. Example: size 150x155 and pointer (1000, 1060) give
    // top-left (850, 905) and bottom 1059; on a 1080-high screen whose available area ends at
    // 1039, moveBottom lifts the top to 885.
    QRect frame(pointer - QPoint(size.width(), size.height()), size);
    // A side is checked only where the available area is smaller than the screen on that side, so
    // a screen with no taskbar on that side never moves the window there.
    if (available.bottom() < screen.bottom() && frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (available.right() < screen.right() && frame.right() > available.right())
        frame.moveRight(available.right());
    if (available.left() > screen.left() && frame.left() < available.left())
        frame.moveLeft(available.left());
    if (available.top() > screen.top() && frame.top() < available.top())
        frame.moveTop(available.top());
    return frame.topLeft();
}

void CategoryPickerDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    const QPoint pointer = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(pointer);
    // With no screen under the pointer, the dialog's own screen is used; with neither, the window
    // stays where Qt put it.
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    move(placement(frameGeometry().size(), pointer, screen->geometry(),
                   screen->availableGeometry()));
}

} // namespace vb
