/*
 * Tests RuleEditorDialog and ReplacementPairsDialog with hooks injected for error messages,
 * creating a category and editing replacement pairs, so no real message box or sub-dialog opens. A
 * rule travels as a RuleRecord of string codes; the tests check that it round-trips unchanged,
 * that each control maps to its stored code, and that Ok refuses values that cannot be stored. The
 * second fixture works the pair list directly.
 */
#include "ui/RuleEditorDialog.h"
#include "capture/RuleText.h"
#include "ui/ReplacementPairsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each entry pairs a category id with its name. A rule's folderName stores the id as text, so
// choosing list row 1, "Work", stores "5".
const RuleCategories kCategories = {{2, u"Vellumbox"_s}, {5, u"Work"_s}, {9, u"Links"_s}};

// Uses both conditions, a transfer to category 9, prompting, a paste window and two replacement
// pairs, the second with an empty replacement.
RuleRecord fullRule() {
    RuleRecord rule;
    rule.name = u"Links from \"work\""_s;
    rule.field1 = u"2"_s, rule.op1 = u"0"_s, rule.val1 = u"intranet"_s;
    rule.field2 = u"1"_s, rule.op2 = u"3"_s, rule.val2 = u"Mail"_s;
    rule.logic = u"1"_s;
    rule.folderName = u"9"_s;
    rule.prompt = u"1"_s;
    rule.pasteWin = u"Notes"_s;
    // AStoredRuleComesBackUnchanged compares the dialog's output with this record. joinLines must
    // therefore give the same CRLF-terminated form the dialog writes, such as "a\r\n\\s+$\r\n".
    rule.repSrc = joinLines({u"(\\w+) (\\w+)"_s, u"\\s+$"_s});
    rule.repNew = joinLines({u"$2 $1"_s, QString()});
    return rule;
}

class EditRuleFixture : public ::testing::Test {
public: // the cases of OkRefusesWhatCannotBeStored reach in through a reference
    // The hooks capture the fixture, so tests steer them through `created` and `editedPairs` and
    // read `errors` and `shownPairs`. Each call destroys the previous dialog, so a returned
    // reference is valid only until the next open.
    RuleEditorDialog &open(const RuleRecord &rule, const QStringList &otherNames = {}) {
        RuleEditorHooks hooks;
        hooks.showError = [this](QWidget *, const QString &text) { errors << text; };
        hooks.newCategory = [this](QWidget *) { return created; };
        hooks.editReplacements = [this](QWidget *, const ReplacementPairs &pairs) {
            shownPairs = pairs;
            return editedPairs;
        };
        dialog = std::make_unique<RuleEditorDialog>(rule, kCategories, otherNames, nullptr, hooks);
        dialog->show();
        return *dialog;
    }

    template <typename T> T *child(const char *name) {
        T *widget = dialog->findChild<T *>(QString::fromUtf8(name));
        // A missing name is recorded as a test failure, but the null pointer is still returned and
        // will crash at the caller's next use of it.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char *name) { child<QAbstractButton>(name)->click(); }

    QStringList errors;
    std::optional<QPair<qint64, QString>> created;
    ReplacementPairs shownPairs;
    std::optional<ReplacementPairs> editedPairs;
    std::unique_ptr<RuleEditorDialog> dialog;
};

TEST_F(EditRuleFixture, AStoredRuleComesBackUnchanged) {
    // "ignoring" has no folder, replacement or paste window and uses logic "2". "single" uses only
    // the first condition, on field 6.
    RuleRecord ignoring = fullRule();
    ignoring.folderName.clear(), ignoring.pasteWin.clear(), ignoring.repSrc.clear(),
        ignoring.repNew.clear(), ignoring.prompt = u"0"_s, ignoring.logic = u"2"_s;
    RuleRecord single = fullRule();
    single.logic = u"0"_s, single.field1 = u"6"_s, single.folderName = u"2"_s;
    for (const RuleRecord &rule : {fullRule(), ignoring, single}) {
        RuleEditorDialog &edit = open(rule);
        EXPECT_EQ(edit.windowTitle(), u"Edit Rule"_s);
        click("okButton");
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(edit.result(), QDialog::Accepted) << rule.name.toStdString();
        EXPECT_EQ(edit.rule(), rule) << rule.logic.toStdString();
    }
}

TEST_F(EditRuleFixture, ControlsBecomeTheStoredCodes) {
    open(fullRule());
    EXPECT_EQ(child<QComboBox>("field1Box")->itemText(7), u"Is DropFile"_s);
    EXPECT_EQ(child<QComboBox>("operator1Box")->itemText(3), u"does not equal"_s);
    EXPECT_EQ(child<QLabel>("morePairsLabel")->text(), u"... and 1 more (>>)"_s);

    child<QComboBox>("field1Box")->setCurrentIndex(7);
    // Choosing entry 7, "Is DropFile", disables the operator and value of that condition.
    EXPECT_FALSE(child<QComboBox>("operator1Box")->isEnabled()) << "type fields take no operator";
    EXPECT_FALSE(child<QLineEdit>("value1Edit")->isEnabled());
    child<QComboBox>("operator2Box")->setCurrentIndex(2);
    // Ticking Or clears And and stores logic "2". Clicking it again below leaves neither ticked,
    // which stores "0" and disables the second condition.
    click("orCheck");
    EXPECT_FALSE(child<QCheckBox>("andCheck")->isChecked()) << "And and Or exclude each other";
    RuleRecord rule = dialog->rule();
    EXPECT_EQ(rule.field1, u"7"_s);
    EXPECT_EQ(rule.op2, u"2"_s);
    EXPECT_EQ(rule.logic, u"2"_s);

    click("orCheck");
    EXPECT_FALSE(child<QComboBox>("field2Box")->isEnabled());
    click("ignoreRadio");
    click("promptCheck");
    click("pasteWindowCheck");
    click("replaceCheck");
    rule = dialog->rule();
    EXPECT_EQ(rule.logic, u"0"_s);
    // Choosing Ignore stores an empty folderName in place of a category id.
    EXPECT_EQ(rule.folderName, QString()) << "ignore the clip";
    EXPECT_EQ(rule.prompt, u"0"_s);
    EXPECT_EQ(rule.pasteWin, QString()) << "an unticked window title is not stored";
    EXPECT_EQ(rule.repSrc, QString());
    EXPECT_EQ(rule.repNew, QString());

    click("transferRadio");
    child<QListWidget>("categoryList")->setCurrentRow(1);
    // Ticking Replace again brings back the pairs kept while it was unticked: only the first pair
    // is overwritten by the fields, and the second pair, with its empty replacement, survives.
    click("replaceCheck");
    child<QLineEdit>("searchEdit")->setText(u"a"_s);
    child<QLineEdit>("replaceWithEdit")->setText(u"b"_s);
    rule = dialog->rule();
    EXPECT_EQ(rule.folderName, u"5"_s);
    EXPECT_EQ(rule.repSrc, u"a\r\n\\s+$\r\n"_s) << "the fields edit the first pair";
    EXPECT_EQ(rule.repNew, u"b\r\n\r\n"_s);
}

// Each case opens a fresh copy of fullRule, with "Other" as a name already taken, and makes one
// bad change. Ok must keep the dialog open and report exactly that one message.
TEST_F(EditRuleFixture, OkRefusesWhatCannotBeStored) {
    struct Case {
        const char *what;
        std::function<void(EditRuleFixture &)> change;
        QString message;
    } const cases[] = {
        {"empty name", [](EditRuleFixture &f) { f.child<QLineEdit>("nameEdit")->setText(u"  "_s); },
         u"Enter a name for the rule."_s},
        {"name with a line break",
         [](EditRuleFixture &f) { f.child<QLineEdit>("nameEdit")->setText(u"a\nb"_s); },
         u"A rule name cannot contain line breaks or other control characters."_s},
        {"name taken",
         [](EditRuleFixture &f) { f.child<QLineEdit>("nameEdit")->setText(u"Other"_s); },
         u"A rule named \"Other\" already exists."_s},
        {"no category",
         [](EditRuleFixture &f) { f.child<QListWidget>("categoryList")->setCurrentRow(-1); },
         u"Choose the category to transfer clips to."_s},
        {"invalid pattern",
         [](EditRuleFixture &f) { f.child<QLineEdit>("searchEdit")->setText(u"(a"_s); },
         u"The search string \"(a\" is not a valid regular expression: missing closing "
         u"parenthesis at offset 2."_s},
        {"replacement without a search",
         [](EditRuleFixture &f) { f.child<QLineEdit>("searchEdit")->clear(); },
         u"Enter the text to search for."_s},
        {"paste without a title",
         [](EditRuleFixture &f) { f.child<QLineEdit>("pasteWindowEdit")->setText(u" "_s); },
         u"Enter the title of the window to paste into."_s},
    };
    for (const Case &c : cases) {
        errors.clear();
        RuleEditorDialog &edit = open(fullRule(), {u"Other"_s});
        c.change(*this);
        click("okButton");
        EXPECT_TRUE(edit.isVisible()) << c.what;
        EXPECT_EQ(errors, QStringList{c.message}) << c.what;
    }
}

TEST_F(EditRuleFixture, ANewRuleStartsAsATransferWithoutACategory) {
    RuleRecord blank;
    // A blank record with every code "0" opens as a transfer with no category row selected.
    blank.field1 = blank.op1 = blank.field2 = blank.op2 = blank.logic = u"0"_s;
    open(blank);
    EXPECT_TRUE(child<QRadioButton>("transferRadio")->isChecked());
    EXPECT_EQ(child<QListWidget>("categoryList")->currentRow(), -1);

    created = QPair<qint64, QString>{12, u"Fresh"_s};
    // The hook answers with category 12, "Fresh"; the dialog adds it and selects it, so folderName
    // becomes "12".
    click("newCategoryButton");
    child<QLineEdit>("nameEdit")->setText(u"New rule"_s);
    click("okButton");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(dialog->rule().folderName, u"12"_s) << "the new category is chosen";
}

TEST_F(EditRuleFixture, TheAdvancedDialogEditsAllPairs) {
    open(fullRule());
    child<QLineEdit>("searchEdit")->setText(u"x"_s);
    editedPairs = ReplacementPairs{{u"p"_s, u"q"_s}};
    click("advancedButton");
    // The advanced dialog is handed every pair, with the first search already taken from the field
    // ("x"). Its answer replaces them all, and with one pair left the "more" label hides.
    EXPECT_EQ(shownPairs, (ReplacementPairs{{u"x"_s, u"$2 $1"_s}, {u"\\s+$"_s, QString()}}));
    EXPECT_EQ(child<QLineEdit>("searchEdit")->text(), u"p"_s);
    EXPECT_FALSE(child<QLabel>("morePairsLabel")->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->rule().repSrc, u"p\r\n"_s);

    // An empty answer unticks Replace and clears the stored search strings.
    editedPairs = ReplacementPairs{};
    click("advancedButton");
    EXPECT_FALSE(child<QCheckBox>("replaceCheck")->isChecked());
    EXPECT_EQ(dialog->rule().repSrc, QString());
}

class AdvancedReplaceFixture : public ::testing::Test {
protected:
    // Starts from two pairs, a to b and c to d, with errors collected through the hook.
    AdvancedReplaceFixture() {
        RuleEditorHooks hooks;
        hooks.showError = [this](QWidget *, const QString &text) { errors << text; };
        dialog = std::make_unique<ReplacementPairsDialog>(
            ReplacementPairs{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}, nullptr, hooks);
        dialog->show();
        list = child<QTreeWidget>("pairList");
    }
    template <typename T> T *child(const char *name) {
        T *widget = dialog->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void fill(const QString &search, const QString &replace) {
        child<QLineEdit>("searchEdit")->setText(search);
        child<QLineEdit>("replaceEdit")->setText(replace);
    }
    void click(const char *name) { child<QAbstractButton>(name)->click(); }

    QStringList errors;
    std::unique_ptr<ReplacementPairsDialog> dialog;
    QTreeWidget *list = nullptr;
};

// Selecting row 1 loads "c" into the fields. Edit overwrites that pair and Add appends "\d" with
// an empty replacement. Deleting row 0 removes a to b, so two pairs remain when saved.
TEST_F(AdvancedReplaceFixture, AddEditDeleteAndSave) {
    EXPECT_EQ(dialog->windowTitle(), u"Advanced String Replacement"_s);
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(child<QLineEdit>("searchEdit")->text(), u"c"_s) << "selecting shows the pair";
    fill(u"c+"_s, u"$0$0"_s);
    click("editButton");
    fill(u"\\d"_s, QString());
    click("addButton");
    list->setCurrentItem(list->topLevelItem(0));
    click("deleteButton");
    click("saveButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(dialog->pairs(), (ReplacementPairs{{u"c+"_s, u"$0$0"_s}, {u"\\d"_s, QString()}}));
}

// Each refused Add reports one message and leaves the list at its two starting pairs; Cancel then
// rejects the dialog.
TEST_F(AdvancedReplaceFixture, RefusesPairsThatCannotBeStored) {
    struct Case {
        QString search, replace, message;
    } const cases[] = {
        {QString(), u"x"_s, u"Enter the text to search for."_s},
        {u"a["_s, u"x"_s,
         u"The search string \"a[\" is not a valid regular expression: missing terminating ] for "
         u"character class at offset 2."_s},
        {u"a"_s, u"x\ny"_s, u"Search and replacement strings cannot contain line breaks."_s},
    };
    for (const Case &c : cases) {
        errors.clear();
        fill(c.search, c.replace);
        click("addButton");
        EXPECT_EQ(errors, QStringList{c.message}) << c.search.toStdString();
    }
    EXPECT_EQ(list->topLevelItemCount(), 2);
    click("cancelButton");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace
