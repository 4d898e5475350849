#pragma once

#include "ui/RuleEditorHooks.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vb {

class ClipStore;
class SettingsStore;

// "Rules / Filters": the rules in evaluation order, with "New", "Edit" and
// "Delete" and the up and down buttons of "Order : ". Every change is
// stored at once (the dialog has only "OK"): a rule's row in RULES and the
// rule order RuleSeq are written together in one transaction, so the order
// never names a rule that is not stored, nor loses one that is. A database
// failure is shown and the list is read back from the store.
//
// The caller opens it modally from "&Filters / Rules" and passes the
// categories a rule can file clips into; `hooks.newCategory`, when given,
// creates one from the rule dialog. Controls carry object names for tests.
class RuleListDialog final : public QDialog {
    Q_OBJECT
public:
    RuleListDialog(ClipStore &store, SettingsStore &settings, const RuleCategories &categories,
                   QWidget *parent = nullptr, RuleEditorHooks hooks = {});

    // The rule names as listed.
    QStringList ruleNames() const;

private:
    void reload(const QString &selectName = {});
    void newRule();
    void editRule();
    void deleteRule();
    void moveRule(int step);
    void updateEnabling();
    // Opens the rule dialog (or the hook); nothing when cancelled.
    std::optional<RuleRecord> edit(const RuleRecord &rule, const QStringList &otherNames);
    // Writes the rule row changes and the order together; false (after a
    // message and a reload) when the database refused.
    bool store(const std::function<void()> &rowChanges, const QStringList &order,
               const QString &selectName);
    void error(const QString &text);

    ClipStore &m_store;
    SettingsStore &m_settings;
    RuleCategories m_categories;
    RuleEditorHooks m_hooks;

    QListWidget *m_list = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};

} // namespace vb
