/*
 * Tests spell checking with a six-word dictionary written into a temporary folder, so results do
 * not depend on installed dictionaries. SpellCheckDialog is driven by calling its slots directly.
 * It selects each unknown word in the QTextEdit in turn, and its actions work on that word and
 * then move on. Added words go to the user-words file in a second temporary folder, and the same
 * SpellChecker treats them as known from then on. SpellHighlighter is checked through the layout's
 * formats, and a main-window test checks that the livespelling setting and a clip selection drive
 * live checking and the command.
 */
#include "ui/SpellCheckDialog.h"

#include "tests/ui/MainWindowHarness.h"
#include "tools/SpellChecker.h"
#include "ui/ClipListController.h"
#include "ui/SpellHighlighter.h"
#include "ui/SpellingCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A dictionary of the test's own.
class SpellingTest : public ::testing::Test {
protected:
    SpellingTest() {
        write(u"xx_TEST.aff"_s, "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
        // The first line gives the word count, six, followed by one word per line.
        write(u"xx_TEST.dic"_s, "6\nhello\nworld\nagain\nthe\nend\nrocks\n");
        checker.setLanguage(u"xx_TEST"_s);
    }

    void write(const QString &name, const QByteArray &bytes) {
        QFile file(dictionaries.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString selected() const { return editor.textCursor().selectedText(); }

    QTemporaryDir dictionaries;
    QTemporaryDir data;
    // The user-words file lives in the data folder, and the dictionary search list holds only the
    // folder written above.
    SpellChecker checker{data.filePath(SpellChecker::UserWordsFile), {dictionaries.path()}};
    QTextEdit editor;
};

TEST_F(SpellingTest, TheDialogWalksTheUnknownWordsAndActsOnEach) {
    // The unknown words, in order, are Helo, wrold twice, zzz twice and Vellumbox; every other
    // word is in the dictionary.
    editor.setPlainText(u"Helo wrold, wrold again zzz. Vellumbox zzz rocks the end"_s);
    SpellCheckDialog dialog(checker, editor);
    int completed = 0;
    QObject::connect(&dialog, &SpellCheckDialog::completed, [&] { ++completed; });

    // Each unknown word is selected in the editor, with suggestions.
    EXPECT_EQ(dialog.currentWord(), u"Helo"_s);
    EXPECT_EQ(selected(), u"Helo"_s);
    auto *changeTo = dialog.findChild<QLineEdit *>(u"changeTo"_s);
    auto *suggestions = dialog.findChild<QListWidget *>(u"suggestions"_s);
    ASSERT_TRUE(changeTo && suggestions);
    ASSERT_GT(suggestions->count(), 0);
    // The suggestion keeps the capital of the misspelt word and also fills the Change To field.
    EXPECT_EQ(suggestions->item(0)->text(), u"Hello"_s);
    EXPECT_EQ(changeTo->text(), u"Hello"_s);
    dialog.change();

    EXPECT_EQ(dialog.currentWord(), u"wrold"_s);
    changeTo->setText(u"world"_s);
    // Change All replaces both copies of wrold, so the next stop is zzz.
    dialog.changeAll();
    EXPECT_EQ(editor.toPlainText().left(24), u"Hello world, world again"_s);

    EXPECT_EQ(dialog.currentWord(), u"zzz"_s);
    dialog.ignoreAll(); // the second "zzz" is passed by too
    EXPECT_EQ(dialog.currentWord(), u"Vellumbox"_s);
    EXPECT_EQ(selected(), u"Vellumbox"_s);
    dialog.addWord();
    // No unknown word remains, so the check finishes and completed fires once.
    EXPECT_TRUE(dialog.currentWord().isEmpty());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"status"_s)->text(), SpellCheckDialog::CompleteText);
    EXPECT_EQ(editor.toPlainText(), u"Hello world, world again zzz. Vellumbox zzz rocks the end"_s);

    // The added word is in the user's file, and known from now on.
    QFile words(data.filePath(SpellChecker::UserWordsFile));
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    EXPECT_EQ(words.readAll(), "Vellumbox\n");
    SpellCheckDialog again(checker, editor);
    EXPECT_EQ(again.currentWord(), u"zzz"_s); // Ignore All lasted one check only
    again.ignore();
    EXPECT_EQ(again.currentWord(), u"zzz"_s);
    again.ignore();
    // Ignore skips one occurrence only, so each zzz stops the check once, while Vellumbox no
    // longer does.
    EXPECT_TRUE(again.currentWord().isEmpty());
}

TEST_F(SpellingTest, LiveCheckingUnderlinesUnknownWordsAsTheUserTypes) {
    // The highlighter is attached to the editor's document.
    new SpellHighlighter(checker, editor.document());
    // The first full pass waits for the event loop; typing is checked at once.
    QCoreApplication::processEvents();
    editor.show();
    QTest::keyClicks(&editor, u"hello wrold the ned"_s);
    ASSERT_EQ(editor.toPlainText(), u"hello wrold the ned"_s);
    const QList<QTextLayout::FormatRange> marks =
        editor.document()->firstBlock().layout()->formats();
    QStringList underlined;
    for (const auto &range : marks) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            underlined << editor.toPlainText().mid(range.start, range.length);
    }
    // Only the two unknown words carry the spell-check underline.
    EXPECT_EQ(underlined, (QStringList{u"wrold"_s, u"ned"_s}));
    // The marks are drawn only: the text keeps no underline of its own.
    QTextCursor cursor(editor.document());
    // Position 8 falls inside wrold, which spans positions 6 to 10.
    cursor.setPosition(8);
    EXPECT_FALSE(cursor.charFormat().fontUnderline());
}

TEST(SpellingInTheMainWindow, LiveCheckingFollowsTheSettingAndTheCommandNeedsAClip) {
    MainWindowHarness h;
    EXPECT_FALSE(h.window->spelling().isLiveChecking());
    // The setting is stored as text and read back by loadSettings; -1 turns live checking on and 0
    // turns it off.
    h.window->core().settings().set(u"livespelling"_s, u"-1"_s);
    h.window->core().loadSettings();
    EXPECT_TRUE(h.window->spelling().isLiveChecking());
    h.window->core().settings().set(u"livespelling"_s, u"0"_s);
    h.window->core().loadSettings();
    EXPECT_FALSE(h.window->spelling().isLiveChecking());

    auto *command = h.window->findChild<QAction *>(u"spellCheckAction"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), u"&Spell Check Clip"_s);
    // With a clip selected, the command becomes enabled.
    h.window->clipList().selectFirst();
    EXPECT_TRUE(command->isEnabled());
}

} // namespace
