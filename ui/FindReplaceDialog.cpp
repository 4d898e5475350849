/*
 * Builds the non-modal Find or Replace dialog. It has a find field, a replace field in Replace
 * mode only, whole-word and match-case boxes, and a column of buttons. The dialog does no
 * searching itself: Find Next emits findRequested, and Replace and Replace All emit
 * replaceRequested with false and true. Every close goes through done, which emits closed. Callers
 * preset and read the fields through the accessors, which treat the missing replace field of Find
 * mode as empty.
 */
#include "ui/FindReplaceDialog.h"

#include "ui/DialogButton.h"
#include "ui/HelpTopics.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

FindReplaceDialog::FindReplaceDialog(Mode mode, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode) {
    const bool replacing = mode == Mode::Replace;
    setObjectName(replacing ? u"replaceDialog"_s : u"findDialog"_s);
    setWindowTitle(replacing ? u"Replace"_s : u"Find"_s);
    // Non-modal, so it does not block its parent while it is shown.
    setModal(false);
    setHelpTopic(this, HelpTopic::FindWithinClip);

    m_findEdit = new QLineEdit;
    m_findEdit->setObjectName(u"findEdit"_s);
    auto *fields = new QFormLayout;
    fields->addRow(u"Fi&nd what:"_s, m_findEdit);
    if (replacing) {
        m_replaceEdit = new QLineEdit;
        m_replaceEdit->setObjectName(u"replaceEdit"_s);
        fields->addRow(u"Re&place with:"_s, m_replaceEdit);
    }
    m_wholeWord = new QCheckBox(u"Match &whole word only"_s);
    m_wholeWord->setObjectName(u"wholeWordBox"_s);
    m_matchCase = new QCheckBox(u"Match &case"_s);
    m_matchCase->setObjectName(u"matchCaseBox"_s);

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    left->addStretch();

    auto *buttons = new QVBoxLayout;
    // Find Next is the only default button, so Enter always presses it; the other buttons are
    // built with auto-default off.
    m_findNext = makeDialogButton(u"&Find Next"_s, u"findNextButton"_s, this);
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    connect(m_findNext, &QPushButton::clicked, this, &FindReplaceDialog::findRequested);
    if (replacing) {
        QPushButton *replace = makeDialogButton(u"&Replace"_s, u"replaceButton"_s, this);
        QPushButton *replaceAll = makeDialogButton(u"Replace &All"_s, u"replaceAllButton"_s, this);
        connect(replace, &QPushButton::clicked, this, [this] { Q_EMIT replaceRequested(false); });
        connect(replaceAll, &QPushButton::clicked, this, [this] { Q_EMIT replaceRequested(true); });
        buttons->addWidget(replace);
        buttons->addWidget(replaceAll);
    }
    QPushButton *cancel = makeDialogButton(u"Cancel"_s, u"cancelButton"_s, this);
    // Cancel rejects, which reaches done and so also emits closed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // Find Next is enabled only while the find text is non-empty; it is called once now so that an
    // empty dialog starts with the button disabled.
    const auto updateButtons = [this] { m_findNext->setEnabled(!m_findEdit->text().isEmpty()); };
    connect(m_findEdit, &QLineEdit::textChanged, this, updateButtons);
    updateButtons();
}

QString FindReplaceDialog::findText() const {
    return m_findEdit->text();
}

void FindReplaceDialog::setFindText(const QString &text) {
    m_findEdit->setText(text);
}

QString FindReplaceDialog::replaceText() const {
    // In Find mode there is no replace field, so this returns an empty string and the setter below
    // does nothing.
    return m_replaceEdit ? m_replaceEdit->text() : QString();
}

void FindReplaceDialog::setReplaceText(const QString &text) {
    if (m_replaceEdit)
        m_replaceEdit->setText(text);
}

bool FindReplaceDialog::matchCase() const {
    return m_matchCase->isChecked();
}

bool FindReplaceDialog::wholeWord() const {
    return m_wholeWord->isChecked();
}

void FindReplaceDialog::setMatchCase(bool on) {
    m_matchCase->setChecked(on);
}

void FindReplaceDialog::setWholeWord(bool on) {
    m_wholeWord->setChecked(on);
}

// Cancel, Escape, closing the window and accepting all end here, so closed is emitted once for
// each close, after QDialog has set the result and hidden the dialog.
void FindReplaceDialog::done(int result) {
    QDialog::done(result);
    Q_EMIT closed();
}

} // namespace vb
