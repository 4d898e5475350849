/*
 * Edits a list of search/replace string pairs. The tree holds the working copy, pairs() reads it
 * back in row order, and Save accepts the dialog. Selecting a row copies it into the two fields.
 * Add appends the fields as a new row and Edit overwrites the current row, but only after
 * fieldsAsPair finds no problem. Delete removes the current row. Problems are reported through the
 * showError hook, or through a critical message box when no hook is set.
 */
#include "ui/ReplacementPairsDialog.h"

#include "ui/DialogButton.h"
#include "ui/HelpTopics.h"
#include "ui/RuleEditorCheck.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

ReplacementPairsDialog::ReplacementPairsDialog(const ReplacementPairs &pairs, QWidget *parent,
                                               RuleEditorHooks hooks)
    : QDialog(parent)
    , m_hooks(std::move(hooks)) {
    setWindowTitle(u"Advanced String Replacement"_s);
    setHelpTopic(this, HelpTopic::ReplacementPairs);
    setObjectName(u"ReplacementPairsDialog"_s);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"pairList"_s);
    m_list->setHeaderLabels({u"Search for:"_s, u"Replace with:"_s});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows start in the given order; duplicates are kept.
    for (const auto &pair : pairs)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{pair.first, pair.second}));

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"searchEdit"_s);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(u"replaceEdit"_s);
    auto *fields = new QFormLayout;
    fields->addRow(u"Search for:"_s, m_search);
    fields->addRow(u"Replace with:"_s, m_replace);

    auto *add = makeDialogButton(u"Add"_s, u"addButton"_s, this);
    auto *remove = makeDialogButton(u"Delete"_s, u"deleteButton"_s, this);
    auto *edit = makeDialogButton(u"Edit"_s, u"editButton"_s, this);
    auto *save = makeDialogButton(u"Save"_s, u"saveButton"_s, this);
    auto *cancel = makeDialogButton(u"Cancel"_s, u"cancelButton"_s, this);
    // As the default button, Save takes Enter pressed in a field, which accepts the whole list
    // rather than adding the typed pair.
    save->setDefault(true);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addWidget(edit);
    listButtons->addStretch();

    auto *note = new QLabel(u"Search strings can contain regular expressions."_s, this);
    auto *closeButtons = new QHBoxLayout;
    closeButtons->addWidget(note);
    closeButtons->addStretch();
    closeButtons->addWidget(save);
    closeButtons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(fields);
    layout->addLayout(listButtons);
    layout->addLayout(closeButtons);

    connect(add, &QPushButton::clicked, this, &ReplacementPairsDialog::addPair);
    connect(edit, &QPushButton::clicked, this, &ReplacementPairsDialog::editPair);
    connect(remove, &QPushButton::clicked, this, &ReplacementPairsDialog::deletePair);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Any selection change refills the fields. Making a newly added row current does this too,
    // with the same text.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &ReplacementPairsDialog::showSelected);
}

// Reads the rows as they are now, including unsaved edits. The caller should read them only after
// an accept.
ReplacementPairs ReplacementPairsDialog::pairs() const {
    ReplacementPairs result;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        result.append({item->text(0), item->text(1)});
    }
    return result;
}

void ReplacementPairsDialog::addPair() {
    const auto pair = fieldsAsPair();
    if (!pair)
        return;
    auto *item = new QTreeWidgetItem(QStringList{pair->first, pair->second});
    m_list->addTopLevelItem(item);
    // The new row becomes current, so a following Edit changes it.
    m_list->setCurrentItem(item);
}

void ReplacementPairsDialog::editPair() {
    QTreeWidgetItem *item = m_list->currentItem();
    // A current row is required before the fields are checked.
    if (!item) {
        error(u"Select the pair to change."_s);
        return;
    }
    const auto pair = fieldsAsPair();
    if (!pair)
        return;
    item->setText(0, pair->first);
    item->setText(1, pair->second);
}

void ReplacementPairsDialog::deletePair() {
    // With no current row this deletes null and does nothing. Deleting an item removes its row
    // from the tree, and the fields keep the deleted text.
    delete m_list->currentItem();
}

void ReplacementPairsDialog::showSelected() {
    const QTreeWidgetItem *item = m_list->currentItem();
    // When the selection is cleared the fields keep their text.
    if (!item)
        return;
    m_search->setText(item->text(0));
    m_replace->setText(item->text(1));
}

std::optional<QPair<QString, QString>> ReplacementPairsDialog::fieldsAsPair() {
    const QString search = m_search->text();
    const QString replace = m_replace->text();
    // An empty problem text means the pair is accepted; RuleEditorCheck decides what counts as a
    // problem.
    const QString problem = RuleEditorCheck::replacementProblem(search, replace);
    if (!problem.isEmpty()) {
        error(problem);
        return std::nullopt;
    }
    return QPair<QString, QString>{search, replace};
}

void ReplacementPairsDialog::error(const QString &text) {
    // Without the hook, a modal critical box titled with the dialog's title is shown.
    if (m_hooks.showError)
        m_hooks.showError(this, text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace vb
