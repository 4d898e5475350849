/*
 * Shows one stored clip's record in a fixed-size two-tab dialog and writes the edited columns
 * back. The constructor builds and wires the widgets, then calls load, which fills the boxes from
 * ClipRecord::load and turns the stored HotkeyChars and HotkeyAction into choices in the two lists
 * and two boxes. assignToggled, modifierChosen and the two toggled handlers keep those choices
 * consistent. save encodes them again with hotkeyChars, refuses a hotkey held by another clip,
 * writes through the store and closes only after a successful write.
 */
#include "ui/ClipPropertiesDialog.h"

#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/StoreError.h"
#include "ui/DialogPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

const QString ClipPropertiesDialog::InUseText =
    u"The HotKey you have chosen is already in use, Please re-select."_s;

// Six modifier chords sit at positions 0 to 5 and F1 to F12 at positions 6 to 17; hotkeyChars and
// fillHotkeyGroup rely on this order.
const QStringList ClipPropertiesDialog::ModifierEntries = [] {
    QStringList entries{u"CTRL-ALT"_s, u"SHIFT-ALT"_s, u"CTRL-SHIFT"_s,
                        u"ALT"_s,      u"CTRL"_s,      u"SHIFT"_s};
    for (int n = 1; n <= 12; ++n)
        entries.append(u"F"_s + QString::number(n));
    return entries;
}();

// Positions 0 to 25 hold A to Z and 26 to 35 hold 0 to 9; the character at a position is what
// follows the modifier digit in HotkeyChars.
const QStringList ClipPropertiesDialog::KeyEntries = [] {
    QStringList entries;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        entries.append(QString(QChar(c)));
    for (char16_t c = u'0'; c <= u'9'; ++c)
        entries.append(QString(QChar(c)));
    return entries;
}();

namespace {

// Entries 0 to 5 of the modifier list are modifier digits 1 to 6; the rest
// are function keys.
constexpr int kModifierCount = 6;
constexpr int kFunctionKeyCount = 12;

// assignToggled offers the send-keys box only for Text and rich text clips; an unknown type name
// gives an empty optional and counts as neither.
bool sendsKeys(const QString &typeText) {
    const std::optional<ClipType> type = clipTypeFromName(typeText);
    return type == ClipType::Text || type == ClipType::Rtf;
}

} // namespace

ClipPropertiesDialog::ClipPropertiesDialog(ClipStore &store, qint64 clipId, QWidget *parent,
                                           PropertiesHooks hooks)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_store(store)
    , m_clipId(clipId)
    , m_hooks(std::move(hooks)) {
    setWindowTitle(u"Properties"_s);
    setFixedSize(357, 383);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tc"_s);

    auto *details = new QWidget;
    m_typeIcon = new QLabel(details);
    m_typeIcon->setObjectName(u"typeIcon"_s);
    m_typeIcon->setFixedSize(57, 57);
    m_typeIcon->setAlignment(Qt::AlignCenter);
    m_typeIcon->setAttribute(Qt::WA_TranslucentBackground);
    m_typeLabel = new QLabel(u"Type :"_s, details);
    m_typeLabel->setObjectName(u"typeLabel"_s);
    m_sizeLabel = new QLabel(u"Size : "_s, details);
    m_sizeLabel->setObjectName(u"sizeLabel"_s);
    m_dateLabel = new QLabel(u"Date :"_s, details);
    m_dateLabel->setObjectName(u"dateLabel"_s);
    m_txtName = new QLineEdit(details);
    m_txtName->setObjectName(u"nameText"_s);
    m_txtWindow = new QLineEdit(details);
    m_txtWindow->setObjectName(u"windowText"_s);
    m_txtURL = new QLineEdit(details);
    m_txtURL->setObjectName(u"urlText"_s);

    m_hotkeyGroup = new QGroupBox(u"Hot Key : "_s, details);
    m_assign = new QCheckBox(u"Assign this Hot Key :"_s, m_hotkeyGroup);
    m_modifiers = new QComboBox(m_hotkeyGroup);
    m_modifiers->addItems(ModifierEntries);
    m_keys = new QComboBox(m_hotkeyGroup);
    m_keys->addItems(KeyEntries);
    m_paste = new QCheckBox(u"Paste straight into active application."_s, m_hotkeyGroup);
    m_sendKeys =
        new QCheckBox(u"Send text into active application using keyboard events."_s, m_hotkeyGroup);

    auto *labels = new QVBoxLayout;
    labels->addWidget(m_typeLabel);
    labels->addWidget(m_sizeLabel);
    labels->addWidget(m_dateLabel);
    auto *top = new QHBoxLayout;
    top->addWidget(m_typeIcon);
    top->addLayout(labels, 1);

    auto *chord = new QHBoxLayout;
    chord->addWidget(m_modifiers, 1);
    chord->addWidget(new QLabel(u"-"_s, m_hotkeyGroup));
    chord->addWidget(m_keys, 1);
    auto *group = new QVBoxLayout(m_hotkeyGroup);
    group->addWidget(m_assign);
    group->addLayout(chord);
    group->addWidget(m_paste);
    group->addWidget(m_sendKeys);

    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->addLayout(top);
    const std::pair<QString, QLineEdit *> boxes[] = {
        {u"Name :"_s, m_txtName}, {u"Window :"_s, m_txtWindow}, {u"URL :"_s, m_txtURL}};
    for (const auto &[caption, box] : boxes) {
        auto *label = new QLabel(caption, details);
        label->setBuddy(box);
        detailsLayout->addWidget(label);
        detailsLayout->addWidget(box);
    }
    detailsLayout->addWidget(m_hotkeyGroup);
    detailsLayout->addStretch();

    auto *comments = new QWidget;
    m_memo = new QPlainTextEdit(comments);
    m_memo->setObjectName(u"memo"_s);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *commentsLayout = new QVBoxLayout(comments);
    commentsLayout->addWidget(m_memo);

    m_tabs->addTab(details, u"Details"_s);
    m_tabs->addTab(comments, u"Comments"_s);

    m_save = new QPushButton(u"Save"_s, this);
    // Enter in a line edit presses Save; Cancel is not auto-default, so giving it focus does not
    // take Enter away from Save.
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // The dialog sees Ctrl+Tab before any box does.
    auto *nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WindowShortcut);
    connect(nextTab, &QShortcut::activated, this, &ClipPropertiesDialog::switchTab);
    connect(m_save, &QPushButton::clicked, this, &ClipPropertiesDialog::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_assign, &QCheckBox::toggled, this, &ClipPropertiesDialog::assignToggled);
    connect(m_modifiers, &QComboBox::currentIndexChanged, this,
            &ClipPropertiesDialog::modifierChosen);
    // The two action boxes exclude each other: ticking one unticks the other, while unticking one
    // leaves the other as it is.
    connect(m_paste, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_sendKeys->setChecked(false);
    });
    connect(m_sendKeys, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_paste->setChecked(false);
    });

    load();
}

// A Text clip whose URL is only spaces gets 1, since the URL is trimmed to nothing; the same clip
// with a page address gets 2.
int ClipPropertiesDialog::typeIconIndex(const QString &type, const QString &url) {
    const std::optional<ClipType> clipType = clipTypeFromName(type);
    if (clipType == ClipType::Bitmap)
        return 0;
    if (clipType == ClipType::Metafile)
        return 4;
    if (clipType == ClipType::DropFiles)
        return 3;
    // Text, rich text and any other type.
    return url.trimmed().isEmpty() ? 1 : 2;
}

QIcon ClipPropertiesDialog::typeIcon(int index) {
    // Picture, text, web page, file list, drawing.
    static const struct {
        QColor colour;
        const char16_t *mark;
    } looks[] = {
        {QColor(0x2e, 0x8b, 0x57), u"IMG"}, {QColor(0x40, 0x60, 0xa0), u"TXT"},
        {QColor(0x1e, 0x90, 0xff), u"WWW"}, {QColor(0xc0, 0x80, 0x20), u"DIR"},
        {QColor(0x80, 0x40, 0xa0), u"EMF"},
    };
    // An index outside the five looks gives a null icon instead of reading past the table.
    if (index < 0 || index >= int(std::size(looks)))
        return {};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(looks[index].colour.darker(150));
    painter.setBrush(looks[index].colour);
    painter.drawRoundedRect(QRectF(1.5, 3.5, 29, 25), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf16(looks[index].mark));
    painter.end();
    return QIcon(pixmap);
}

void ClipPropertiesDialog::load() {
    m_txtName->clear();
    m_txtWindow->clear();
    m_txtURL->clear();
    m_memo->clear();
    m_modifiers->setEnabled(false);
    m_keys->setEnabled(false);
    m_modifiers->setCurrentIndex(-1);
    m_keys->setCurrentIndex(-1);
    m_paste->setEnabled(false);
    m_sendKeys->setEnabled(false);

    m_record = ClipRecord::load(m_store, m_clipId);
    // A clip that no longer exists keeps the empty boxes and the bare captions, and shows the text
    // icon because m_iconIndex still holds its starting value of 1.
    if (!m_record) {
        m_typeIcon->setPixmap(typeIcon(m_iconIndex).pixmap(32, 32));
        return;
    }
    const ClipRecord &clip = *m_record;
    m_txtName->setText(clip.name.trimmed());
    m_txtWindow->setText(clip.window.trimmed());
    m_txtURL->setText(clip.url.trimmed());
    m_dateLabel->setText(clip.date.trimmed());
    // m_type must be set before fillHotkeyGroup, because ticking the assign box runs
    // assignToggled, which reads it to decide whether send-keys is offered.
    m_type = clip.type;
    m_typeLabel->setText(clipTypeFromName(clip.type) == ClipType::DropFiles
                             ? u"Type : Drop File (Converts to Text if edited)"_s
                             : u"Type : "_s + clip.type.trimmed());
    // The size is shown as stored (a NULL size shows nothing, not 0).
    m_sizeLabel->setText(u"Size : "_s + clip.sizeText.trimmed() + u" (bytes)"_s);
    m_iconIndex = typeIconIndex(clip.type, clip.url);
    m_typeIcon->setPixmap(typeIcon(m_iconIndex).pixmap(32, 32));
    m_memo->setPlainText(clip.notes);
    fillHotkeyGroup(clip.hotkeyChars, clip.hotkeyAction);
}

// Ticking the box first runs assignToggled, which picks the first modifier and key; the stored
// code then moves the choice. "F10" selects position 10 + 6 - 1 = 15, which is F10. "3Z" selects
// CTRL-SHIFT and key 25, Z. A single character such as "F" is that key with modifier 1. A number
// outside 1 to 12 or an unknown character leaves the first entries chosen.
void ClipPropertiesDialog::fillHotkeyGroup(const QString &chars, HotkeyAction action) {
    m_assign->setChecked(false);
    if (chars.isEmpty())
        return;
    m_assign->setChecked(true);
    if (chars.size() >= 2 && chars.front() == u'F') {
        bool ok = false;
        const int n = QStringView(chars).mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= kFunctionKeyCount)
            m_modifiers->setCurrentIndex(n + kModifierCount - 1);
    } else {
        const int digit = chars.size() >= 2 ? chars.front().digitValue() : 1;
        if (digit >= 1 && digit <= kModifierCount)
            m_modifiers->setCurrentIndex(digit - 1);
        const QChar key = chars.size() >= 2 ? chars.at(1) : chars.front();
        const int keyIndex = KeyEntries.indexOf(QString(key));
        if (keyIndex >= 0)
            m_keys->setCurrentIndex(keyIndex);
    }
    // Both action boxes are enabled here for any type, and the stored action ticks at most one of
    // them.
    m_paste->setEnabled(true);
    m_sendKeys->setEnabled(true);
    m_paste->setChecked(action == HotkeyAction::Paste);
    m_sendKeys->setChecked(action == HotkeyAction::SendKeys);
}

// Ticking starts the chord at CTRL-ALT and A. Unticking clears both lists and both action boxes,
// so hotkeyChars gives nothing and hotkeyAction gives CopyOnly.
void ClipPropertiesDialog::assignToggled(bool on) {
    m_modifiers->setEnabled(on);
    m_keys->setEnabled(on);
    if (on) {
        m_modifiers->setCurrentIndex(0);
        m_keys->setCurrentIndex(0);
        m_paste->setEnabled(true);
        m_sendKeys->setEnabled(sendsKeys(m_type));
        return;
    }
    m_modifiers->setCurrentIndex(-1);
    m_keys->setCurrentIndex(-1);
    m_paste->setChecked(false);
    m_sendKeys->setChecked(false);
    m_paste->setEnabled(false);
    m_sendKeys->setEnabled(false);
}

// Runs on every modifier change, including those made by load and assignToggled; an empty list or
// an unticked box leaves the key list alone.
void ClipPropertiesDialog::modifierChosen(int index) {
    if (index < 0 || !m_assign->isChecked())
        return;
    if (index < kModifierCount) {
        m_keys->setEnabled(true);
        // Back from a function key the key list is empty; a modifier
        // without a key is no hotkey, so the first key is offered.
        if (m_keys->currentIndex() < 0)
            m_keys->setCurrentIndex(0);
    } else {
        m_keys->setCurrentIndex(-1);
        m_keys->setEnabled(false);
    }
}

// A function key is stored as its entry, such as "F5". Otherwise the code is the modifier's
// position plus one followed by the key's character, so CTRL-SHIFT with Z gives "3Z". An empty
// list counts as its first entry, so a ticked box with neither list set gives "1A".
QString ClipPropertiesDialog::hotkeyChars() const {
    if (!m_assign->isChecked())
        return {};
    const int entry = m_modifiers->currentIndex();
    if (entry >= kModifierCount)
        return ModifierEntries.at(entry);
    const int key = std::max(m_keys->currentIndex(), 0);
    return QString::number(std::max(entry, 0) + 1) + KeyEntries.at(key).front();
}

// Send-keys is checked before paste, and an unticked assign box means copy only.
HotkeyAction ClipPropertiesDialog::hotkeyAction() const {
    if (!m_assign->isChecked())
        return HotkeyAction::CopyOnly;
    if (m_sendKeys->isChecked())
        return HotkeyAction::SendKeys;
    return m_paste->isChecked() ? HotkeyAction::Paste : HotkeyAction::CopyOnly;
}

void ClipPropertiesDialog::save() {
    const QString name = m_txtName->text();
    const QString window = m_txtWindow->text();
    const QString url = m_txtURL->text();
    const QString notes = m_memo->toPlainText();
    // The row update goes out before the hotkey check and the write, so the list shows these
    // values even if the save is then refused or fails.
    Q_EMIT rowEdited({m_clipId, name.trimmed(), window.trimmed(), url.trimmed(), notes});

    // Starting from the loaded record keeps the columns this dialog does not edit; for a missing
    // clip it starts from a default record with only the id set.
    ClipRecord record = m_record.value_or(ClipRecord{});
    record.id = m_clipId;
    record.name = name;
    record.window = window;
    record.url = url;
    record.notes = notes;
    record.hotkeyChars = hotkeyChars();
    record.hotkeyAction = hotkeyAction();
    try {
        // Only a chosen chord is checked against other clips, and a chord already held by this
        // same clip is not a conflict.
        if (!record.hotkeyChars.isEmpty()) {
            const std::optional<qint64> holder = m_store.clipWithHotkey(record.hotkeyChars);
            if (holder && *holder != m_clipId) {
                if (m_hooks.showInfo)
                    m_hooks.showInfo(this, InUseText);
                else
                    QMessageBox::information(this, u"Vellumbox"_s, InUseText);
                // Neither a refusal nor a failed write closes the dialog or sets m_saved, so the
                // user can change the values and press Save again.
                return;
            }
        }
        m_store.updateClipProperties(record);
    } catch (const StoreError &error) {
        if (m_hooks.showError)
            m_hooks.showError(this, error.message());
        else
            QMessageBox::critical(this, u"Vellumbox"_s, error.message());
        return;
    }

    // m_saved is set before saved is emitted, so a handler of saved already sees wasSaved as true.
    m_saved = record;
    Q_EMIT saved(record);
    accept();
}

void ClipPropertiesDialog::switchTab() {
    m_tabs->setCurrentIndex(m_tabs->currentIndex() == 0 ? 1 : 0);
}

void ClipPropertiesDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnParentOrScreen(*this);
    // Each showing starts on the Details tab with the focus on the tab bar, whichever tab was in
    // front when the dialog last closed.
    m_tabs->setCurrentIndex(0);
    m_tabs->setFocus();
}

} // namespace vb
