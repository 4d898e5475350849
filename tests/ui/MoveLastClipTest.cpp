/*
 * Drives the Move Last Clip category picker against a simulated desktop and a small category tree.
 * Each test replaces the modal show with a callback that inspects or operates the picker before
 * returning its result. The first test checks where the picker window lands relative to the
 * pointer and a taskbar on each screen edge. The second checks that asking for a picker while one
 * is showing returns no pick without showing another, and that the double-clicked category's
 * number is what the call returns.
 */
#include "ui/MoveLastClip.h"

#include "categories/CategoryTreeModel.h"
#include "platform/sim/SimDesktop.h"

#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// A top node and three children in row order Vellumbox, Work, Trash; the number given to each is
// what a pick of it returns, so picking Work yields 3.
struct Tree {
    Tree() {
        const QModelIndex root = model.addNode({}, u"Vellumbox"_s, 0, CategoryIcon::Root);
        model.addNode(root, u"Vellumbox"_s, 2, CategoryIcon::Default);
        model.addNode(root, u"Work"_s, 3, CategoryIcon::Ordinary);
        model.addNode(root, u"Trash"_s, 1, CategoryIcon::Trash);
    }
    CategoryTreeModel model;
};

} // namespace

namespace {

// The given corner of a frame (right and bottom just outside it, as the
// pointer is just outside a frame whose bottom-right corner is at it).
QPoint corner(const QRect &frame, Qt::Corner which) {
    // QRect's right() and bottom() are the last pixel inside, so those sides add one; a 150x155
    // frame at (1750,885) has bottomRight (1899,1039) and this returns (1900,1040).
    switch (which) {
    case Qt::TopLeftCorner:
        return frame.topLeft();
    case Qt::TopRightCorner:
        return {frame.right() + 1, frame.top()};
    case Qt::BottomLeftCorner:
        return {frame.left(), frame.bottom() + 1};
    case Qt::BottomRightCorner:
        break;
    }
    return frame.bottomRight() + QPoint(1, 1);
}

} // namespace

// The window's bottom-right corner goes at the desktop's pointer, then off
// a taskbar on whichever edge it is.
TEST(MoveLastClip, OpensAtThePointerPushedOffTheTaskbarOnEachEdge) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char *name;
        QRect workArea;
        QPoint pointer;
        // Where the frame ends up: this corner of it at that point.
        Qt::Corner corner;
        QPoint at;
    };
    // The taskbar is the screen minus the work area, 40 pixels on the bottom and top edges and 60
    // on the left and right; in the bottom case the pointer at y 1070 lies on it, so the frame's
    // bottom moves up to 1040 while x stays at 1900.
    const Case cases[] = {
        {"bottom: bottom on the taskbar's top", QRect(0, 0, 1920, 1040), QPoint(1900, 1070),
         Qt::BottomRightCorner, QPoint(1900, 1040)},
        {"right: right edge on the taskbar's left", QRect(0, 0, 1860, 1080), QPoint(1900, 600),
         Qt::BottomRightCorner, QPoint(1860, 600)},
        {"left: left edge on the taskbar's right", QRect(60, 0, 1860, 1080), QPoint(30, 600),
         Qt::BottomLeftCorner, QPoint(60, 600)},
        {"top: top edge on the taskbar's bottom", QRect(0, 40, 1920, 1040), QPoint(800, 20),
         Qt::TopRightCorner, QPoint(800, 40)},
        {"pointer clear of the taskbar", QRect(0, 0, 1920, 1040), QPoint(800, 600),
         Qt::BottomRightCorner, QPoint(800, 600)},
    };
    Tree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop desktop;
        desktop.windows().setScreens({{screen, c.workArea}});
        desktop.windows().setPointerPosition(c.pointer);
        MoveLastClip opener(desktop.windows());
        QRect frame;
        QString caption;
        // Rejecting here cancels the picker, so pickForMove yields nullopt; the frame and caption
        // are read while the picker is still up.
        opener.setShowModal([&](CategoryPickerDialog &picker) {
            frame = picker.frameGeometry();
            caption = picker.windowTitle();
            EXPECT_EQ(picker.size(), QSize(150, 155));
            picker.reject();
            return picker.result();
        });
        EXPECT_EQ(opener.pickForMove(nullptr, tree.model), std::nullopt);
        EXPECT_EQ(caption, u"Move Last Clip to ..."_s);
        EXPECT_EQ(corner(frame, c.corner), c.at);
    }
}

TEST(MoveLastClip, OnlyOnePickerAtATimeAndItsPickIsReturned) {
    Tree tree;
    SimDesktop desktop;
    MoveLastClip opener(desktop.windows());
    int shown = 0;
    opener.setShowModal([&](CategoryPickerDialog &picker) {
        ++shown;
        EXPECT_TRUE(opener.isOpen());
        // Both entry points, called again while this picker is up, return nullopt without calling
        // this callback again, which is why shown is still 1 afterwards.
        EXPECT_EQ(opener.pickForMove(nullptr, tree.model), std::nullopt);
        EXPECT_EQ(opener.pick(nullptr, CategoryPickerDialog::Mode::SetDefault, tree.model),
                  std::nullopt);
        QTreeView *view = picker.treeView();
        // Row 1 under the top node is Work; the single click selects it and the double click picks
        // it.
        const QModelIndex work = view->model()->index(1, 0, view->model()->index(0, 0));
        const QPoint at = view->visualRect(work).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        return picker.result();
    });
    EXPECT_EQ(opener.pickForMove(nullptr, tree.model), 3);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(opener.isOpen());
    // Closed, so the next one opens.
    EXPECT_EQ(opener.pick(nullptr, CategoryPickerDialog::Mode::SetDefault, tree.model), 3);
    EXPECT_EQ(shown, 2);
}
