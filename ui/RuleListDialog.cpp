/*
 * Keeps a list widget of rule names that mirrors the stored rule order, and every button follows
 * one path: a handler builds the new name list, then store() writes the rule rows and that order
 * in one transaction, and reload() refills the list from the settings. The list is never edited in
 * place, so every change, whether it succeeds or fails, ends with a reload. Rule editing goes
 * through edit(), which prefers the editRule hook over RuleEditorDialog, and messages go through
 * error(), which prefers the showError hook.
 */
#include "ui/RuleListDialog.h"

#include "capture/RuleOrder.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"
#include "ui/DialogButton.h"
#include "ui/HelpTopics.h"
#include "ui/RuleEditorDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

RuleListDialog::RuleListDialog(ClipStore &store, SettingsStore &settings,
                               const RuleCategories &categories, QWidget *parent,
                               RuleEditorHooks hooks)
    : QDialog(parent)
    , m_store(store)
    , m_settings(settings)
    , m_categories(categories)
    , m_hooks(std::move(hooks)) {
    setWindowTitle(u"Rules / Filters"_s);
    setHelpTopic(this, HelpTopic::RuleList);
    setObjectName(u"RuleListDialog"_s);

    // A category created from a rule dialog is offered to later ones too.
    if (m_hooks.newCategory) {
        // The original hook is captured by value as `create`, so the wrapper calls it rather than
        // itself. Each category it appends reaches later edit() calls, and it also reaches the
        // editor dialog, which receives m_hooks with this wrapper in place.
        m_hooks.newCategory = [this, create = m_hooks.newCategory](QWidget *owner) {
            auto created = create(owner);
            if (created)
                m_categories.append(*created);
            return created;
        };
    }

    m_list = new QListWidget(this);
    m_list->setObjectName(u"ruleList"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *add = makeDialogButton(u"New"_s, u"newButton"_s, this);
    m_edit = makeDialogButton(u"Edit"_s, u"editButton"_s, this);
    m_delete = makeDialogButton(u"Delete"_s, u"deleteButton"_s, this);
    auto *ok = makeDialogButton(u"OK"_s, u"okButton"_s, this);
    ok->setDefault(true);

    auto *order = new QGroupBox(u"Order : "_s, this);
    m_up = makeDialogButton(u"Up"_s, u"upButton"_s, order);
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down = makeDialogButton(u"Down"_s, u"downButton"_s, order);
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto *orderLayout = new QVBoxLayout(order);
    orderLayout->addWidget(m_up);
    orderLayout->addWidget(m_down);

    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(m_edit);
    side->addWidget(m_delete);
    side->addWidget(order);
    side->addStretch();
    side->addWidget(ok);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);

    connect(add, &QPushButton::clicked, this, &RuleListDialog::newRule);
    connect(m_edit, &QPushButton::clicked, this, &RuleListDialog::editRule);
    connect(m_delete, &QPushButton::clicked, this, &RuleListDialog::deleteRule);
    connect(m_up, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveRule(1); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &RuleListDialog::editRule);
    connect(m_list, &QListWidget::currentRowChanged, this, &RuleListDialog::updateEnabling);
    reload();
}

QStringList RuleListDialog::ruleNames() const {
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names.append(m_list->item(i)->text());
    return names;
}

void RuleListDialog::reload(const QString &selectName) {
    m_list->clear();
    QStringList names;
    try {
        // When reading fails, the message is shown and the list stays empty.
        names = RuleOrder::read(m_settings);
    } catch (const StoreError &failure) {
        error(failure.message());
    }
    // A name listed twice is shown (and written back) once.
    names.removeDuplicates();
    m_list->addItems(names);
    const qsizetype selected = names.indexOf(selectName);
    // Selects the named rule, else the first row, else nothing; for example, a name not in [a, b]
    // selects a.
    m_list->setCurrentRow(selected >= 0 ? int(selected) : (names.isEmpty() ? -1 : 0));
    updateEnabling();
}

void RuleListDialog::updateEnabling() {
    const int row = m_list->currentRow();
    m_edit->setEnabled(row >= 0);
    m_delete->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    // With 3 rules and row 2 selected, Up is enabled and Down is not, since 2 < 2 fails; with no
    // selection (row -1), all four buttons are off.
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
}

std::optional<RuleRecord> RuleListDialog::edit(const RuleRecord &rule,
                                               const QStringList &otherNames) {
    if (m_hooks.editRule)
        return m_hooks.editRule(this, rule, m_categories, otherNames);
    // The dialog gets the same hooks, so its own messages and category creation follow them too.
    RuleEditorDialog dialog(rule, m_categories, otherNames, this, m_hooks);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.rule();
}

void RuleListDialog::newRule() {
    RuleRecord blank;
    // A new rule starts from a default record with these five fields set to the text "0".
    blank.field1 = blank.op1 = blank.field2 = blank.op2 = blank.logic = u"0"_s;
    const QStringList names = ruleNames();
    const std::optional<RuleRecord> rule = edit(blank, names);
    // A cancelled edit, an empty name or a name already in use ends here without writing anything;
    // the editor was given the same names as otherNames.
    if (!rule || rule->name.isEmpty() || names.contains(rule->name))
        return;
    // The new name is appended, so a new rule comes last in the order and is selected after the
    // reload.
    store([&] { rule->save(m_store); }, names + QStringList{rule->name}, rule->name);
}

void RuleListDialog::editRule() {
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    QStringList names = ruleNames();
    const QString oldName = names[row];
    std::optional<RuleRecord> current;
    try {
        current = RuleRecord::load(m_store, oldName);
    } catch (const StoreError &failure) {
        error(failure.message());
        return;
    }
    // A listed rule without a row opens empty under its name.
    RuleRecord original = current.value_or(RuleRecord{});
    original.name = oldName;
    // The rule's own name is left out of otherNames, so keeping it unchanged is allowed.
    QStringList others = names;
    others.removeAt(row);
    const std::optional<RuleRecord> rule = edit(original, others);
    if (!rule || rule->name.isEmpty() || others.contains(rule->name))
        return;
    names[row] = rule->name;
    store(
        [&] {
            // On a rename, the old row is removed in the same transaction, so no row is left under
            // the old name.
            if (rule->name != oldName)
                RuleRecord::remove(m_store, oldName);
            rule->save(m_store);
        },
        names, rule->name);
}

void RuleListDialog::deleteRule() {
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    QStringList names = ruleNames();
    const QString name = names[row];
    const QString question = u"Delete the rule \"%1\"?"_s.arg(name);
    const bool yes = m_hooks.confirm
                         ? m_hooks.confirm(this, question)
                         : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
    if (!yes)
        return;
    names.removeAt(row);
    // Selects the rule that moved into the deleted row, or the new last one. Deleting row 2 of [a,
    // b, c] leaves [a, b] and selects row min(2, 1) = 1, which is b; deleting row 0 selects b at
    // row 0.
    const QString next =
        names.isEmpty() ? QString() : names[std::min<qsizetype>(row, names.size() - 1)];
    store([&] { RuleRecord::remove(m_store, name); }, names, next);
}

void RuleListDialog::moveRule(int step) {
    const int row = m_list->currentRow();
    const int target = row + step;
    // Also rejects Up on the first row and Down on the last; for example, row 0 with step -1 gives
    // target -1.
    if (row < 0 || target < 0 || target >= m_list->count())
        return;
    QStringList names = ruleNames();
    names.swapItemsAt(row, target);
    // Only the order changes, so no row is written, and the moved rule stays selected.
    store([] {}, names, names[target]);
}

bool RuleListDialog::store(const std::function<void()> &rowChanges, const QStringList &order,
                           const QString &selectName) {
    try {
        // commit() is reached only when both the row changes and the order write have returned; a
        // StoreError from either one skips it.
        StoreTransaction transaction(m_store);
        rowChanges();
        RuleOrder::write(m_settings, order);
        transaction.commit();
    } catch (const StoreError &failure) {
        error(failure.message());
        // After a failure, the list is read back without a name, so the first rule is selected.
        reload();
        return false;
    }
    reload(selectName);
    return true;
}

void RuleListDialog::error(const QString &text) {
    if (m_hooks.showError)
        m_hooks.showError(this, text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace vb
