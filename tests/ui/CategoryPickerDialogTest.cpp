/*
 * Tests the category picker. The static placement function positions a dialog of a given size from
 * the pointer within the available screen area. The dialog is built over a CategoryTreeModel, and
 * its view is given a different model whose rows mirror that tree. A double click on a row accepts
 * the dialog, and picked() then returns that row's id (the third addNode argument). Closing the
 * dialog without a double click leaves picked() empty, even when a row is current.
 */
#include "ui/CategoryPickerDialog.h"
#include "categories/CategoryTreeModel.h"

#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

TEST(CategoryPickerDialog, PlacementPutsTheCornerAtThePointerAndKeepsOffTheTaskbar) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(150, 155);
    struct Case {
        const char *name;
        QRect available;
        QPoint pointer;
        QPoint topLeft;
    };
    // With no taskbar, the bottom-right corner sits on the pointer: 500-150=350 and 400-155=245. A
    // corner past the available area is pulled back inside: 780 becomes 760-155 and 970 becomes
    // 940-150. Coordinates that fall before the area's start are raised to 60 or 40. An axis not
    // blocked by a bar can still go negative, as x=120-150=-30 shows.
    const Case cases[] = {
        {"no taskbar", screen, QPoint(500, 400), QPoint(350, 245)},
        {"bottom: pointer on the tray", QRect(0, 0, 1000, 760), QPoint(980, 780),
         QPoint(830, 760 - 155)},
        {"bottom: pointer above the bar", QRect(0, 0, 1000, 760), QPoint(600, 500),
         QPoint(450, 345)},
        {"right", QRect(0, 0, 940, 800), QPoint(970, 790), QPoint(940 - 150, 635)},
        {"left", QRect(60, 0, 940, 800), QPoint(100, 300), QPoint(60, 145)},
        {"top", QRect(0, 40, 1000, 760), QPoint(120, 20), QPoint(-30, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CategoryPickerDialog::placement(size, c.pointer, screen, c.available), c.topLeft);
    }
}

namespace {

// The root and its first child share the name Vellumbox, so only their ids (0 and 2) and icons
// tell them apart.
struct PickerTree {
    PickerTree() {
        const QModelIndex root = model.addNode({}, u"Vellumbox"_s, 0, CategoryIcon::Root);
        model.addNode(root, u"Vellumbox"_s, 2, CategoryIcon::Default);
        model.addNode(root, u"Work"_s, 3, CategoryIcon::Ordinary);
        model.addNode(root, u"Trash"_s, 1, CategoryIcon::Trash);
    }
    CategoryTreeModel model;
};

void doubleClick(QTreeView *view, const QModelIndex &index) {
    // The click is aimed at the centre of the row's rectangle in viewport coordinates, because the
    // view receives mouse events through its viewport.
    const QPoint pos = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
}

} // namespace

TEST(CategoryPickerDialog, DoubleClickPicksACopyOfTheTreeInEitherMode) {
    PickerTree tree;
    struct Case {
        CategoryPickerDialog::Mode mode;
        QString caption;
    };
    for (const Case &c :
         {Case{CategoryPickerDialog::Mode::MoveClip, u"Move Last Clip to ..."_s},
          Case{CategoryPickerDialog::Mode::SetDefault, u"Set Default Category"_s}}) {
        CategoryPickerDialog picker(c.mode, tree.model);
        picker.show();
        // Waits until the window is shown on screen, so that visualRect returns real geometry for
        // the clicks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        EXPECT_EQ(picker.windowTitle(), c.caption);
        EXPECT_EQ(picker.size(), QSize(150, 155));
        QTreeView *view = picker.treeView();
        // The view holds its own model rather than the tree passed in, so indexes must be taken
        // from view->model().
        EXPECT_NE(view->model(), &tree.model);
        const QModelIndex root = view->model()->index(0, 0);
        EXPECT_TRUE(view->isExpanded(root));
        const QModelIndex work = view->model()->index(1, 0, root);
        EXPECT_EQ(work.data(CategoryTreeModel::IconKindRole), int(CategoryIcon::Ordinary));
        doubleClick(view, work);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(picker.picked(), 3);
    }
}

TEST(CategoryPickerDialog, ClosingPicksNothing) {
    PickerTree tree;
    CategoryPickerDialog picker(CategoryPickerDialog::Mode::SetDefault, tree.model);
    picker.show();
    picker.treeView()->setCurrentIndex(picker.treeView()->model()->index(0, 0));
    picker.close();
    // Closing the dialog with the root merely current is not a pick, so picked() stays empty.
    EXPECT_FALSE(picker.picked());
}
