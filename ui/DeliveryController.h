#pragma once

#include "delivery/CopyBack.h"
#include "delivery/CopyBackHost.h"
#include "delivery/DeliveryHost.h"
#include "delivery/HotKeyTable.h"
#include "delivery/HotkeyDispatch.h"
#include "delivery/PasteKeys.h"
#include "delivery/PickerHotkey.h"
#include "platform/Platform.h"
#include "ui/PastePickerHost.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace vb {

class ClipListModel;
class ClipListView;
class ClipStore;
class ClipViewer;
class EditCache;
class ImageCache;
class PastePicker;
class SettingsStore;
struct CaptureFlags;
struct HeldSettings;

// What the main window hands the delivery commands. References and widgets
// must outlive the controller.
struct DeliveryContext {
    Platform platform;
    ClipStore &store;
    SettingsStore &settings;
    const HeldSettings &held;
    CaptureFlags &flags;
    EditCache &editCache;
    ImageCache &imageCache;
    // The main window (RelayPaste never pastes into it), the clip list and
    // the viewer (its editor and comments are locked while keys are sent).
    QWidget *window;
    ClipListView *list;
    ClipListModel *model;
    ClipViewer *viewer;
    // Status bar panel 2.
    std::function<QString()> statusText;
    std::function<void(const QString &)> setStatusText;
    std::function<void(const QString &)> showError;
    // Deletes the selected clips, as the list's Delete (the Cut command).
    std::function<void()> deleteSelectedClips;
    // Hides the main window to the tray, raising its hidden flag (the paste
    // picker goes up in place of the window).
    std::function<void()> hideMainWindow;
    // The Trash category's id, when there is one.
    std::function<std::optional<qint64>()> trashCategoryId;
};

// The delivery commands of the main window, and the objects behind them:
// copy-back, the paste keystroke, the clip hotkey table, the picker hotkey,
// the previous/next clip hotkeys and the hotkey dispatch. It owns the
// actions "&Copy Clip" (list pop-up), "&RelayPaste On" (Tools), the tray's
// "RelayPaste On" and "Copy Clip ...", and the recent-clips menu; the main
// window places them and the viewer's Copy and Cut, whose clip half lands
// here.
//
// Store failures are shown through the context's error hook and end the
// command; nothing is thrown out of a command.
class DeliveryController final : public QObject,
                                 public CopyBackHost,
                                 public DeliveryHost,
                                 public PastePickerHost {
    Q_OBJECT
public:
    explicit DeliveryController(DeliveryContext context, QObject *parent = nullptr);
    ~DeliveryController() override;

    // -- start-up and shutdown (the main window's steps of the core's
    // sequences call them) --
    // Registers the picker hotkey after every load of the settings; also
    // sets both RelayPaste marks from the held setting.
    void settingsLoaded();
    // The hotkey branch of the message filter: presses are handled from
    // installFilter() until removeFilter().
    void installFilter();
    void removeFilter();
    // Registers the clip hotkeys (start-up, and after every close of the
    // item properties dialog).
    void registerClipHotkeys();
    // Alt+Up and Alt+Down.
    void registerClipCycling();
    // Unregisters the clip hotkeys (deleting their atoms), the previous and
    // next clip hotkeys and the picker hotkey.
    void unregisterAllHotkeys();
    // Deletes the picker's and the previous/next atoms (when the program closes).
    void deleteAtoms();

    // -- commands --
    // Copy: the editor's selection while the editor is entered, else the
    // selected clip through copy-back.
    void copyClipOrText();
    // Cut: the editor's selection while the editor is entered, else Copy
    // and then delete the selected clips.
    void cutClipOrText();
    // Copies the first selected row's clip back; nothing without a selection.
    void copySelectedClip();
    // "Copy Clip ...": fills the recent-clips menu with the NumClips newest
    // clips and pops it up at the pointer.
    void showRecentClipsMenu();
    void copyRecentClip(qint64 clipId);
    // "&RelayPaste On" / "RelayPaste On": switches RelayPaste from the held
    // state (not the clicked entry's mark), sets both marks and writes the
    // `RelayPaste` setting.
    void toggleRelayPaste();
    // A capture rule's paste into the window titled `title`: it is brought
    // forward, pasted into (the picker hotkey released meanwhile), and the
    // window that was in front is brought back.
    void pasteIntoWindow(const QString &title);
    // Enables the clip-dependent delivery commands with a selection.
    void updateCommandStates(bool clipSelected);

    // -- the paste picker (its hotkey's press runs it) --
    PastePicker &pastePicker() { return *m_pastePicker; }
    // Closes an open picker as cancelled (the program is closing).
    void cancelPastePicker();
    void copyClipToClipboard(qint64 clipId) override { m_copyBack.copyClipToClipboard(clipId); }
    // Pastes into the window in front (`target`, already brought forward),
    // with the keystroke its kind of window takes.
    void sendPaste(WindowHandle target) override;
    bool isMainWindowForeground() const override;
    void hideMainWindow() override;
    std::optional<qint64> trashCategoryId() const override;

    QAction *copyClipAction() const { return m_copyClipAction; }
    QAction *relayPasteAction() const { return m_relayPasteAction; }
    QAction *trayRelayPasteAction() const { return m_trayRelayPasteAction; }
    QAction *trayRecentClipsAction() const { return m_trayRecentClipsAction; }
    QMenu *recentClipsMenu() const { return m_recentClips; }

    CopyBack &copyBack() { return m_copyBack; }
    HotKeyTable &hotkeyTable() { return m_table; }
    PickerHotkey &pickerHotkey() { return m_picker; }
    HotkeyDispatch &dispatch() { return m_dispatch; }

    // CopyBackHost and DeliveryHost.
    bool isRelayPasteChecked() const override { return m_relayPaste; }
    void setRelayPasteChecked(bool checked) override;
    WindowHandle mainWindow() const override;
    void setEditorsReadOnly(bool readOnly) override;
    void unregisterPickerHotkey() override { m_picker.unregisterHotkey(); }
    void registerPickerHotkey() override { m_picker.registerHotkey(); }
    void showError(const QString &text) override;
    std::optional<int> selectedRow() const override;
    int rowCount() const override;
    QString clipIdAt(int row) const override;
    void moveSelection(int from, int to) override;

private:
    void buildActions();
    bool guarded(const std::function<void()> &step);

    DeliveryContext m_context;
    PasteKeys m_paste;
    PickerHotkey m_picker;
    CopyBack m_copyBack;
    HotKeyTable m_table;
    HotkeyDispatch m_dispatch;
    std::unique_ptr<PastePicker> m_pastePicker;

    // Both RelayPaste marks show this.
    bool m_relayPaste = false;
    // The editors' read-only states before they were locked.
    bool m_editorWasReadOnly = false;
    bool m_commentsWereReadOnly = false;

    QAction *m_copyClipAction = nullptr;
    QAction *m_relayPasteAction = nullptr;
    QAction *m_trayRelayPasteAction = nullptr;
    QAction *m_trayRecentClipsAction = nullptr;
    QMenu *m_recentClips = nullptr;
};

} // namespace vb
