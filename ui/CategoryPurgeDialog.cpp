/*
 * Edits one category's purge rule. The constructor reads the stored code, ticks the matching box
 * and fills its field, and accept() writes back the code the controls form. The three checkboxes
 * behave as a single choice through choose(), which runs whenever a box becomes checked and resets
 * both number fields.
 */
#include "ui/CategoryPurgeDialog.h"

#include "categories/PurgeCode.h"
#include "ui/DialogPlacement.h"
#include "ui/HelpTopics.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

CategoryPurgeDialog::CategoryPurgeDialog(ClipStore &store, qint64 categoryId, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_categoryId(categoryId) {
    setWindowTitle(u"Category Properties"_s);
    setHelpTopic(this, HelpTopic::CategoryProperties);
    setObjectName(u"CategoryPurgeDialog"_s);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(u"Purge Rules : "_s, this);
    auto *grid = new QGridLayout(group);
    // Digits only; control keys (editing, moving) still work.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), this);
    const auto field = [&](const QString &name) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(name);
        edit->setValidator(digits);
        return edit;
    };
    m_never = new QCheckBox(u"Never purge."_s, group);
    m_never->setObjectName(u"neverCheck"_s);
    m_days = new QCheckBox(u"Delete items older than"_s, group);
    m_days->setObjectName(u"daysCheck"_s);
    m_latest = new QCheckBox(u"Keep the latest "_s, group);
    m_latest->setObjectName(u"latestCheck"_s);
    m_daysField = field(u"daysEdit"_s);
    m_latestField = field(u"latestEdit"_s);
    grid->addWidget(m_never, 0, 0, 1, 3);
    grid->addWidget(m_days, 1, 0);
    grid->addWidget(m_daysField, 1, 1);
    grid->addWidget(new QLabel(u"days."_s, group), 1, 2);
    grid->addWidget(m_latest, 2, 0);
    grid->addWidget(m_latestField, 2, 1);
    grid->addWidget(new QLabel(u"clips."_s, group), 2, 2);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CategoryPurgeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CategoryPurgeDialog::reject);
    layout->addWidget(buttons);

    // Only a box turning on calls choose(). Turning one off leaves the other boxes and both fields
    // as they were, so code() may then find no box checked.
    for (QCheckBox *box : {m_never, m_days, m_latest}) {
        connect(box, &QCheckBox::toggled, this, [this, box](bool checked) {
            if (checked)
                choose(box);
        });
    }

    // The handlers are connected first so that setChecked below runs choose(), which enables the
    // right field and fills in its default; the stored number is then written over that default.
    // Example: a stored keep-latest rule of 50 first shows 100 from choose(), then 50.
    const PurgeCode current = PurgeCode::parse(PurgeCode::read(m_store, m_categoryId));
    switch (current.kind) {
    case PurgeCode::Kind::OlderThanDays:
        m_days->setChecked(true);
        m_daysField->setText(QString::number(current.number));
        break;
    case PurgeCode::Kind::KeepLatest:
        m_latest->setChecked(true);
        m_latestField->setText(QString::number(current.number));
        break;
    case PurgeCode::Kind::Never:
        m_never->setChecked(true);
        break;
    }
}

void CategoryPurgeDialog::choose(QCheckBox *box) {
    // The setChecked(false) calls fire toggled(false), which the handlers ignore, so choose() does
    // not recurse.
    for (QCheckBox *other : {m_never, m_days, m_latest}) {
        if (other != box)
            other->setChecked(false);
    }
    m_daysField->setEnabled(box == m_days);
    m_latestField->setEnabled(box == m_latest);
    m_daysField->setText(box == m_days ? u"30"_s : QString());
    m_latestField->setText(box == m_latest ? u"100"_s : QString());
}

QString CategoryPurgeDialog::code() const {
    // Only the checked box's field is read; the other field was emptied by choose().
    if (m_days->isChecked())
        return PurgeCode::fromField(PurgeCode::Kind::OlderThanDays, m_daysField->text()).text();
    if (m_latest->isChecked())
        return PurgeCode::fromField(PurgeCode::Kind::KeepLatest, m_latestField->text()).text();
    return PurgeCode().text();
}

void CategoryPurgeDialog::accept() {
    // The code is written on every OK, including when nothing was changed.
    PurgeCode::write(m_store, m_categoryId, code());
    QDialog::accept();
}

void CategoryPurgeDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnParentOrScreen(*this);
}

} // namespace vb
