/*
 * Builds the delivery objects (CopyBack, PasteKeys, PickerHotkey, HotKeyTable and HotkeyDispatch)
 * over one SimDesktop and one temporary store, all sharing one CaptureFlags and one RecordingHost.
 * The constructor creates the program's own main window and another program's editor in front. It
 * also installs a clipboard handler that acts as the capture: it records the skip flag at each
 * notification and lowers it. Helpers insert clips and hotkey columns straight into the store.
 * Members are built in declaration order, so each object comes after the ones it is given.
 */
#pragma once

// The delivery objects over the simulated desktop and a temporary database,
// with a main window stand-in that records what delivery asks of it.

#include "capture/CaptureFlags.h"
#include "delivery/CopyBack.h"
#include "delivery/CopyBackHost.h"
#include "delivery/DeliveryHost.h"
#include "delivery/HotKeyTable.h"
#include "delivery/HotkeyDispatch.h"
#include "delivery/PasteKeys.h"
#include "delivery/PickerHotkey.h"
#include "platform/sim/SimDesktop.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vb::test {

// The main window as delivery sees it: the RelayPaste mark, a list of clip
// ids with one selected row, and a log of the calls made.
class RecordingHost final : public CopyBackHost, public DeliveryHost {
public:
    // Holds the fixture's picker so that unregistering and registering actually change the hotkey,
    // not just the log.
    explicit RecordingHost(PickerHotkey &picker)
        : m_picker(picker) {}

    // Reading the mark leaves no log entry, so an empty log means no setter or editor call was
    // made.
    bool isRelayPasteChecked() const override { return relayPaste; }
    void setRelayPasteChecked(bool checked) override {
        relayPaste = checked;
        log.append(checked ? QStringLiteral("relay on") : QStringLiteral("relay off"));
    }
    WindowHandle mainWindow() const override { return window; }
    // Records only the request; no editor changes state.
    void setEditorsReadOnly(bool readOnly) override {
        log.append(readOnly ? QStringLiteral("read-only") : QStringLiteral("writable"));
    }
    void unregisterPickerHotkey() override {
        log.append(QStringLiteral("picker off"));
        m_picker.unregisterHotkey();
    }
    void registerPickerHotkey() override {
        log.append(QStringLiteral("picker on"));
        m_picker.registerHotkey();
    }
    void showError(const QString &text) override { errors.append(text); }

    std::optional<int> selectedRow() const override { return selected; }
    int rowCount() const override { return int(rows.size()); }
    // QList::value gives an empty string for a row out of range.
    QString clipIdAt(int row) const override { return rows.value(row); }
    // Logs the move and makes the destination row the selected one.
    void moveSelection(int from, int to) override {
        log.append(QStringLiteral("move %1 to %2").arg(from).arg(to));
        selected = to;
    }

    bool relayPaste = false;
    WindowHandle window = 0;
    QStringList rows;
    std::optional<int> selected;
    QStringList log;
    QStringList errors;

private:
    // A reference to the picker the fixture owns; the fixture declares the picker before the host,
    // so it is built first.
    PickerHotkey &m_picker;
};

class DeliveryFixture : public ::testing::Test {
protected:
    // The main window carries the program's own process id, which marks it as one of the program's
    // windows. The editor belongs to another program and starts in front.
    DeliveryFixture() {
        // The program's own main window, and another program's editor in front.
        mainWindow = desktop.windows().createWindow(
            {.title = QStringLiteral("Vellumbox"), .processId = desktop.windows().ownProcessId()});
        host.window = mainWindow;
        editor = desktop.windows().createWindow(
            {.title = QStringLiteral("Notes - Editor"), .className = QStringLiteral("Mousepad")});
        desktop.windows().setForeground(editor);
        // The capture's part: the notification of a change consumes the flag.
        desktop.clipboard().addFormatListener();
        // Plays the capture's part. It records the skip flag each notification finds, then lowers
        // it, as the capture would consume it.
        desktop.clipboard().setMessageHandler([this](const ClipboardMessage &) {
            skipFlagAtNotification.append(flags.skipNextCapture);
            flags.skipNextCapture = false;
        });
    }

    // A clip of `type` whose payload is an RTF document of `text`.
    qint64 addTextClip(const QString &text, const QString &type = QStringLiteral("Text")) {
        EditCache cache;
        cache.setPlainText(text);
        return addClip(type, cache.payload(), text.left(20));
    }

    // Inserts the clip in category 1 with size taken from the payload, and returns the id the
    // writer gives it.
    qint64 addClip(const QString &type, const QByteArray &payload,
                   const QString &name = QStringLiteral("clip")) {
        NewClip clip;
        clip.catId = 1;
        clip.name = name;
        clip.type = type;
        clip.size = payload.size();
        return ClipWriter(temp.store).insert(clip, payload);
    }

    // The clip id is formatted into the statement, while the characters and action are bound as
    // parameters.
    void setHotkey(qint64 clipId, const QString &chars, int action) {
        temp.store.execute(
            QStringLiteral("UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE ROWID=%1")
                .arg(clipId),
            {chars, action});
    }

    // Writes the picker settings before registering, so the registration uses Ctrl+V.
    void pickerOnCtrlV() {
        settings.set(QStringLiteral("PastePicker"), QStringLiteral("1"));
        settings.set(QStringLiteral("PPickerHK"), QStringLiteral("CTRL+V"));
        picker.registerHotkey();
    }

    // Another program's window, put in front.
    WindowHandle frontWindow(const QString &title, const QString &className) {
        const WindowHandle window =
            desktop.windows().createWindow({.title = title, .className = className});
        desktop.windows().setForeground(window);
        return window;
    }

    QString textOf(WindowHandle window) { return desktop.windows().text(window); }

    SimDesktop desktop;
    TempStore temp;
    SettingsStore settings{temp.store};
    CaptureFlags flags;
    EditCache editCache;
    ImageCache imageCache;
    // Built before the host, which holds a reference to it.
    PickerHotkey picker{settings, desktop.hotkeys(), desktop.atoms(), desktop.keyboard()};
    RecordingHost host{picker};
    PasteKeys paste{desktop.clipboard(), desktop.windows(), desktop.keyboard()};
    // Built after paste and host, both of which it is given by reference.
    CopyBack copyBack{CopyBackServices{
        .store = temp.store,
        .clipboard = desktop.clipboard(),
        .windows = desktop.windows(),
        .keyboard = desktop.keyboard(),
        .editCache = editCache,
        .imageCache = imageCache,
        .flags = flags,
        .paste = paste,
        .host = host,
    }};
    HotKeyTable table{temp.store, desktop.hotkeys(), desktop.atoms(), desktop.keyboard()};
    HotkeyDispatch dispatch{HotkeyDispatchServices{
        .hotkeys = desktop.hotkeys(),
        .atoms = desktop.atoms(),
        .keyboard = desktop.keyboard(),
        .windows = desktop.windows(),
        .clipboard = desktop.clipboard(),
        .flags = flags,
        .copyBack = copyBack,
        .table = table,
        .picker = picker,
        .paste = paste,
        .host = host,
    }};
    WindowHandle mainWindow = 0;
    WindowHandle editor = 0;
    // The skip flag as each clipboard notification found it.
    QList<bool> skipFlagAtNotification;
};

} // namespace vb::test
