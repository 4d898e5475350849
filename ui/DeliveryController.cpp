/*
 * Joins the delivery parts for the main window: a paste sender, the picker hotkey, copy-back, the
 * clip hotkey table and hotkey dispatch. Copy-back and dispatch take references to the earlier
 * parts and to the controller as their host, so those members must be constructed before the ones
 * that use them. The controller owns the copy and RelayPaste actions and the recent-clips menu,
 * and answers the host calls those parts make: main window handle, selection, read-only editors,
 * errors. Store work runs through guarded, so a failure becomes an error message instead of
 * escaping the handler.
 */
#include "ui/DeliveryController.h"

#include "delivery/RecentClips.h"
#include "delivery/TargetWindow.h"
#include "platform/WindowSystem.h"
#include "store/HeldSettings.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipViewer.h"
#include "ui/Guarded.h"
#include "ui/Hint.h"
#include "ui/PastePicker.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace vb {

namespace {

using namespace Qt::StringLiterals;

// The status texts toggleRelayPaste shows; the "Off" text replaces only a status that mentions
// RelayPaste.
const QString kRelayPasteOn = u"RelayPaste On"_s;
const QString kRelayPasteOff = u"RelayPaste Off"_s;

} // namespace

DeliveryController::DeliveryController(DeliveryContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_paste(m_context.platform.clipboard, m_context.platform.windows, m_context.platform.keyboard)
    , m_picker(m_context.settings, m_context.platform.hotkeys, m_context.platform.atoms,
               m_context.platform.keyboard)
    , m_copyBack(CopyBackServices{
          .store = m_context.store,
          .clipboard = m_context.platform.clipboard,
          .windows = m_context.platform.windows,
          .keyboard = m_context.platform.keyboard,
          .editCache = m_context.editCache,
          .imageCache = m_context.imageCache,
          .flags = m_context.flags,
          .paste = m_paste,
          .host = *this,
      })
    , m_table(m_context.store, m_context.platform.hotkeys, m_context.platform.atoms,
              m_context.platform.keyboard)
    , m_dispatch(HotkeyDispatchServices{
          .hotkeys = m_context.platform.hotkeys,
          .atoms = m_context.platform.atoms,
          .keyboard = m_context.platform.keyboard,
          .windows = m_context.platform.windows,
          .clipboard = m_context.platform.clipboard,
          .flags = m_context.flags,
          .copyBack = m_copyBack,
          .table = m_table,
          .picker = m_picker,
          .paste = m_paste,
          .host = *this,
      })
    , m_pastePicker(std::make_unique<PastePicker>(*this, m_context.store, m_context.settings,
                                                  m_context.platform.windows)) {
    buildActions();
    // Dispatch reaches the paste picker only through this callback; m_pastePicker is already
    // created in the initializer list.
    m_dispatch.setPastePicker([this] { m_pastePicker->run(); });
}

DeliveryController::~DeliveryController() {
    // A handler left installed would call into a destroyed dispatch.
    removeFilter();
}

void DeliveryController::buildActions() {
    m_copyClipAction = makeAction(this, u"copyClipAction"_s, u"&Copy Clip"_s);
    // Shown in the pop-up only; the Edit menu's Copy owns the key.
    m_copyClipAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // WidgetShortcut limits the key to the widget the action is added to, so it does not clash
    // with the window-wide Copy.
    m_copyClipAction->setShortcutContext(Qt::WidgetShortcut);
    // Enabled by updateCommandStates when a clip is selected.
    m_copyClipAction->setEnabled(false);
    connect(m_copyClipAction, &QAction::triggered, this, &DeliveryController::copyClipOrText);

    // The two marks mirror m_relayPaste: a click has already toggled its
    // own entry's mark, so the handler sets both from the held state.
    m_relayPasteAction = makeAction(this, u"relayPasteAction"_s, u"&RelayPaste On"_s,
                                    u"|Allow copy to paste into active app"_s);
    m_trayRelayPasteAction = makeAction(this, u"trayRelayPasteAction"_s, u"RelayPaste On"_s);
    // Both entries call toggleRelayPaste, which ignores the checked argument and flips
    // m_relayPaste.
    for (QAction *action : {m_relayPasteAction, m_trayRelayPasteAction}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this] { toggleRelayPaste(); });
    }

    // Parented to the window; the entries added later belong to the menu.
    m_recentClips = new QMenu(m_context.window);
    m_recentClips->setObjectName(u"recentClipsMenu"_s);
    m_trayRecentClipsAction = makeAction(this, u"trayRecentClipsAction"_s, u"Copy Clip ..."_s);
    connect(m_trayRecentClipsAction, &QAction::triggered, this,
            &DeliveryController::showRecentClipsMenu);
}

// ---------------------------------------------------------------- start-up

void DeliveryController::settingsLoaded() {
    // Sets the marks from the held setting without writing it back.
    setRelayPasteChecked(m_context.held.relayPaste);
    m_picker.registerHotkey();
}

void DeliveryController::installFilter() {
    m_dispatch.install();
}

void DeliveryController::removeFilter() {
    m_dispatch.remove();
}

void DeliveryController::registerClipHotkeys() {
    // A store failure while registering clip hotkeys is shown as an error, not thrown.
    guarded([this] { m_table.registerClipHotkeys(); });
}

void DeliveryController::registerClipCycling() {
    m_dispatch.registerClipCycling();
}

void DeliveryController::unregisterAllHotkeys() {
    m_table.unregisterClipHotkeys();
    m_dispatch.unregisterClipCycling();
    m_picker.unregisterHotkey();
}

void DeliveryController::deleteAtoms() {
    m_picker.deleteAtom();
    m_dispatch.deleteClipCyclingAtoms();
}

void DeliveryController::cancelPastePicker() {
    m_pastePicker->cancel();
}

bool DeliveryController::isMainWindowForeground() const {
    // Compares the foreground handle with the main window's native id.
    return m_context.platform.windows.foregroundWindow() == mainWindow();
}

void DeliveryController::hideMainWindow() {
    if (m_context.hideMainWindow)
        m_context.hideMainWindow();
}

std::optional<qint64> DeliveryController::trashCategoryId() const {
    // With no hook, there is no trash category.
    return m_context.trashCategoryId ? m_context.trashCategoryId() : std::nullopt;
}

void DeliveryController::sendPaste(WindowHandle target) {
    (void)target; // already in front: the keys go to the focus
    m_paste.paste();
}

// ---------------------------------------------------------------- commands

void DeliveryController::copyClipOrText() {
    ClipViewer &viewer = *m_context.viewer;
    // While the editor is entered, Copy acts on its text; otherwise it copies the selected clip.
    if (viewer.editorEntered())
        viewer.editor()->copy();
    else
        copySelectedClip();
}

void DeliveryController::cutClipOrText() {
    ClipViewer &viewer = *m_context.viewer;
    if (viewer.editorEntered()) {
        viewer.editor()->cut();
        return;
    }
    // Cut copies the clip and then deletes through the hook; with no hook it only copies.
    copySelectedClip();
    if (m_context.deleteSelectedClips)
        m_context.deleteSelectedClips();
}

void DeliveryController::copySelectedClip() {
    // Only the first selected row is copied; with nothing selected nothing happens.
    if (const std::optional<int> row = selectedRow())
        m_copyBack.copyClipToClipboard(clipIdAt(*row));
}

void DeliveryController::showRecentClipsMenu() {
    // clear deletes the entries of the previous showing, so the list is rebuilt from the store
    // each time.
    m_recentClips->clear();
    QList<RecentClips::Entry> entries;
    // On a store failure the error is shown and the menu is not shown.
    if (!guarded([&] { entries = RecentClips::newest(m_context.store, m_context.held.numClips); }))
        return;
    for (const RecentClips::Entry &entry : std::as_const(entries)) {
        // A name's "&" is shown, not taken for an accelerator.
        QAction *action = m_recentClips->addAction(QString(entry.caption).replace(u'&', u"&&"_s));
        action->setData(entry.clipId);
        connect(action, &QAction::triggered, this,
                [this, id = entry.clipId] { copyRecentClip(id); });
    }
    // Opened at the pointer, since the tray entry runs it when the main window may not be in
    // front.
    m_recentClips->popup(m_context.platform.windows.pointerPosition());
}

void DeliveryController::copyRecentClip(qint64 clipId) {
    m_copyBack.copyClipToClipboard(clipId);
}

void DeliveryController::toggleRelayPaste() {
    // Turning off lowers the marks before the setting is written; turning on writes first and then
    // marks. Either way a failed write shows an error and the marks still change.
    if (m_relayPaste) {
        setRelayPasteChecked(false);
        guarded([this] { m_context.settings.set(u"RelayPaste"_s, u"0"_s); });
        if (m_context.statusText && m_context.statusText().contains(u"RelayPaste"))
            m_context.setStatusText(kRelayPasteOff);
    } else {
        guarded([this] { m_context.settings.set(u"RelayPaste"_s, u"1"_s); });
        setRelayPasteChecked(true);
        if (m_context.setStatusText)
            m_context.setStatusText(kRelayPasteOn);
    }
}

void DeliveryController::pasteIntoWindow(const QString &title) {
    WindowSystem &windows = m_context.platform.windows;
    const WindowHandle target = handleFromTitle(windows, title);
    // A title that matches no window does nothing.
    if (!target)
        return;
    const WindowHandle previous = windows.foregroundWindow();
    QPoint caret;
    makeWindowActive(windows, target, caret);
    m_picker.unregisterHotkey();
    m_paste.paste();
    m_picker.registerHotkey();
    // The earlier foreground window is brought back only when there was one and it is not the
    // target.
    if (previous && previous != target)
        makeWindowActive(windows, previous, caret);
}

void DeliveryController::updateCommandStates(bool clipSelected) {
    m_copyClipAction->setEnabled(clipSelected);
}

// ---------------------------------------------------------------- hosts

void DeliveryController::setRelayPasteChecked(bool checked) {
    m_relayPaste = checked;
    m_relayPasteAction->setChecked(checked);
    m_trayRelayPasteAction->setChecked(checked);
}

WindowHandle DeliveryController::mainWindow() const {
    return static_cast<WindowHandle>(m_context.window->winId());
}

void DeliveryController::setEditorsReadOnly(bool readOnly) {
    QTextEdit *editor = m_context.viewer->editor();
    QPlainTextEdit *comments = m_context.viewer->comments();
    if (readOnly) {
        // The previous read-only states are saved so the release restores each one, including an
        // editor that was already read-only. Calls must alternate: a second true in a row would
        // save true and leave both read-only.
        m_editorWasReadOnly = editor->isReadOnly();
        m_commentsWereReadOnly = comments->isReadOnly();
        editor->setReadOnly(true);
        comments->setReadOnly(true);
    } else {
        editor->setReadOnly(m_editorWasReadOnly);
        comments->setReadOnly(m_commentsWereReadOnly);
    }
}

void DeliveryController::showError(const QString &text) {
    if (m_context.showError)
        m_context.showError(text);
}

std::optional<int> DeliveryController::selectedRow() const {
    const int first = m_context.list->firstSelectedRow();
    // A negative first row means nothing is selected.
    if (first < 0)
        return std::nullopt;
    return first;
}

int DeliveryController::rowCount() const {
    return m_context.model->rowCount();
}

QString DeliveryController::clipIdAt(int row) const {
    // The row's clip id from the model, as decimal text.
    return QString::number(m_context.model->clipIdAt(row));
}

void DeliveryController::moveSelection(int from, int to) {
    // A target outside the list changes nothing, so moving past the first or last row stays put.
    if (to < 0 || to >= rowCount())
        return;
    QItemSelectionModel *selection = m_context.list->selectionModel();
    const auto rows = QItemSelectionModel::Rows;
    // Moving from row 3 to 4 deselects 3, selects 4, makes 4 current with NoUpdate so the
    // selection is not touched again, then scrolls to it.
    selection->select(m_context.model->index(from, 0), QItemSelectionModel::Deselect | rows);
    selection->select(m_context.model->index(to, 0), QItemSelectionModel::Select | rows);
    selection->setCurrentIndex(m_context.model->index(to, 0), QItemSelectionModel::NoUpdate);
    m_context.list->scrollTo(m_context.model->index(to, 0));
}

bool DeliveryController::guarded(const std::function<void()> &step) {
    // Failures reach showError; the result is what runGuarded reports, which callers take as the
    // step having succeeded.
    return runGuarded(step, [this](const QString &text) { showError(text); });
}

} // namespace vb
