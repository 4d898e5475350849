/*
 * Drives RuleListDialog against a temporary store holding three rules. It checks that the dialog's
 * list, the RULES table and the order kept by RuleOrder in the settings stay in step through new,
 * edit, delete, move and a database refusal. The fixture swaps the dialog's error, confirm and
 * edit windows for hooks that record what they were given and return answers the test sets
 * beforehand, so every button click runs without user input. open() must be called before click()
 * or list are used, because it creates the dialog and looks up the list. A last test checks that
 * RulesEnabledAction starts checked, switches the engine on and flips it with each trigger.
 */
#include "ui/RuleListDialog.h"
#include "capture/RuleEngine.h"
#include "capture/RuleOrder.h"
#include "store/RuleRecord.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/RulesEnabledAction.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Three stored rules listed in RuleSeq, and a rule dialog that hands back
// whatever the test puts in `answer`.
class RuleListFixture : public ::testing::Test {
protected:
    RuleListFixture() {
        // The second name holds a single quote and double quotes, so storing, listing and the
        // delete question all meet quote characters.
        for (const QString &name : {u"First"_s, u"Bob's \"second\""_s, u"Third"_s}) {
            RuleRecord rule;
            rule.name = name;
            // val1 repeats the name, which lets the edit test tell that the hook received the row
            // as stored.
            rule.field1 = u"0"_s, rule.op1 = u"0"_s, rule.val1 = name, rule.logic = u"0"_s;
            // Folder 2 matches the only category that open() passes to the dialog.
            rule.folderName = u"2"_s;
            rule.save(temp.store);
        }
        // Sets the listed order explicitly; storedNames() returns alphabetical order instead, so
        // the two can be told apart in the assertions.
        RuleOrder::write(settings, {u"First"_s, u"Bob's \"second\""_s, u"Third"_s});
    }

    RuleListDialog &open() {
        RuleEditorHooks hooks;
        // Each hook records what it was given, so nothing is shown on screen.
        hooks.showError = [this](QWidget *, const QString &text) { errors << text; };
        hooks.confirm = [this](QWidget *, const QString &text) {
            questions << text;
            // confirmAnswer decides whether a delete goes ahead.
            return confirmAnswer;
        };
        hooks.editRule = [this](QWidget *, const RuleRecord &rule, const RuleCategories &,
                                const QStringList &otherNames) {
            edited = rule;
            forbidden = otherNames;
            // An empty optional acts as Cancel: the test that resets it expects the stored rule to
            // stay unchanged.
            return answer;
        };
        dialog = std::make_unique<RuleListDialog>(
            temp.store, settings, RuleCategories{{2, u"Vellumbox"_s}}, nullptr, hooks);
        dialog->show();
        // The list is found by object name, as the buttons are in click(), so these tests depend
        // on the dialog's widget names.
        list = dialog->findChild<QListWidget *>(u"ruleList"_s);
        return *dialog;
    }
    void click(const char *name) {
        auto *button = dialog->findChild<QPushButton *>(QString::fromUtf8(name));
        // An ASSERT in a void helper only returns from the helper; the failure is still recorded
        // against the running test.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    QStringList storedNames() {
        QStringList names;
        // Sorted by name, so the result does not depend on the row order in the table.
        Cursor cursor = temp.store.query(u"SELECT Name FROM RULES ORDER BY Name"_s);
        while (cursor.step())
            names << cursor.text(0);
        return names;
    }
    RuleRecord ruleNamed(const QString &name, const QString &value) {
        RuleRecord rule;
        rule.name = name;
        // Uses field and operator values that differ from the fixture's, so a saved edit shows in
        // the stored row.
        rule.field1 = u"3"_s, rule.op1 = u"2"_s, rule.val1 = value, rule.logic = u"0"_s;
        return rule;
    }

    test::TempStore temp;
    SettingsStore settings{temp.store};
    QStringList errors;
    QStringList questions;
    bool confirmAnswer = true;
    std::optional<RuleRecord> answer;
    RuleRecord edited;
    QStringList forbidden;
    std::unique_ptr<RuleListDialog> dialog;
    QListWidget *list = nullptr;
};

TEST_F(RuleListFixture, NewEditAndDeleteKeepRowsAndOrderTogether) {
    RuleListDialog &rules = open();
    EXPECT_EQ(rules.windowTitle(), u"Rules / Filters"_s);
    EXPECT_EQ(rules.ruleNames(), RuleOrder::read(settings));

    answer = ruleNamed(u"Fourth"_s, u"x"_s);
    click("newButton");
    // Every existing name is forbidden for a new rule.
    EXPECT_EQ(forbidden, (QStringList{u"First"_s, u"Bob's \"second\""_s, u"Third"_s}));
    EXPECT_EQ(RuleOrder::read(settings),
              (QStringList{u"First"_s, u"Bob's \"second\""_s, u"Third"_s, u"Fourth"_s}));
    EXPECT_EQ(RuleRecord::load(temp.store, u"Fourth"_s), answer);
    // The newly added rule becomes the current row.
    EXPECT_EQ(list->currentItem()->text(), u"Fourth"_s);

    list->setCurrentRow(1);
    answer = ruleNamed(u"Renamed"_s, u"y"_s);
    click("editButton");
    EXPECT_EQ(edited.name, u"Bob's \"second\""_s);
    EXPECT_EQ(edited.val1, u"Bob's \"second\""_s) << "the dialog gets the stored row";
    EXPECT_FALSE(forbidden.contains(edited.name)) << "a rule may keep its own name";
    // The renamed rule keeps position 1 in the order, while the table, sorted by name, puts it
    // third.
    EXPECT_EQ(RuleOrder::read(settings),
              (QStringList{u"First"_s, u"Renamed"_s, u"Third"_s, u"Fourth"_s}));
    EXPECT_EQ(storedNames(), (QStringList{u"First"_s, u"Fourth"_s, u"Renamed"_s, u"Third"_s}));

    answer.reset();
    click("editButton");
    EXPECT_EQ(RuleRecord::load(temp.store, u"Renamed"_s)->val1, u"y"_s) << "cancel changes nothing";

    // A refused confirmation still asks the question, with the name in quotes, but all four rules
    // remain.
    confirmAnswer = false;
    click("deleteButton");
    EXPECT_EQ(questions, QStringList{u"Delete the rule \"Renamed\"?"_s});
    EXPECT_EQ(rules.ruleNames().size(), 4);
    confirmAnswer = true;
    click("deleteButton");
    EXPECT_EQ(RuleOrder::read(settings), (QStringList{u"First"_s, u"Third"_s, u"Fourth"_s}));
    EXPECT_EQ(storedNames(), (QStringList{u"First"_s, u"Fourth"_s, u"Third"_s}));
    // After row 1 is deleted, Third moves into that row and becomes current.
    EXPECT_EQ(list->currentItem()->text(), u"Third"_s);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(RuleListFixture, UpAndDownRewriteTheOrder) {
    open();
    // Row 0 is the top, so Up starts disabled; two Down clicks carry First to the bottom, where
    // Down becomes disabled.
    list->setCurrentRow(0);
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"upButton"_s)->isEnabled());
    click("downButton");
    click("downButton");
    EXPECT_EQ(RuleOrder::read(settings),
              (QStringList{u"Bob's \"second\""_s, u"Third"_s, u"First"_s}));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"downButton"_s)->isEnabled());
    click("upButton");
    EXPECT_EQ(RuleOrder::read(settings),
              (QStringList{u"Bob's \"second\""_s, u"First"_s, u"Third"_s}));
    // The dialog's own list matches the stored order after the moves.
    EXPECT_EQ(dialog->ruleNames(), RuleOrder::read(settings));
}

TEST_F(RuleListFixture, ARefusedChangeLeavesRulesAndOrderAsTheyWere) {
    // The database refuses new rule rows, after the old row of a rename
    // would already be gone.
    temp.store.execute(u"CREATE TRIGGER no_rules BEFORE INSERT ON RULES BEGIN "
                       u"SELECT RAISE(ABORT, 'rules are read-only'); END"_s);
    open();
    list->setCurrentRow(0);
    answer = ruleNamed(u"Renamed"_s, u"y"_s);
    // Renaming row 0 needs an insert, which the trigger aborts.
    click("editButton");
    // The abort message reaches the showError hook unchanged, and First is back in the table, so
    // the whole rename is undone.
    EXPECT_EQ(errors, QStringList{u"rules are read-only"_s});
    EXPECT_EQ(storedNames(), (QStringList{u"Bob's \"second\""_s, u"First"_s, u"Third"_s}));
    EXPECT_EQ(RuleOrder::read(settings),
              (QStringList{u"First"_s, u"Bob's \"second\""_s, u"Third"_s}));
    EXPECT_EQ(dialog->ruleNames(), RuleOrder::read(settings));
}

} // namespace

namespace {

TEST(RulesEnabledActionTest, StartsCheckedAndSwitchesTheEngine) {
    test::TempStore temp;
    SettingsStore settings{temp.store};
    RuleEngine engine(temp.store, settings, [] { return qint64(2); });
    // The engine is switched off first, so the test can see the action turn it back on.
    engine.setEnabled(false);
    RulesEnabledAction action(engine);
    EXPECT_EQ(action.text(), u"&Rules Enabled"_s);
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(engine.isEnabled());
    // Each trigger flips both the check mark and the engine.
    action.trigger();
    EXPECT_FALSE(engine.isEnabled());
    action.trigger();
    EXPECT_TRUE(engine.isEnabled());
}

} // namespace
