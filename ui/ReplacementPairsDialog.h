#pragma once

#include "ui/RuleEditorHooks.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;

namespace vb {

// "Advanced String Replacement": the search and replacement pairs of one
// rule. "Add" appends the two fields as a pair, "Edit" puts them in place of
// the selected pair, "Delete" removes it; "Save" accepts. A search string
// must be a valid regular expression and no string may hold a line break
// (the pairs are stored one per line). Controls carry object names for
// tests.
class ReplacementPairsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ReplacementPairsDialog(const ReplacementPairs &pairs, QWidget *parent = nullptr,
                                    RuleEditorHooks hooks = {});

    ReplacementPairs pairs() const;

private:
    void addPair();
    void editPair();
    void deletePair();
    void showSelected();
    // The fields as a pair, or nothing (with a message) when they are not
    // acceptable.
    std::optional<QPair<QString, QString>> fieldsAsPair();
    void error(const QString &text);

    RuleEditorHooks m_hooks;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_replace = nullptr;
};

} // namespace vb
