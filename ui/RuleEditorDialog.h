#pragma once

#include "ui/RuleEditorHooks.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vb {

// "Edit Rule": one rule's name, its one or two conditions and its actions.
// The dialog edits a copy; rule() gives the row to store when it was
// accepted, with Field and Op as list positions, Logic "0" (neither "And"
// nor "Or"), "1" or "2", FolderName the chosen category's id or empty for
// "Ignore clip altogether.", Prompt "1" or "0", PasteWin and the
// replacement lists empty when their boxes are not ticked.
//
// "OK" refuses (with a message, the dialog staying open) an empty name, a
// name in `otherNames`, a transfer without a chosen category, a paste
// without a window title, and a search string that is not a valid regular
// expression. Controls carry object names for tests.
class RuleEditorDialog final : public QDialog {
    Q_OBJECT
public:
    // A rule with an empty name is a new rule: it starts as a transfer with
    // no category chosen.
    RuleEditorDialog(const RuleRecord &rule, const RuleCategories &categories,
                     const QStringList &otherNames, QWidget *parent = nullptr,
                     RuleEditorHooks hooks = {});

    RuleRecord rule() const;
    void accept() override;

    static QStringList fieldCaptions();
    static QStringList operatorCaptions();

private:
    void updateEnabling();
    void addCategory(qint64 id, const QString &name);
    void newCategory();
    void editReplacements();
    // Shows the first pair in the two fields and how many follow.
    void showPairs();
    // The pairs with the two fields as the first one.
    ReplacementPairs currentPairs() const;
    QString problem() const;
    void error(const QString &text);

    RuleRecord m_original;
    QStringList m_otherNames;
    RuleEditorHooks m_hooks;
    ReplacementPairs m_pairs;

    QLineEdit *m_name = nullptr;
    QComboBox *m_field1 = nullptr;
    QComboBox *m_op1 = nullptr;
    QLineEdit *m_val1 = nullptr;
    QCheckBox *m_and = nullptr;
    QCheckBox *m_or = nullptr;
    QComboBox *m_field2 = nullptr;
    QComboBox *m_op2 = nullptr;
    QLineEdit *m_val2 = nullptr;
    QRadioButton *m_ignore = nullptr;
    QRadioButton *m_transfer = nullptr;
    QListWidget *m_categories = nullptr;
    QPushButton *m_newCategory = nullptr;
    QCheckBox *m_prompt = nullptr;
    QCheckBox *m_replace = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_replaceWith = nullptr;
    QPushButton *m_advanced = nullptr;
    QLabel *m_morePairs = nullptr;
    QCheckBox *m_paste = nullptr;
    QLineEdit *m_pasteWin = nullptr;
};

} // namespace vb
