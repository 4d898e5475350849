/*
 * Drives the viewer's text tools and its find and replace through a full ClipViewer built on a
 * temporary store and a simulated desktop, then checks the editor's text, selection, character
 * formats and undo history. The fixture builds the viewer first and then TextToolCommands over it.
 * It hands the tools' Reformat action and case menu back to the viewer's pop-up, and last builds a
 * ClipTextFinder on the same viewer. Error and information messages go into plain lists that tests
 * compare. Each test sets text through setText, which empties the undo stacks so that a later undo
 * reverses only the tool's own edit.
 */
#include "ui/TextToolCommands.h"

#include "platform/sim/SimDesktop.h"
#include "store/RtfWriter.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/ClipTextFinder.h"
#include "ui/ClipViewer.h"
#include "ui/FindReplaceDialog.h"

#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// A ViewerHost whose list queries all answer false and whose resetShownRow does nothing. The
// selected clip and the data directory are plain fields the tests set, and showError records each
// message instead of showing it.
class Host final : public ViewerHost {
public:
    std::optional<ViewerClip> selectedClip() const override { return selected; }
    bool listEventsSuspended() const override { return false; }
    bool listDragInProgress() const override { return false; }
    void resetShownRow() override {}
    bool firstActivationPending() const override { return false; }
    // Returns the field's current value on every call, so a test that changes dataDir after the
    // fixture is built changes what the viewer is given from then on.
    QString dataDirectory() const override { return dataDir; }
    void showError(const QString &text) override { errors << text; }

    std::optional<ViewerClip> selected;
    QString dataDir;
    QStringList errors;
};

class TextToolsFixture : public ::testing::Test {
protected:
    // The tools and the finder take the viewer by reference, so the viewer must exist before
    // either. dataDir is filled before the viewer so it never sees an empty directory.
    TextToolsFixture() {
        host.dataDir = temp.dir.path();
        viewer = std::make_unique<ClipViewer>(temp.store, settings, host, desktop.clipboard());
        tools = std::make_unique<TextToolCommands>(*viewer,
                                                   [this](const QString &text) { errors << text; });
        // This puts Reformat and Change Case into the viewer's pop-up; the first test checks that
        // they sit between Undo and Word Wrap.
        viewer->addTextTools(tools->popupReformatAction(), tools->popupCaseMenu());
        finder = std::make_unique<ClipTextFinder>(
            *viewer, nullptr, [this](const QString &text) { informations << text; });
        edit = viewer->editor();
    }

    void setText(const QString &text) {
        edit->setPlainText(text);
        // Without this, an undo in a test would also take back the setPlainText and leave an empty
        // editor.
        edit->document()->clearUndoRedoStacks();
    }

    // The anchor stays at `from` and the cursor moves to `to`; equal values give a bare caret,
    // which is how caret() uses it.
    void select(int from, int to) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }

    void caret(int at) { select(at, at); }

    SimDesktop desktop;
    TempStore temp;
    // Members are built in declaration order, so temp must stay declared above this line for
    // temp.store to exist here.
    SettingsStore settings{temp.store};
    Host host;
    // Destroyed in reverse order: finder, tools and viewer go before host, settings and temp,
    // which the viewer refers to.
    std::unique_ptr<ClipViewer> viewer;
    std::unique_ptr<TextToolCommands> tools;
    std::unique_ptr<ClipTextFinder> finder;
    QTextEdit *edit = nullptr;
    QStringList errors;
    QStringList informations;
};

} // namespace

TEST_F(TextToolsFixture, TheViewerPopupOffersReformatAndTheCaseMenuAfterUndo) {
    QStringList entries;
    for (QAction *action : viewer->viewerPopup()->actions())
        entries << action->text();
    // Exact texts, mnemonics included, in pop-up order.
    EXPECT_EQ(entries, (QStringList{u"&Copy"_s, u"&Paste"_s, u"&Undo"_s, u"&Reformat"_s,
                                    u"Change Ca&se..."_s, u"&Word Wrap"_s, u"Save &As..."_s}));
    QStringList cases;
    for (QAction *action : tools->popupCaseMenu()->actions())
        cases << action->text();
    EXPECT_EQ(cases, (QStringList{u"&Upper Case"_s, u"&Lower Case"_s, u"&Mixed Case"_s,
                                  u"&Toggle Case"_s}));
}

TEST_F(TextToolsFixture, ACaseChangeAltersOnlyTheSelectionOrElseTheWholeClipAsPlainText) {
    setText(u"Hello World"_s);
    // Positions 6 to 11 cover "World", so Toggle turns it into "wORLD" and the selection still
    // covers the changed word.
    select(6, 11);
    tools->changeCase(TextToolCommands::CaseChange::Toggle);
    EXPECT_EQ(edit->toPlainText(), u"Hello wORLD"_s);
    EXPECT_EQ(edit->textCursor().selectedText(), u"wORLD"_s);

    // Without a selection the whole text changes and loses its formatting.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    // With only a caret there is no selection, so Upper takes the whole clip: "Hello wORLD"
    // becomes "HELLO WORLD".
    caret(0);
    tools->changeCase(TextToolCommands::CaseChange::Upper);
    EXPECT_EQ(edit->toPlainText(), u"HELLO WORLD"_s);
    QTextCursor first(edit->document());
    // charFormat reads the character before the cursor, so position 1 reads the first letter.
    first.setPosition(1);
    EXPECT_NE(first.charFormat().fontWeight(), QFont::Bold);
    // One undo brings the text back.
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), u"Hello wORLD"_s);
}

TEST_F(TextToolsFixture, ReformatKeepsFormattingWritesTheCopyAndOneUndoRestoresIt) {
    setText(u"one\n  two\n   three"_s);
    // "two" is bold; it must stay bold after the blanks before it go.
    QTextCursor cursor(edit->document());
    // In "one\n  two\n   three", "one" fills 0 to 2, the line break is at 3, the blanks at 4 and
    // 5, and "two" at 6 to 8, so 6 to 9 selects "two".
    cursor.setPosition(6);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    edit->document()->clearUndoRedoStacks();

    ASSERT_TRUE(tools->reformat());
    EXPECT_EQ(edit->toPlainText(), u"one two three"_s);
    QTextCursor two(edit->document());
    // After reformatting, "one two three" holds "two" at 4 to 6; position 5 reads its first
    // letter, which must still be bold.
    two.setPosition(5);
    EXPECT_EQ(two.charFormat().fontWeight(), QFont::Bold);
    // A successful Reformat also leaves a copy at undoFilePath, marks undo from file as pending
    // and shows the clip tab.
    EXPECT_TRUE(QFile::exists(viewer->undoFilePath()));
    EXPECT_TRUE(viewer->undoFromFilePending());
    EXPECT_EQ(viewer->currentTab(), int(ClipViewer::ClipTab));

    // The editor's own undo takes the whole Reformat back in one step...
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), u"one\n  two\n   three"_s);
    // Redo puts the reformatted text back so that the file-based undo below has something to
    // restore from.
    edit->redo();
    // ...and the pop-up's Undo restores the copy and removes it.
    viewer->setUndoFromFile();
    viewer->undoWithReformatCopy();
    EXPECT_EQ(edit->toPlainText(), u"one\n  two\n   three"_s);
    EXPECT_FALSE(QFile::exists(viewer->undoFilePath()));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TextToolsFixture, ReformatOfATextWithNothingToDoStillWritesTheCopy) {
    setText(u"plain line\nnext"_s);
    // It returns true and writes the copy even when the text does not change.
    ASSERT_TRUE(tools->reformat());
    EXPECT_EQ(edit->toPlainText(), u"plain line\nnext"_s);
    EXPECT_TRUE(QFile::exists(viewer->undoFilePath()));
    EXPECT_TRUE(viewer->undoFromFilePending());
}

TEST_F(TextToolsFixture, ReformatStopsBeforeChangingTheTextWhenTheCopyCannotBeWritten) {
    // A nested folder that does not exist, so writing the copy fails.
    host.dataDir = temp.dir.path() + u"/missing/folder"_s;
    setText(u"a  b"_s);
    EXPECT_FALSE(tools->reformat());
    EXPECT_EQ(edit->toPlainText(), u"a  b"_s);
    ASSERT_EQ(errors.size(), 1);
    // Exactly one error is reported, it names the copy's file, and no undo from file is left
    // pending.
    EXPECT_TRUE(errors.at(0).contains(u"bak.tmp"_s));
    EXPECT_FALSE(viewer->undoFromFilePending());
}

// ---------------------------------------------------------------- find and replace

TEST_F(TextToolsFixture, FindNextNeverFindsTheSameMatchAndStartsOverAfterTheEnd) {
    setText(u"cat Cat CAT"_s);
    FindReplaceDialog dialog(FindReplaceDialog::Mode::Find);
    dialog.setFindText(u"cat"_s);
    caret(0);
    QList<int> found;
    for (int i = 0; i < 3; ++i) {
        // Without match case, "cat", "Cat" and "CAT" all match, at 0, 4 and 8, and each search
        // starts after the previous match.
        ASSERT_TRUE(finder->findNext(dialog));
        found << edit->textCursor().selectionStart();
    }
    EXPECT_EQ(found, (QList<int>{0, 4, 8}));
    // The fourth search runs past the end. It fails, reports the end once, and puts the caret back
    // at 0 with nothing selected, so the next search starts over.
    EXPECT_FALSE(finder->findNext(dialog));
    EXPECT_EQ(informations, QStringList{ClipTextFinder::endOfDocumentText()});
    EXPECT_EQ(edit->textCursor().position(), 0);
    EXPECT_FALSE(edit->textCursor().hasSelection());

    // Match case and whole word narrow it.
    dialog.setMatchCase(true);
    dialog.setFindText(u"Cat"_s);
    // After wrapping, the search starts from 0 again, and with match case only "Cat" at 4 fits.
    ASSERT_TRUE(finder->findNext(dialog));
    EXPECT_EQ(edit->textCursor().selectionStart(), 4);
    dialog.setMatchCase(false);
    dialog.setWholeWord(true);
    setText(u"category cat"_s);
    caret(0);
    // In "category cat" the "cat" at 0 is part of a longer word, so whole word skips it and finds
    // the one at 9.
    ASSERT_TRUE(finder->findNext(dialog));
    EXPECT_EQ(edit->textCursor().selectionStart(), 9);
}

TEST_F(TextToolsFixture, ReplaceAllGoesFromTheCaretToTheEndAndEndsWhenTheReplacementHoldsTheText) {
    FindReplaceDialog dialog(FindReplaceDialog::Mode::Replace);
    dialog.setFindText(u"a"_s);
    dialog.setReplaceText(u"aa"_s);
    setText(u"a-a-a-a"_s);
    // In "a-a-a-a" the matches are at 0, 2, 4 and 6. Position 3 lies between the second and third,
    // so only the last two become "aa" and the first two stay as they are.
    caret(3);
    // Replace with nothing selected only finds; Replace All then replaces on.
    finder->replace(dialog, true);
    EXPECT_EQ(edit->toPlainText(), u"a-a-aa-aa"_s);
    // Replacing stops once at the end instead of wrapping back to the matches before the caret,
    // whose replacements would contain "a" again.
    EXPECT_EQ(informations.count(ClipTextFinder::endOfDocumentText()), 1);
    EXPECT_TRUE(finder->replaceRunning());

    // An empty find text finds nothing and changes nothing.
    dialog.setFindText(QString());
    caret(0);
    finder->replace(dialog, true);
    EXPECT_EQ(edit->toPlainText(), u"a-a-aa-aa"_s);
}

TEST_F(TextToolsFixture, ClosingTheReplaceDialogStopsReplaceAll) {
    finder->showReplaceDialog();
    FindReplaceDialog *dialog = finder->replaceDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setFindText(u"x"_s);
    dialog->setReplaceText(u"y"_s);
    setText(u"x x x x x x"_s);
    // Position 0 to 1 selects the first "x", so the first replacement acts on the selection at
    // once.
    select(0, 1);
    // The dialog closes while the events pending after the first
    // replacement run: no second one follows.
    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    finder->replace(*dialog, true);
    EXPECT_FALSE(finder->replaceRunning());
    EXPECT_EQ(edit->toPlainText(), u"y x x x x x"_s);
}
