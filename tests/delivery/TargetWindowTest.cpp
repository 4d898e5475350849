/*
 * Tests two functions against the simulated window list. makeWindowActive brings a target forward.
 * If the previous foreground window belongs to another process and has a caret, it first reads
 * that caret's position; a minimised target is restored instead of raised, and a refused
 * activation leaves focus where it was. handleFromTitle searches visible windows top-down,
 * checking each top-level window before its descendants in depth-first order, for an exact title
 * match compared on at most 255 characters. Each fixture builds its window tree in the
 * constructor, and the tests compare results and the recorded window calls.
 */
#include "delivery/TargetWindow.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

using Calls = QList<SimWindowCall>;

// The test starts with Other's Edit child focused. mainWindow carries the test's own process id,
// so it stands for the program's own window.
class MakeWindowActiveTest : public ::testing::Test {
protected:
    MakeWindowActiveTest() {
        target = windows.createWindow({.title = u"Target"_s, .caret = QPoint(5, 5)});
        other = windows.createWindow({.title = u"Other"_s});
        otherEdit =
            windows.createWindow({.title = u"Edit"_s, .caret = QPoint(300, 410), .parent = other});
        mainWindow = windows.createWindow(
            {.title = u"Vellumbox"_s, .processId = windows.ownProcessId(), .caret = QPoint(9, 9)});
        windows.setForeground(otherEdit);
    }

    SimDesktop desktop;
    SimWindows &windows = desktop.windows();
    WindowHandle target = 0, other = 0, otherEdit = 0, mainWindow = 0;
    // caret starts at (-1, -1), so a test can tell whether makeWindowActive wrote to it.
    const QPoint untouched{-1, -1};
    QPoint caret = untouched;
};

// The caret comes from otherEdit, the focused child of the old foreground program, as (300, 410),
// not from the target's own (5, 5). Raise is called before Activate, and target ends up first in
// the stacking order.
TEST_F(MakeWindowActiveTest, FromAnotherProgramReadsItsCaretFirst) {
    makeWindowActive(windows, target, caret);
    EXPECT_EQ(caret, QPoint(300, 410));
    EXPECT_EQ(windows.calls(), (Calls{{SimWindowCall::Raise, target, true},
                                      {SimWindowCall::Activate, target, true}}));
    EXPECT_EQ(windows.foregroundWindow(), target);
    EXPECT_EQ(windows.topLevelWindows().first(), target);
}

TEST_F(MakeWindowActiveTest, ProgramWithoutCaretLeavesCaretPosUntouched) {
    windows.setCaret(otherEdit, std::nullopt);
    makeWindowActive(windows, target, caret);
    EXPECT_EQ(caret, untouched);
    EXPECT_EQ(windows.foregroundWindow(), target);
}

TEST_F(MakeWindowActiveTest, FromOwnWindowReadsNoCaret) {
    windows.setForeground(mainWindow);
    makeWindowActive(windows, target, caret);
    EXPECT_EQ(caret, untouched);
    EXPECT_EQ(windows.calls(), (Calls{{SimWindowCall::Raise, target, true},
                                      {SimWindowCall::Activate, target, true}}));
    EXPECT_EQ(windows.foregroundWindow(), target);
}

// A minimised target gets a single Restore call, with no Raise or Activate, and no caret is read.
TEST_F(MakeWindowActiveTest, MinimisedWindowIsOnlyRestored) {
    windows.setMinimized(target, true);
    makeWindowActive(windows, target, caret);
    EXPECT_EQ(caret, untouched);
    EXPECT_EQ(windows.calls(), (Calls{{SimWindowCall::Restore, target, true}}));
    EXPECT_FALSE(windows.isMinimized(target));
    EXPECT_EQ(windows.foregroundWindow(), target); // restoring brings it forward
}

// The refused Activate is recorded as failed, and foreground and focus stay with Other and its
// Edit child.
TEST_F(MakeWindowActiveTest, RefusedActivationLeavesTheFocusWhereItWas) {
    windows.setActivationRefused(true);
    makeWindowActive(windows, target, caret);
    EXPECT_EQ(windows.calls().last(), (SimWindowCall{SimWindowCall::Activate, target, false}));
    EXPECT_EQ(windows.foregroundWindow(), other);
    EXPECT_EQ(windows.focusWindow(), otherEdit);
}

// The desktop of the title searches, topmost first:
//   top "Notes" (hidden) > child "Shared"
//   top "Outer"          > child "" > grandchild "Shared", child "Shared" (second)
//   top "Shared"
//   top "Shared" (lower)
//   top "Long...": 300 characters
class HandleFromTitleTest : public ::testing::Test {
protected:
    // Creation order sets the stacking, so hiddenNotes ends up topmost and longTitle at the
    // bottom.
    HandleFromTitleTest() {
        // Created bottom first: every new top-level window goes on top.
        longTitle = windows.createWindow({.title = QString(300, u'x')});
        lowerShared = windows.createWindow({.title = u"Shared"_s});
        upperShared = windows.createWindow({.title = u"Shared"_s});
        outer = windows.createWindow({.title = u"Outer"_s});
        const WindowHandle untitled = windows.createWindow({.parent = outer});
        grandchild = windows.createWindow({.title = u"Shared"_s, .parent = untitled});
        secondChild = windows.createWindow({.title = u"Shared"_s, .parent = outer});
        hiddenNotes = windows.createWindow({.title = u"Notes"_s, .visible = false});
        hiddenNotesChild = windows.createWindow({.title = u"Shared"_s, .parent = hiddenNotes});
    }

    SimDesktop desktop;
    SimWindows &windows = desktop.windows();
    WindowHandle longTitle = 0, lowerShared = 0, upperShared = 0, outer = 0, grandchild = 0,
                 secondChild = 0, hiddenNotes = 0, hiddenNotesChild = 0;
};

// grandchild wins for three reasons: outer lies above both top-level Shared windows, grandchild
// comes before secondChild in depth-first order, and hiddenNotes' child does not count while its
// parent is hidden. Each later step hides the winner or shows hiddenNotes to move the match.
TEST_F(HandleFromTitleTest, FindsTheFirstVisibleExactMatch) {
    // A child of an upper window wins over lower top-level windows; inside
    // it, the first descendant in depth-first order.
    EXPECT_EQ(handleFromTitle(windows, u"Shared"_s), grandchild);
    EXPECT_EQ(handleFromTitle(windows, u"Outer"_s), outer);

    windows.setVisible(grandchild, false);
    EXPECT_EQ(handleFromTitle(windows, u"Shared"_s), secondChild);
    windows.setVisible(outer, false); // hides its children too
    EXPECT_EQ(handleFromTitle(windows, u"Shared"_s), upperShared);
    windows.setVisible(hiddenNotes, true);
    EXPECT_EQ(handleFromTitle(windows, u"Shared"_s), hiddenNotesChild);
}

// The top-level window's own title is checked before any of its descendants.
TEST_F(HandleFromTitleTest, TopLevelWindowWinsOverItsOwnDescendant) {
    windows.setTitle(outer, u"Shared"_s);
    EXPECT_EQ(handleFromTitle(windows, u"Shared"_s), outer);
}

TEST_F(HandleFromTitleTest, NoMatch) {
    // A wrong letter case, a hidden window, a prefix and an empty title all return 0, the
    // no-window handle.
    EXPECT_EQ(handleFromTitle(windows, u"shared"_s), 0u); // letter case counts
    EXPECT_EQ(handleFromTitle(windows, u"Notes"_s), 0u);  // hidden
    EXPECT_EQ(handleFromTitle(windows, u"Share"_s), 0u);
    EXPECT_EQ(handleFromTitle(windows, QString()), 0u); // untitled windows match nothing
}

// A title of 300 characters matches a search for its first 255 characters, but not for the full
// 300.
TEST_F(HandleFromTitleTest, LongTitlesCompareOnTheirFirst255Characters) {
    EXPECT_EQ(handleFromTitle(windows, QString(300, u'x')), 0u);
    EXPECT_EQ(handleFromTitle(windows, QString(255, u'x')), longTitle);
}

} // namespace
} // namespace vb
