/*
 * Asks for a search text, a field and a scope, and runs the search through the hook given at
 * construction. The dialog closes once a search lists something; otherwise it shows the no-match
 * message and stays open for another try. Both radio groups are button groups whose ids are the
 * buttons' positions, and the getters and setters read and set the choice through those ids.
 */
#include "ui/ClipSearchDialog.h"

#include "ui/DialogButton.h"
#include "ui/HelpTopics.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

constexpr int kLeftOffset = 15;
constexpr int kTopOffset = 90;

// Lays out the radio buttons row by row in the given number of columns. Each button's id is its
// position, and its object name is the box's name plus that position. With five captions in three
// columns, the fifth (id 4) sits in row 1, column 1. The first button starts checked, so each
// group opens with a choice.
QGroupBox *radioGroup(const QString &title, const QString &objectName, const QStringList &captions,
                      int columns, QButtonGroup *group) {
    auto *box = new QGroupBox(title);
    box->setObjectName(objectName);
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions.at(i));
        button->setObjectName(objectName + QString::number(i));
        group->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

QString ClipSearchDialog::noMatchText() {
    return u"No details match your criteria."_s;
}

ClipSearchDialog::ClipSearchDialog(SearchHook search, InformationHook showInformation,
                                   QWidget *parent)
    : QDialog(parent)
    , m_search(std::move(search))
    , m_showInformation(std::move(showInformation)) {
    setObjectName(u"clipSearchDialog"_s);
    setWindowTitle(u"Find"_s);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setHelpTopic(this, HelpTopic::FindClips);

    auto *textBox = new QGroupBox(u"Search For : "_s);
    m_findEdit = new QLineEdit;
    m_findEdit->setObjectName(u"txtFind"_s);
    auto *textLayout = new QVBoxLayout(textBox);
    textLayout->addWidget(m_findEdit);

    m_fields = new QButtonGroup(this);
    m_scopes = new QButtonGroup(this);
    QGroupBox *fields = radioGroup(
        u"Search : "_s, u"rgSrch"_s,
        {u"Text "_s, u"Name "_s, u"Window"_s, u"URL     "_s, u"Comments"_s}, 3, m_fields);
    QGroupBox *scopes = radioGroup(u"Categories : "_s, u"rgCat"_s,
                                   {u"Current Category"_s, u"All Categories"_s}, 2, m_scopes);

    QPushButton *find = makeDialogButton(u"Find Now"_s, u"btnFind"_s, this);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, &ClipSearchDialog::findNow);
    QPushButton *cancel = makeDialogButton(u"Cancel"_s, u"btnCancel"_s, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(find);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textBox);
    layout->addWidget(fields);
    layout->addWidget(scopes);
    layout->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString ClipSearchDialog::searchText() const {
    return m_findEdit->text();
}

void ClipSearchDialog::setSearchText(const QString &text) {
    m_findEdit->setText(text);
}

SearchField ClipSearchDialog::field() const {
    // The checked id is cast straight to SearchField, so the captions must follow that
    // enumeration's order.
    return SearchField(m_fields->checkedId());
}

void ClipSearchDialog::setField(SearchField field) {
    m_fields->button(int(field))->setChecked(true);
}

bool ClipSearchDialog::allCategories() const {
    return m_scopes->checkedId() == 1;
}

void ClipSearchDialog::setAllCategories(bool all) {
    m_scopes->button(all ? 1 : 0)->setChecked(true);
}

void ClipSearchDialog::findNow() {
    // Without a search hook the result counts as zero, so the no-match message is shown.
    const int found = m_search ? m_search(searchText(), field(), allCategories()) : 0;
    if (found == 0) {
        if (m_showInformation)
            m_showInformation(this, noMatchText());
        return;
    }
    accept();
}

void ClipSearchDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget())
        move(owner->x() + kLeftOffset, owner->y() + kTopOffset);
    m_findEdit->setFocus();
}

} // namespace vb
