// The delivery commands as the main window wires them, over the simulated
// desktop: copy and cut, double-click, the clip hotkeys from start-up to
// shutdown, Alt+Up/Alt+Down, the RelayPaste switch, "Copy Clip ..." and a
// rule's paste into a terminal.

#include "core/Core.h"
#include "ui/MainWindow.h"

#include "platform/sim/SimDesktop.h"
#include "store/BmpCodec.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/KeyFileSecretStore.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/ClipListModel.h"
#include "ui/ClipViewer.h"
#include "ui/DeliveryController.h"
#include "ui/DialogCommands.h"
#include "ui/PastePicker.h"
#include "ui/PastePickerPopup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture that starts a full Core and MainWindow over a SimDesktop. Its program directory, data
// directory and key file live in temporary folders, so each test starts from an empty database
// unless start() is given settings. Message boxes are replaced by callbacks: errors and
// informations are collected in lists for the tests to check, and every yes/no question is
// answered yes.
class DeliveryWiring : public ::testing::Test {
protected:
    // An editor window is created and brought to the front before the program starts. This gives
    // the tests a window to paste into, and one they can expect in front again after pasting
    // elsewhere.
    DeliveryWiring() {
        editor = desktop.windows().createWindow({.title = u"Notes"_s, .className = u"Mousepad"_s});
        desktop.windows().setForeground(editor);
    }

    // window is null when a test has already shut the program down and reset it, so exitProgram is
    // not called a second time.
    ~DeliveryWiring() override {
        if (window)
            window->exitProgram();
    }

    void start(const QList<std::pair<QString, QString>> &settings = {}) {
        // Settings go straight into the SETTINGS table of the database file that Core will open
        // from dataDir, so they are in place before start-up reads them. With no settings the file
        // is left for Core to create.
        if (!settings.isEmpty()) {
            ClipStore store;
            store.open(dataDir.filePath(u"vellumbox.db3"_s));
            store.createTables();
            for (const auto &[key, value] : settings)
                store.execute(u"INSERT INTO SETTINGS (NAME, VALUE) VALUES (?, ?)"_s, {key, value});
        }
        // The same secrets object and temporary folders serve every start, so a restart opens the
        // data written before it.
        core = std::make_unique<Core>(CoreContext{
            .platform = desktop.platform(),
            .secrets = secrets,
            .dataDirectory = dataDir.path(),
            .dataDirectoryError = {},
        });
        // trayAvailable answers true, which lets the picker test find the window hidden to the
        // tray. quit does nothing, so shutdown stays under the test's control.
        window = std::make_unique<MainWindow>(
            *core, MainContext{
                       .programDir = programDir.path(),
                       .executablePath = programDir.filePath(u"vellumbox"_s),
                       .splashProgress = {},
                       .trayAvailable = [] { return true; },
                       .quit = [] {},
                       .showError = [this](QWidget *, const QString &text) { errors.append(text); },
                       .showInformation =
                           [this](QWidget *, const QString &text) { informations.append(text); },
                       .askYesNo = [](QWidget *, const QString &) { return true; },
                   });
        // startUp runs before showInitially, and an error reported by either stops the test at
        // once with the collected messages.
        window->core().startUp();
        window->showInitially();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    // Nothing is passed to start(), so settings written at the first start are read back from the
    // database, not written again.
    void restart() {
        window->exitProgram();
        // The window is destroyed before start() replaces core, because the window was built over
        // *core.
        window.reset();
        start();
    }

    // A text clip in the default category, listed again with the top row
    // selected.
    qint64 addClip(const QString &text, const QString &name = {}, const QString &hotkey = {},
                   int action = 0) {
        // EditCache turns the plain text into the stored payload, and size records the payload's
        // byte count.
        EditCache cache;
        cache.setPlainText(text);
        NewClip clip;
        clip.catId = defaultCategory();
        // Without a name the clip is listed under its text.
        clip.name = name.isEmpty() ? text : name;
        clip.type = u"Text"_s;
        const QByteArray payload = cache.payload();
        clip.size = payload.size();
        const qint64 id = ClipWriter(window->core().store()).insert(clip, payload);
        // Writing the hotkey columns registers nothing. The tests make the hotkey live through
        // restart(), registerClipHotkeys() or the clip properties dialog.
        if (!hotkey.isEmpty())
            window->core().store().execute(
                u"UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE ROWID=%1"_s.arg(id),
                {hotkey, qint64(action)});
        // Refilling puts the new clip in row 0, since the list shows the newest first.
        window->fillClipList(defaultCategory());
        return id;
    }

    // Gives 0 when no default category is known.
    qint64 defaultCategory() { return window->categories().defaultCategoryId().value_or(0); }

    QTreeView *list() { return window->findChild<QTreeView *>(u"clipListView"_s); }
    int clipCount() { return list()->model()->rowCount(); }

    void selectRow(int row) {
        // The Rows flag selects the whole row, and the current index is moved too, so commands
        // reading either one see the same clip.
        const QModelIndex index = list()->model()->index(row, 0);
        list()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        list()->setCurrentIndex(index);
        // Copy and Cut act on the clip, not on the editor's text.
        list()->setFocus();
        // The viewer is told to show the selected clip; the picture and Alt+Up tests read it back.
        window->clipList().showSelectedClip();
    }

    QList<int> selectedRows() {
        QList<int> rows;
        for (const QModelIndex &index : list()->selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    }

    // Empty when the clipboard holds no text, as after an Alt+Down that copies nothing.
    std::optional<QString> clipboardText() { return desktop.clipboard().content().text; }

    // Returns the first child action with that object name, or nullptr.
    QAction *action(const QString &name) {
        for (QAction *found : window->findChildren<QAction *>(name))
            return found;
        return nullptr;
    }

    // Searches only the main toolbar's actions by object name; nullptr when no button matches.
    QAction *toolbarButton(const QString &name) {
        for (QAction *button : window->findChild<QToolBar *>(u"mainToolbar"_s)->actions())
            if (button->objectName() == name)
                return button;
        return nullptr;
    }

    SimDesktop desktop;
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    QTemporaryDir keyDir;
    // keyDir is declared before secrets, so the folder exists when the key file path is taken from
    // it.
    KeyFileSecretStore secrets{keyDir.filePath(u"key"_s)};
    QStringList errors;
    QStringList informations;
    std::unique_ptr<Core> core;
    // Declared after core, so members are destroyed window first and the window never outlives the
    // Core it was built over.
    std::unique_ptr<MainWindow> window;
    WindowHandle editor = 0;
};

TEST_F(DeliveryWiring, CopyCommandsFollowTheSelectionAndCopyTheClipWithoutCapturingIt) {
    start();
    // With nothing selected, all four copy and cut commands must be disabled.
    list()->selectionModel()->clearSelection();
    QAction *copy = window->viewer().copyAction();
    QAction *copyClip = action(u"copyClipAction"_s);
    QAction *copyButton = toolbarButton(u"copyButton"_s);
    ASSERT_NE(copyClip, nullptr);
    ASSERT_NE(copyButton, nullptr);
    EXPECT_EQ(copyButton->toolTip(), u"Copy"_s);
    for (QAction *entry : {copy, window->viewer().cutAction(), copyClip, copyButton})
        EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();

    addClip(u"older"_s);
    addClip(u"newest clip"_s);
    // Row 0 is "newest clip", the last one added.
    selectRow(0);
    for (QAction *entry : {copy, window->viewer().cutAction(), copyClip, copyButton})
        EXPECT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();

    const int clips = clipCount();
    // Each of the three copy commands must write the clipboard exactly once and put the selected
    // clip's text there.
    for (QAction *entry : {copy, copyClip, copyButton}) {
        const int writes = desktop.clipboard().writeCount();
        entry->trigger();
        // Delivering hands the clipboard change back to the program, where an outside copy would
        // be captured as a new clip.
        desktop.deliverPending();
        EXPECT_EQ(desktop.clipboard().writeCount(), writes + 1)
            << entry->objectName().toStdString();
        EXPECT_EQ(clipboardText(), u"newest clip"_s);
    }
    // The list length is unchanged after three delivered writes, so none of them was captured.
    EXPECT_EQ(clipCount(), clips) << "the program captured its own copy";
    // skipNextCapture must be clear once all three writes are delivered.
    EXPECT_FALSE(window->core().flags().skipNextCapture);
}

TEST_F(DeliveryWiring, TheViewersCopyOfAPictureReachesTheClipboardWithoutBeingCaptured) {
    start();
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    NewClip clip;
    clip.catId = defaultCategory();
    clip.name = u"picture"_s;
    clip.type = u"Bitmap"_s;
    const QByteArray payload = BmpCodec::encode(picture);
    clip.size = payload.size();
    ClipWriter(window->core().store()).insert(clip, payload);
    window->fillClipList(defaultCategory());
    selectRow(0);
    ASSERT_TRUE(window->viewer().isShowingPicture());
    // Counts CLIPDATA rows directly, so a capture into any category shows. Gives -1 when the query
    // returns no row.
    const auto storedClips = [this] {
        Cursor cursor = window->core().store().query(u"SELECT COUNT(*) FROM CLIPDATA"_s);
        return cursor.step() ? cursor.int64(0) : -1;
    };
    const qint64 clips = storedClips();

    // The copy comes from the viewer's popup menu action while a picture is shown.
    window->viewer().findChild<QAction *>(u"popupCopyAction"_s)->trigger();
    desktop.deliverPending();
    ASSERT_TRUE(desktop.clipboard().content().bitmap.has_value());
    // The clipboard bitmap must equal the original image pixel for pixel.
    EXPECT_EQ(*desktop.clipboard().content().bitmap, picture);
    EXPECT_EQ(storedClips(), clips) << "the program captured its own copy";
    EXPECT_FALSE(window->core().flags().skipNextCapture);

    // The same picture copied by another program is captured.
    desktop.clipboard().setFromOtherProgram({.bitmap = picture}, editor);
    desktop.deliverPending();
    // An identical picture is still captured when it comes from another program.
    EXPECT_EQ(storedClips(), clips + 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(DeliveryWiring, CutCopiesTheClipAndMovesItToTheTrash) {
    start();
    addClip(u"cut me"_s);
    selectRow(0);
    const int clips = clipCount();
    // Cut is checked without delivering pending events; the clipboard text and the shorter list
    // are there at once.
    window->viewer().cutAction()->trigger();
    EXPECT_EQ(clipboardText(), u"cut me"_s);
    EXPECT_EQ(clipCount(), clips - 1);
    // The trash, empty at start, must now hold exactly this one clip.
    Cursor trash =
        window->core().store().query(u"SELECT COUNT(*) FROM CLIPDATA WHERE CATID=%1"_s.arg(
            *window->categories().trashCategoryId()));
    ASSERT_TRUE(trash.step());
    EXPECT_EQ(trash.int64(0), 1);
}

TEST_F(DeliveryWiring, DoubleClickCopiesWithDblClickTwo) {
    start({{u"DblClick"_s, u"2"_s}});
    addClip(u"double-clicked"_s);
    selectRow(0);
    // With DblClick set to 2, opening the selected clip copies it to the clipboard.
    window->openSelectedClip();
    EXPECT_EQ(clipboardText(), u"double-clicked"_s);
}

TEST_F(DeliveryWiring, HotkeysLiveFromStartUpToShutdownAndFollowThePropertiesDialog) {
    // The picker hotkey is stored as Ctrl+Shift+V before the first start.
    start({{u"PastePicker"_s, u"1"_s}, {u"PPickerHK"_s, u"Ctrl+Shift+V"_s}});
    // The stored value "1H" with action 0 is expected below to register Ctrl+Alt+H and to copy
    // when pressed.
    addClip(u"by hotkey"_s, {}, u"1H"_s, 0);
    // The clip was added after start-up, so the restart is what registers its hotkey.
    restart();
    SimHotkeys &hotkeys = desktop.hotkeys();
    // Alt+Up and Alt+Down are registered alongside the picker and clip hotkeys.
    EXPECT_TRUE(hotkeys.isRegistered(ModAlt, vk::Up));
    EXPECT_TRUE(hotkeys.isRegistered(ModAlt, vk::Down));
    EXPECT_TRUE(hotkeys.isRegistered(ModControl | ModShift, 'V'));
    EXPECT_TRUE(hotkeys.isRegistered(ModControl | ModAlt, 'H'));
    // Only the one clip with a hotkey is in the table.
    EXPECT_EQ(window->delivery().hotkeyTable().count(), 1);

    ASSERT_TRUE(hotkeys.press(ModControl | ModAlt, 'H'));
    // Action 0 puts the clip's text on the clipboard.
    EXPECT_EQ(clipboardText(), u"by hotkey"_s);

    // A hotkey given outside the dialog counts once the dialog has closed,
    // saved or cancelled.
    const qint64 second = addClip(u"second"_s);
    // The stored value "5J" is expected to register Ctrl+J, but only once the properties dialog
    // has closed.
    window->core().store().execute(
        u"UPDATE CLIPDATA SET HotKeyChars='5J' WHERE ROWID=%1"_s.arg(second));
    selectRow(0);
    // The zero-delay timer fires once the dialog's modal loop runs and rejects it, so
    // openClipProperties returns as if cancelled.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    window->dialogs().openClipProperties();
    EXPECT_TRUE(hotkeys.isRegistered(ModControl, 'J'));

    // Read before shutdown, while the picker hotkey still holds its atom.
    const int pickerAtom = window->delivery().pickerHotkey().hotkeyId();
    window->exitProgram();
    // Shutdown unregisters every hotkey and drops the picker atom's reference count to 0.
    EXPECT_EQ(hotkeys.registeredCount(), 0);
    EXPECT_EQ(desktop.atoms().referenceCount(quint16(pickerAtom)), 0);
    // Reset here so the fixture's destructor skips exitProgram.
    window.reset();
}

TEST_F(DeliveryWiring, AltUpAndAltDownWalkTheListWithoutChangingTheShownClip) {
    start();
    addClip(u"third"_s);
    addClip(u"second"_s);
    addClip(u"first"_s);
    const int last = clipCount() - 1; // the welcome clip is the oldest
    selectRow(last);
    // At the last row Alt+Down copies nothing and the selection stays.
    desktop.hotkeys().press(ModAlt, vk::Down);
    EXPECT_FALSE(clipboardText().has_value());
    EXPECT_EQ(selectedRows(), QList<int>{last});

    selectRow(0);
    // Kept to check that the viewer still shows this clip after the walk.
    const std::optional<ViewerClip> shown = window->viewer().shownClip();
    // At row 0 Alt+Up copies the selected clip and stays at row 0.
    desktop.hotkeys().press(ModAlt, vk::Up);
    EXPECT_EQ(clipboardText(), u"first"_s);
    EXPECT_EQ(selectedRows(), QList<int>{0});
    // Alt+Down copies the clip selected before the move. From row 0 the clipboard holds "first"
    // and row 1 becomes selected; the next press copies "second" and selects row 2.
    desktop.hotkeys().press(ModAlt, vk::Down);
    EXPECT_EQ(clipboardText(), u"first"_s);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    desktop.hotkeys().press(ModAlt, vk::Down);
    EXPECT_EQ(clipboardText(), u"second"_s);
    EXPECT_EQ(selectedRows(), QList<int>{2});
    ASSERT_TRUE(shown.has_value());
    // The selection moved two rows, but the viewer kept the clip it showed before.
    EXPECT_EQ(window->viewer().shownClip()->id, shown->id);
}

TEST_F(DeliveryWiring, TheRelayPasteSwitchKeepsBothMarksTheSettingAndThePanel) {
    start();
    QAction *menu = action(u"relayPasteAction"_s);
    // The menu and tray entries are two actions over one switch.
    QAction *tray = action(u"trayRelayPasteAction"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(menu->text(), u"&RelayPaste On"_s);
    EXPECT_EQ(menu->statusTip(), u"Allow copy to paste into active app"_s);
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(window->isRelayPasteOn());

    // Switching from the tray marks both entries, stores "1" and puts "RelayPaste On" in status
    // field 2.
    tray->trigger();
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(tray->isChecked());
    EXPECT_TRUE(window->isRelayPasteOn());
    EXPECT_EQ(window->statusText(2), u"RelayPaste On"_s);
    EXPECT_EQ(window->core().settings().get(u"RelayPaste"_s), u"1"_s);

    // A status text in RelayPaste's own form is replaced by "RelayPaste Off" when the switch goes
    // off.
    window->setStatusText(2, u"RelayPaste : Notes"_s);
    menu->trigger();
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(tray->isChecked());
    EXPECT_EQ(window->statusText(2), u"RelayPaste Off"_s);
    EXPECT_EQ(window->core().settings().get(u"RelayPaste"_s), u"0"_s);

    // A transient text that is not RelayPaste's own stays.
    menu->trigger();
    window->setStatusText(2, u"Moving clips"_s);
    // Switched off while "Moving clips" is shown, which is left in place.
    menu->trigger();
    EXPECT_EQ(window->statusText(2), u"Moving clips"_s);

    // The mark comes back from the setting on the next start.
    menu->trigger();
    restart();
    EXPECT_TRUE(action(u"relayPasteAction"_s)->isChecked());
    EXPECT_EQ(window->statusText(2), u"RelayPaste On"_s);
}

TEST_F(DeliveryWiring, CopyWithRelayPasteOnPastesIntoTheLastWindowAndUnlocksTheEditors) {
    start();
    addClip(u"relayed"_s);
    selectRow(0);
    action(u"relayPasteAction"_s)->trigger();
    // A copy with the switch on pastes into relayPasteTarget, set here to the editor.
    window->core().flags().relayPasteTarget = editor;
    window->viewer().copyAction()->trigger();
    EXPECT_EQ(desktop.windows().text(editor), u"relayed"_s);
    // After the relay paste, the viewer's text and comment editors must be editable again.
    EXPECT_FALSE(window->viewer().editor()->isReadOnly());
    EXPECT_FALSE(window->viewer().comments()->isReadOnly());

    // A paste hotkey pastes once, RelayPaste or not.
    desktop.windows().setText(editor, QString());
    // The editor was emptied, so one paste can be told from two. Action 1 pastes, and "3P" is
    // expected to register Ctrl+Shift+P.
    addClip(u"hotkey paste"_s, {}, u"3P"_s, 1);
    // Registered by hand, since the clip was added after start-up.
    window->delivery().registerClipHotkeys();
    desktop.windows().setForeground(editor);
    ASSERT_TRUE(desktop.hotkeys().press(ModControl | ModShift, 'P'));
    // The text appears once even with RelayPaste on, and the switch stays on.
    EXPECT_EQ(desktop.windows().text(editor), u"hotkey paste"_s);
    EXPECT_TRUE(window->isRelayPasteOn());
}

TEST_F(DeliveryWiring, CopyClipMenuListsTheNewestClipsCutTo70Characters) {
    // NumClips 3 caps the menu at three entries.
    start({{u"NumClips"_s, u"3"_s}});
    const QString longName = QString(100, u'n');
    addClip(u"one"_s);
    const qint64 two = addClip(u"two"_s, longName);
    addClip(u"Tom & Jerry"_s);
    // The name starts with a carriage return, line feed and tab, yet the menu shows just "four".
    addClip(u"four"_s, u"\r\n\tfour"_s);
    DeliveryController &delivery = window->delivery();
    delivery.showRecentClipsMenu();
    QMenu *menu = delivery.recentClipsMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    // Newest first: "four", "Tom & Jerry", then the long name. "one" and the welcome clip are left
    // out.
    EXPECT_EQ(menu->actions()[0]->text(), u"four"_s);
    // The ampersand is doubled so the menu does not take it for an access key.
    EXPECT_EQ(menu->actions()[1]->text(), u"Tom && Jerry"_s);
    // A 100-character name is cut to its first 70.
    EXPECT_EQ(menu->actions()[2]->text(), longName.left(70));
    // Triggering copies the clip's text "two", not its name, and the action's data holds the clip
    // id.
    menu->actions()[2]->trigger();
    menu->hide();
    EXPECT_EQ(clipboardText(), u"two"_s);
    EXPECT_EQ(menu->actions()[2]->data().toLongLong(), two);

    // Opening it again lists afresh.
    delivery.showRecentClipsMenu();
    // Reopening rebuilds the entries instead of appending three more.
    EXPECT_EQ(menu->actions().size(), 3);
    menu->hide();
}

TEST_F(DeliveryWiring, ARulesPasteIntoATerminalUsesItsOwnKeys) {
    start();
    // A second window, a terminal by its class name, is created behind the editor.
    const WindowHandle terminal =
        desktop.windows().createWindow({.title = u"Shell"_s, .className = u"XTerm"_s});
    desktop.windows().setForeground(editor);
    desktop.clipboard().setFromOtherProgram({.text = u"make test"_s});
    desktop.deliverPending();
    // The paste targets the window titled "Shell", not the one in front.
    window->pasteIntoWindow(u"Shell"_s);
    // The clipboard text also fills the primary selection, the terminal receives it, and the
    // editor is in front again afterwards.
    EXPECT_EQ(desktop.clipboard().primaryText(), u"make test"_s);
    EXPECT_EQ(desktop.windows().text(terminal), u"make test"_s);
    EXPECT_EQ(desktop.windows().foregroundWindow(), editor);
}

} // namespace

TEST_F(DeliveryWiring, ThePickerHotkeyOpensThePickerAndPastesTheChosenClipIntoTheWindowInFront) {
    // "CTRL+V" in capitals is expected to register Ctrl+V.
    start({{u"PastePicker"_s, u"1"_s}, {u"PPickerHK"_s, u"CTRL+V"_s}});
    addClip(u"older"_s);
    addClip(u"newest"_s);
    desktop.windows().setForeground(editor);
    QStringList listed;
    // setShowModal replaces the modal popup with a callback, so no dialog blocks the test. The
    // callback records each listed name, selects entry 1 and accepts.
    window->delivery().pastePicker().setShowModal([&](PastePickerPopup &picker) {
        for (int row = 0; row < picker.entryCount(); ++row)
            listed << picker.entry(row).name;
        picker.selectEntry(1);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(desktop.hotkeys().press(ModControl, 'V'));
    desktop.deliverPending();
    // Only the first two names are checked, since the welcome clip is listed after them.
    EXPECT_EQ(listed.mid(0, 2), (QStringList{u"newest"_s, u"older"_s}));
    // Entry 1, the second newest clip, is the one pasted.
    EXPECT_EQ(clipboardText(), u"older"_s);
    EXPECT_EQ(desktop.windows().foregroundWindow(), editor);
    // After the paste the editor is in front and the main window is hidden to the tray.
    EXPECT_TRUE(window->isHiddenToTray());
    // The hotkey is back for the next paste.
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModControl, 'V'));
}

TEST_F(DeliveryWiring, ThePickerHotkeyIsFreeForTheOptionsHotkeyFieldWhileOptionsIsOpen) {
    start({{u"PastePicker"_s, u"1"_s}, {u"PPickerHK"_s, u"CTRL+V"_s}});
    ASSERT_TRUE(desktop.hotkeys().isRegistered(ModControl, 'V'));
    bool heldWhileOpen = true;
    QString groupTitle;
    // Runs once openOptions' modal loop has started, with window as the context object. It records
    // whether Ctrl+V is still held, reads the picker group's title and rejects the dialog.
    QTimer::singleShot(0, window.get(), [&] {
        QWidget *options = QApplication::activeModalWidget();
        ASSERT_NE(options, nullptr);
        heldWhileOpen = desktop.hotkeys().isRegistered(ModControl, 'V');
        for (const QGroupBox *group : options->findChildren<QGroupBox *>())
            if (group->title().startsWith(u"Tray Clip Menu"_s))
                groupTitle = group->title();
        static_cast<QDialog *>(options)->reject();
    });
    window->dialogs().openOptions();
    // The hotkey was released while Options was open, so its field can take the combination.
    EXPECT_FALSE(heldWhileOpen);
    // A single ampersand would be taken for an access key and vanish.
    EXPECT_EQ(groupTitle, u"Tray Clip Menu && Paste Picker : "_s);
    // Closing Options registers it again.
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModControl, 'V'));
}

TEST_F(DeliveryWiring, AddressesInTheListOpenByLinkByCommandAndOnSelect) {
    start();
    EditCache cache;
    cache.setPlainText(u"page text"_s);
    // Inserts a clip with an address without refilling the list; the addClip call that follows
    // refills it once for all three.
    const auto addWithUrl = [&](const QString &url) {
        NewClip clip;
        clip.catId = defaultCategory();
        clip.name = url;
        clip.type = u"Text"_s;
        clip.url = url;
        ClipWriter(window->core().store()).insert(clip, cache.payload());
    };
    addWithUrl(u"steam://run/1"_s);
    addWithUrl(u"http://example.com/page"_s);
    // Listed newest first: row 0 is the clip without an address, row 1 the web address, row 2 the
    // other scheme.
    addClip(u"no address"_s);

    QAction *launch = action(u"launchUrlAction"_s);
    ASSERT_NE(launch, nullptr);
    ASSERT_NE(toolbarButton(u"launchUrlButton"_s), nullptr);
    selectRow(0);
    // The command and its toolbar button follow whether the selected clip has an address.
    EXPECT_FALSE(launch->isEnabled());
    selectRow(1);
    EXPECT_TRUE(launch->isEnabled());
    EXPECT_TRUE(toolbarButton(u"launchUrlButton"_s)->isEnabled());
    launch->trigger();
    // Triggering opens the address through the desktop shell, once.
    EXPECT_EQ(desktop.shell().opened(), QStringList{u"http://example.com/page"_s});

    // With "Launch URL on Select" a selection opens its address; a scheme
    // that would start a program is refused and explained, not handed on.
    action(u"launchOnSelectAction"_s)->setChecked(true);
    // Selecting row 2 opens nothing and shows one information that names the address.
    selectRow(2);
    EXPECT_EQ(desktop.shell().opened().size(), 1);
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations.front().contains(u"steam://run/1"_s));
    selectRow(1);
    // Selecting row 1 again opens its address a second time.
    EXPECT_EQ(desktop.shell().opened().size(), 2);
}
