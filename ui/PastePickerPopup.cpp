/*
 * A frameless, stay-on-top modal dialog that lists clips for the paste picker and reports what the
 * user typed. Key presses on the list go into a hidden, read-only filter line, and each change
 * emits filterChanged. The owner answers by refilling the entries and calling
 * setFilterPending(false). Enter, a double click or the right-button menu's Paste Item accept the
 * dialog, but the accept waits while a filter result is pending. Item Preview opens a
 * PickerPreview that follows the selection until done() hides it.
 */
#include "ui/PastePickerPopup.h"

#include "store/ClipNaming.h"
#include "ui/HelpTopics.h"
#include "ui/PickerPlacement.h"
#include "ui/PickerPreview.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Each list item carries its clip id and type under these roles, and entry() reads them back.
constexpr int ClipIdRole = Qt::UserRole;
constexpr int TypeRole = Qt::UserRole + 1;

} // namespace

PastePickerPopup::PastePickerPopup(ClipStore &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_store(store) {
    setObjectName(u"PastePickerPopup"_s);
    setWindowTitle(u"PastePicker"_s);
    setHelpTopic(this, HelpTopic::PastePicker);
    setModal(true);
    setFixedSize(ClientSize);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"clipList"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameStyle(QFrame::NoFrame);
    // The right button is handled on release (below); no context menu on press.
    m_list->setContextMenuPolicy(Qt::PreventContextMenu);
    QPalette colours = m_list->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
    m_list->setPalette(colours);
    // Right-button releases are caught on the viewport, where mouse events arrive. Key presses are
    // caught on the list itself (below).
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PastePickerPopup::pasteChosenClip);
    connect(m_list, &QListWidget::currentRowChanged, this, &PastePickerPopup::selectionMoved);

    m_list->installEventFilter(this);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"pickerFilter"_s);
    // Text reaches the filter only through typeIntoFilter, and it never takes focus, so keys keep
    // going to the list.
    m_filter->setReadOnly(true);
    m_filter->setFocusPolicy(Qt::NoFocus);
    m_filter->setFrame(false);
    m_filter->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    m_list->setFocus();

    // The window's cancel button: never seen, there so that the dialog has
    // one (Esc rejects through QDialog as well).
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setAutoDefault(false);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"pickerPopup"_s);
    m_pasteItem = m_popup->addAction(u"Paste &Item"_s, this, &PastePickerPopup::pasteChosenClip);
    m_pasteItem->setObjectName(u"pasteChosenAction"_s);
    m_itemPreview =
        m_popup->addAction(u"Item &Preview"_s, this, &PastePickerPopup::previewChosenClip);
    m_itemPreview->setObjectName(u"previewAction"_s);
    m_popup->setDefaultAction(m_pasteItem);

    // Lets applicationStateChanged close the picker when another program is brought forward.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &PastePickerPopup::applicationStateChanged);
}

PastePickerPopup::~PastePickerPopup() = default;

void PastePickerPopup::clearEntries() {
    m_list->clear();
}

void PastePickerPopup::addEntry(const PickerEntry &entry) {
    // The shown text is the display name, so entry() returns that name rather than the one passed
    // in here.
    auto *item = new QListWidgetItem(ClipNaming::displayName(entry.name), m_list);
    item->setData(ClipIdRole, entry.clipId);
    item->setData(TypeRole, entry.type);
}

int PastePickerPopup::entryCount() const {
    return m_list->count();
}

PickerEntry PastePickerPopup::entry(int row) const {
    const QListWidgetItem *item = m_list->item(row);
    // A row with no item yields a default-constructed PickerEntry.
    if (!item)
        return {};
    return {item->data(ClipIdRole).toLongLong(), item->text(), item->data(TypeRole).toString()};
}

void PastePickerPopup::selectEntry(int row) {
    // An out-of-range row clears the selection, so selectedEntry() then yields nothing. This
    // includes row 0 on an empty list.
    if (row < 0 || row >= m_list->count()) {
        m_list->clearSelection();
        return;
    }
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

std::optional<PickerEntry> PastePickerPopup::selectedEntry() const {
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return entry(m_list->row(selected.first()));
}

bool PastePickerPopup::isPreviewShown() const {
    return m_preview && m_preview->isVisible();
}

void PastePickerPopup::pasteChosenClip() {
    // While a filter query runs, the accept is deferred. PastePicker then selects row 0 of the new
    // list before it calls setFilterPending(false), so Enter pressed meanwhile pastes the first
    // match.
    if (m_filterPending) {
        m_acceptWhenFiltered = true;
        return;
    }
    accept();
}

void PastePickerPopup::setFilterPending(bool pending) {
    m_filterPending = pending;
    if (!pending && m_acceptWhenFiltered) {
        m_acceptWhenFiltered = false;
        accept();
    }
}

void PastePickerPopup::previewChosenClip() {
    if (!m_preview)
        m_preview = new PickerPreview(m_store, this);
    showPreview();
}

void PastePickerPopup::showPreview() {
    const std::optional<PickerEntry> selected = selectedEntry();
    if (!selected) {
        m_preview->clear();
    } else if (selected->clipId != m_preview->shownClipId() || !m_preview->isVisible()) {
        m_preview->showClip(selected->clipId, selected->type);
    }
    // The preview is placed beside the picker's frame, inside the work area, only when it is
    // shown. After that it stays where it is.
    if (!m_preview->isVisible()) {
        m_preview->move(placePreview(m_preview->size(), frameGeometry(), workArea()));
        m_preview->show();
    }
}

void PastePickerPopup::selectionMoved() {
    if (isPreviewShown())
        showPreview();
}

void PastePickerPopup::done(int result) {
    // This clears the deferred accept, so a filter result arriving after close cannot accept
    // again.
    m_acceptWhenFiltered = false;
    if (m_preview)
        m_preview->hide();
    m_popup->hide();
    QDialog::done(result);
}

QRect PastePickerPopup::workArea() const {
    // The area set through setWorkArea wins. Otherwise the screen's available geometry is used, or
    // an empty rect when there is no screen.
    if (m_workArea.isValid())
        return m_workArea;
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    return where ? where->availableGeometry() : QRect();
}

void PastePickerPopup::applicationStateChanged(Qt::ApplicationState state) {
    // The user went to another program: the picker is not left behind.
    // (Gaining the activation again needs losing it first, which closed it.)
    if (state != Qt::ApplicationActive && m_activated && isVisible())
        reject();
}

void PastePickerPopup::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_activated = true;
    QDialog::changeEvent(event);
}

void PastePickerPopup::keyPressEvent(QKeyEvent *event) {
    // The list passes Enter on once it has noted it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pasteChosenClip();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString PastePickerPopup::filterText() const {
    return m_filter->text();
}

bool PastePickerPopup::typeIntoFilter(const QKeyEvent &key) {
    QString text = m_filter->text();
    // Backspace on an empty filter is not taken, so the list handles it. A trailing surrogate pair
    // is removed whole: "ab" plus one emoji is 4 units, chop(2) leaves "ab".
    if (key.key() == Qt::Key_Backspace && key.modifiers() == Qt::NoModifier) {
        if (text.isEmpty())
            return false;
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
    } else {
        const QString typed = key.text();
        // Keys with no text, such as the arrows, or with Ctrl, Alt or Meta held, pass on to the
        // list. So does any text with a non-printable character, such as Esc, which the dialog
        // then rejects. Shift is allowed.
        if (typed.isEmpty() ||
            (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        for (const QChar c : typed) {
            if (!c.isPrint())
                return false;
        }
        text += typed;
    }
    m_filter->setText(text);
    m_filter->setVisible(!text.isEmpty());
    // This is emitted on every change, including the one that empties the filter, which makes the
    // owner list the newest clips again.
    Q_EMIT filterChanged(text);
    return true;
}

bool PastePickerPopup::eventFilter(QObject *watched, QEvent *event) {
    // Typed text filters the list instead of jumping to an entry by name.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        typeIntoFilter(*static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // As a left click there would: select the entry under the pointer.
            const QPoint at = mouse->position().toPoint();
            // A release over empty space keeps the current selection but still opens the menu.
            if (QListWidgetItem *item = m_list->itemAt(at))
                m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            m_popup->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vb
