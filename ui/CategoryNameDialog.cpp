/*
 * Asks for a category name in a one-field dialog and, at OK, refuses any name longer than
 * CategoryTree::MaxNameLength while keeping the dialog open; the caller reads name() once exec()
 * has accepted. The error goes through an optional hook, so a caller can replace the message box
 * with its own display.
 */
#include "ui/CategoryNameDialog.h"

#include "categories/CategoryTree.h"
#include "ui/DialogPlacement.h"
#include "ui/HelpTopics.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

const QString CategoryNameDialog::NameTooLongText =
    u"Category name cannot be longer than 38 characters."_s;

CategoryNameDialog::CategoryNameDialog(const QString &name, QWidget *parent, ErrorHook showError)
    : QDialog(parent)
    , m_showError(std::move(showError)) {
    setWindowTitle(u"Category Edit"_s);
    setHelpTopic(this, HelpTopic::CategoryName);
    setObjectName(u"CategoryNameDialog"_s);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(u"Category Name:"_s, this);
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(u"nameEdit"_s);
    label->setBuddy(m_name);
    layout->addWidget(label);
    layout->addWidget(m_name);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"okButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &CategoryNameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CategoryNameDialog::reject);
    layout->addWidget(buttons);
    m_name->setFocus();
}

QString CategoryNameDialog::name() const {
    return m_name->text();
}

void CategoryNameDialog::accept() {
    // The length is counted in QString code units, so a character outside the basic multilingual
    // plane counts as two toward the limit.
    if (m_name->text().size() > CategoryTree::MaxNameLength) {
        if (m_showError)
            m_showError(this, NameTooLongText);
        else
            QMessageBox::critical(this, windowTitle(), NameTooLongText);
        // Returning without calling QDialog::accept keeps the dialog open, with the field focused
        // for another try.
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

void CategoryNameDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnParentOrScreen(*this);
    // Focus is set again once the dialog is shown and centred, so typing goes straight into the
    // field.
    m_name->setFocus();
}

} // namespace vb
