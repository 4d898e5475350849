/*
 * Builds the Edit Rule form from a RuleRecord, keeps the enabled state of its controls consistent
 * with the ticked options, and turns the controls back into a RuleRecord. Stored values are read
 * into the controls once, in the constructor: combo codes by position, the category by id, and the
 * replacement pairs by zipping two line lists. The pairs are held in m_pairs, with the first pair
 * mirrored in the two inline fields; currentPairs folds those fields back in, and both rule() and
 * problem() go through it. OK runs problem(), which builds the record with rule() and reports the
 * first failing check through the error hook or a message box.
 */
#include "ui/RuleEditorDialog.h"

#include "capture/RuleText.h"
#include "ui/DialogButton.h"
#include "ui/HelpTopics.h"
#include "ui/ReplacementPairsDialog.h"
#include "ui/RuleEditorCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Indexes into fieldCaptions: positions 4 to 7 are type tests, which updateEnabling leaves without
// an operator or value.
constexpr int kFirstTypeField = 4; // "Is Text" and after: no operator or value

// The code is read as a list position. A non-number, a negative value or a position past the end
// selects item 0; for example, "7" among the four operators selects "contains".
QComboBox *makeCombo(const QStringList &items, const QString &code, const QString &name,
                     QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    bool ok = false;
    const int index = code.toInt(&ok);
    combo->setCurrentIndex(ok && index >= 0 && index < items.size() ? index : 0);
    return combo;
}

QLineEdit *makeEdit(const QString &text, const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox *makeCheck(const QString &text, bool checked, const QString &name, QWidget *parent) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

} // namespace

// Rules store a field as its position in this list, so reordering or inserting captions changes
// the meaning of every stored rule; the same holds for the operators.
QStringList RuleEditorDialog::fieldCaptions() {
    return {u"Text"_s,    u"Window"_s, u"URL"_s,      u"Name"_s,
            u"Is Text"_s, u"Is RTF"_s, u"Is Image"_s, u"Is DropFile"_s};
}

QStringList RuleEditorDialog::operatorCaptions() {
    return {u"contains"_s, u"does not contain"_s, u"is equal to"_s, u"does not equal"_s};
}

RuleEditorDialog::RuleEditorDialog(const RuleRecord &rule, const RuleCategories &categories,
                                   const QStringList &otherNames, QWidget *parent,
                                   RuleEditorHooks hooks)
    : QDialog(parent)
    , m_original(rule)
    , m_otherNames(otherNames)
    , m_hooks(std::move(hooks)) {
    setWindowTitle(u"Edit Rule"_s);
    setHelpTopic(this, HelpTopic::RuleEditor);
    setObjectName(u"RuleEditorDialog"_s);
    const bool isNew = rule.name.isEmpty();

    m_name = makeEdit(rule.name, u"nameEdit"_s, this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(u"Rule Name : "_s, this));
    nameRow->addWidget(m_name);

    m_field1 = makeCombo(fieldCaptions(), rule.field1, u"field1Box"_s, this);
    m_op1 = makeCombo(operatorCaptions(), rule.op1, u"operator1Box"_s, this);
    m_val1 = makeEdit(rule.val1, u"value1Edit"_s, this);
    m_and = makeCheck(u"And"_s, rule.logic == u"1", u"andCheck"_s, this);
    m_or = makeCheck(u"Or"_s, rule.logic == u"2", u"orCheck"_s, this);
    m_field2 = makeCombo(fieldCaptions(), rule.field2, u"field2Box"_s, this);
    m_op2 = makeCombo(operatorCaptions(), rule.op2, u"operator2Box"_s, this);
    m_val2 = makeEdit(rule.val2, u"value2Edit"_s, this);
    auto *conditions = new QGridLayout;
    conditions->addWidget(m_field1, 0, 0);
    conditions->addWidget(m_op1, 0, 1);
    conditions->addWidget(m_val1, 0, 2);
    auto *logicRow = new QHBoxLayout;
    logicRow->addWidget(m_and);
    logicRow->addWidget(m_or);
    logicRow->addStretch();
    conditions->addLayout(logicRow, 1, 0, 1, 3);
    conditions->addWidget(m_field2, 2, 0);
    conditions->addWidget(m_op2, 2, 1);
    conditions->addWidget(m_val2, 2, 2);
    conditions->setColumnStretch(2, 1);

    const QString folder = trimBlanks(rule.folderName);
    m_ignore = new QRadioButton(u"Ignore clip altogether."_s, this);
    m_ignore->setObjectName(u"ignoreRadio"_s);
    m_transfer = new QRadioButton(u"Transfer to category ..."_s, this);
    m_transfer->setObjectName(u"transferRadio"_s);
    (isNew || !folder.isEmpty() ? m_transfer : m_ignore)->setChecked(true);
    m_categories = new QListWidget(this);
    m_categories->setObjectName(u"categoryList"_s);
    for (const auto &category : categories)
        addCategory(category.first, category.second);
    // The id is compared as text with the trimmed folder, so a folder of "012" matches no item
    // with id 12 and leaves no row chosen. The loop does not stop at a match, so with duplicate
    // ids the last one is chosen.
    for (int i = 0; i < m_categories->count(); ++i) {
        if (!folder.isEmpty() &&
            QString::number(m_categories->item(i)->data(Qt::UserRole).toLongLong()) == folder)
            m_categories->setCurrentRow(i);
    }
    m_newCategory = makeDialogButton(u"&New Category"_s, u"newCategoryButton"_s, this);
    m_prompt = makeCheck(u"Prompt for comments."_s, rule.prompt == u"1", u"promptCheck"_s, this);

    const QStringList searches = splitLines(rule.repSrc);
    const QStringList replacements = splitLines(rule.repNew);
    // Searches and replacements are zipped by position. A search without a counterpart gets an
    // empty replacement, and extra replacements are dropped; for example, 3 searches and 2
    // replacements give 3 pairs, the last with an empty replacement.
    for (qsizetype i = 0; i < searches.size(); ++i)
        m_pairs.append({searches[i], i < replacements.size() ? replacements[i] : QString()});
    m_replace =
        makeCheck(u"Replace all occurences of"_s, !m_pairs.isEmpty(), u"replaceCheck"_s, this);
    m_search = makeEdit({}, u"searchEdit"_s, this);
    m_replaceWith = makeEdit({}, u"replaceWithEdit"_s, this);
    m_advanced = makeDialogButton(u">>"_s, u"advancedButton"_s, this);
    m_morePairs = new QLabel(this);
    m_morePairs->setObjectName(u"morePairsLabel"_s);
    // Called before the layout exists only to fill the two fields and the label; the later layout
    // calls just place these widgets.
    showPairs();
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addWidget(m_replace);
    replaceRow->addWidget(m_search, 1);
    replaceRow->addWidget(new QLabel(u"with"_s, this));
    replaceRow->addWidget(m_replaceWith, 1);
    replaceRow->addWidget(m_advanced);

    m_paste = makeCheck(u"Paste into this window:"_s, !rule.pasteWin.isEmpty(),
                        u"pasteWindowCheck"_s, this);
    m_pasteWin = makeEdit(rule.pasteWin, u"pasteWindowEdit"_s, this);
    auto *pasteRow = new QHBoxLayout;
    pasteRow->addWidget(m_paste);
    pasteRow->addWidget(m_pasteWin, 1);

    auto *actions = new QGroupBox(u"Actions"_s, this);
    auto *actionsLayout = new QGridLayout(actions);
    actionsLayout->addWidget(m_ignore, 0, 0, 1, 2);
    actionsLayout->addWidget(m_transfer, 1, 0, 1, 2);
    actionsLayout->addWidget(m_categories, 2, 0);
    actionsLayout->addWidget(m_newCategory, 2, 1, Qt::AlignTop);
    actionsLayout->addWidget(m_prompt, 3, 0, 1, 2);
    actionsLayout->addLayout(replaceRow, 4, 0, 1, 2);
    actionsLayout->addWidget(m_morePairs, 5, 0, 1, 2);
    actionsLayout->addLayout(pasteRow, 6, 0, 1, 2);

    auto *ok = makeDialogButton(u"OK"_s, u"okButton"_s, this);
    ok->setDefault(true);
    auto *cancel = makeDialogButton(u"Cancel"_s, u"cancelButton"_s, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(conditions);
    layout->addWidget(actions);
    layout->addLayout(buttons);

    // "And" and "Or" exclude each other; neither leaves condition 2 unused.
    connect(m_and, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking the other box fires its toggled handler too, so updateEnabling runs twice; the
        // second run sees the final state.
        if (on)
            m_or->setChecked(false);
        updateEnabling();
    });
    connect(m_or, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_and->setChecked(false);
        updateEnabling();
    });
    for (QComboBox *field : {m_field1, m_field2})
        connect(field, &QComboBox::currentIndexChanged, this, &RuleEditorDialog::updateEnabling);
    for (QAbstractButton *box :
         std::initializer_list<QAbstractButton *>{m_transfer, m_replace, m_paste})
        connect(box, &QAbstractButton::toggled, this, &RuleEditorDialog::updateEnabling);
    connect(m_newCategory, &QPushButton::clicked, this, &RuleEditorDialog::newCategory);
    connect(m_advanced, &QPushButton::clicked, this, &RuleEditorDialog::editReplacements);
    // Goes to the accept override, which validates first, rather than to QDialog::accept.
    connect(ok, &QPushButton::clicked, this, &RuleEditorDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the initial enabled state, since the toggled and index signals fire only on later
    // changes.
    updateEnabling();
}

void RuleEditorDialog::updateEnabling() {
    const bool second = m_and->isChecked() || m_or->isChecked();
    // Operator and value apply only to the text fields (positions below 4); the second condition
    // is usable only when "And" or "Or" is ticked.
    m_op1->setEnabled(m_field1->currentIndex() < kFirstTypeField);
    m_val1->setEnabled(m_field1->currentIndex() < kFirstTypeField);
    m_field2->setEnabled(second);
    m_op2->setEnabled(second && m_field2->currentIndex() < kFirstTypeField);
    m_val2->setEnabled(second && m_field2->currentIndex() < kFirstTypeField);
    m_categories->setEnabled(m_transfer->isChecked());
    // Without a newCategory hook the button stays disabled even on Transfer.
    m_newCategory->setEnabled(m_transfer->isChecked() && bool(m_hooks.newCategory));
    m_search->setEnabled(m_replace->isChecked());
    m_replaceWith->setEnabled(m_replace->isChecked());
    m_pasteWin->setEnabled(m_paste->isChecked());
}

void RuleEditorDialog::addCategory(qint64 id, const QString &name) {
    auto *item = new QListWidgetItem(name, m_categories);
    item->setData(Qt::UserRole, id);
}

void RuleEditorDialog::newCategory() {
    if (!m_hooks.newCategory)
        return;
    const auto created = m_hooks.newCategory(this);
    if (!created)
        return;
    addCategory(created->first, created->second);
    // The new category is appended last and then selected, so it becomes the transfer target.
    m_categories->setCurrentRow(m_categories->count() - 1);
}

void RuleEditorDialog::editReplacements() {
    // Starts from currentPairs, so an edit typed in the two inline fields is carried into the
    // advanced editor.
    const ReplacementPairs pairs = currentPairs();
    std::optional<ReplacementPairs> edited;
    if (m_hooks.editReplacements) {
        edited = m_hooks.editReplacements(this, pairs);
    } else {
        ReplacementPairsDialog dialog(pairs, this, m_hooks);
        if (dialog.exec() == QDialog::Accepted)
            edited = dialog.pairs();
    }
    if (!edited)
        return;
    m_pairs = *edited;
    // An empty result unticks Replace, and a cancelled edit (no value) changes nothing.
    m_replace->setChecked(!m_pairs.isEmpty());
    showPairs();
}

void RuleEditorDialog::showPairs() {
    m_search->setText(m_pairs.isEmpty() ? QString() : m_pairs.first().first);
    m_replaceWith->setText(m_pairs.isEmpty() ? QString() : m_pairs.first().second);
    const qsizetype more = m_pairs.size() - 1;
    m_morePairs->setText(more > 0 ? u"... and %1 more (>>)"_s.arg(more) : QString());
    m_morePairs->setVisible(more > 0);
}

ReplacementPairs RuleEditorDialog::currentPairs() const {
    ReplacementPairs pairs = m_pairs;
    const QPair<QString, QString> first{m_search->text(), m_replaceWith->text()};
    // With no stored pairs, the fields form a pair only if either one is non-empty. With stored
    // pairs, the fields always overwrite the first one, so clearing both fields over two stored
    // pairs gives ("", "") followed by the second pair, and problem() then reports an empty
    // search.
    if (pairs.isEmpty()) {
        if (!first.first.isEmpty() || !first.second.isEmpty())
            pairs.append(first);
    } else {
        pairs.first() = first;
    }
    return pairs;
}

RuleRecord RuleEditorDialog::rule() const {
    RuleRecord rule;
    // Surrounding whitespace is trimmed, so "Foo " is both stored and checked for duplicates as
    // "Foo".
    rule.name = m_name->text().trimmed();
    // Position codes are stored even when a combo is disabled, so an unused second condition still
    // keeps its last selection.
    rule.field1 = QString::number(m_field1->currentIndex());
    rule.op1 = QString::number(m_op1->currentIndex());
    rule.val1 = m_val1->text();
    rule.field2 = QString::number(m_field2->currentIndex());
    rule.op2 = QString::number(m_op2->currentIndex());
    rule.val2 = m_val2->text();
    rule.logic = m_and->isChecked() ? u"1"_s : m_or->isChecked() ? u"2"_s : u"0"_s;
    // Transfer with no chosen item leaves the folder empty; problem() rejects that case before OK
    // can accept.
    if (m_transfer->isChecked() && m_categories->currentItem())
        rule.folderName =
            QString::number(m_categories->currentItem()->data(Qt::UserRole).toLongLong());
    rule.prompt = m_prompt->isChecked() ? u"1"_s : u"0"_s;
    if (m_paste->isChecked())
        rule.pasteWin = m_pasteWin->text();
    // Unticked, repSrc and repNew are not assigned and keep what a default RuleRecord holds.
    if (m_replace->isChecked()) {
        QStringList searches;
        QStringList replacements;
        for (const auto &pair : currentPairs()) {
            searches.append(pair.first);
            replacements.append(pair.second);
        }
        rule.repSrc = joinLines(searches);
        rule.repNew = joinLines(replacements);
    }
    return rule;
}

QString RuleEditorDialog::problem() const {
    const RuleRecord edited = rule();
    // Checks run in this order and the first failure wins. The duplicate test is an exact,
    // case-sensitive match on the trimmed name.
    if (QString text = RuleEditorCheck::nameProblem(edited.name); !text.isEmpty())
        return text;
    if (m_otherNames.contains(edited.name))
        return u"A rule named \"%1\" already exists."_s.arg(edited.name);
    if (m_transfer->isChecked() && !m_categories->currentItem())
        return u"Choose the category to transfer clips to."_s;
    if (m_replace->isChecked()) {
        const ReplacementPairs pairs = currentPairs();
        // Replace ticked with both fields empty and no stored pairs yields no pairs; this is
        // reported with the same message as an empty search.
        if (pairs.isEmpty())
            return u"Enter the text to search for."_s;
        for (const auto &pair : pairs) {
            if (QString text = RuleEditorCheck::replacementProblem(pair.first, pair.second);
                !text.isEmpty())
                return text;
        }
    }
    if (m_paste->isChecked()) {
        // A title of only blanks counts as missing, yet a title with surrounding blanks is stored
        // unchanged.
        if (trimBlanks(edited.pasteWin).isEmpty())
            return u"Enter the title of the window to paste into."_s;
        if (edited.pasteWin.contains(u'\n') || edited.pasteWin.contains(u'\r'))
            return u"A window title cannot contain line breaks."_s;
    }
    return {};
}

void RuleEditorDialog::accept() {
    // On a problem the message is shown and the dialog stays open, so QDialog::accept runs only
    // once every check passes.
    if (const QString text = problem(); !text.isEmpty()) {
        error(text);
        return;
    }
    QDialog::accept();
}

void RuleEditorDialog::error(const QString &text) {
    // The hook, when set, replaces the message box, which otherwise uses the dialog's own title.
    if (m_hooks.showError)
        m_hooks.showError(this, text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace vb
