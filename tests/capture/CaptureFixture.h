#pragma once

#include "capture/CaptureEngine.h"
#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RuleEngine.h"
#include "capture/RuleOrder.h"
#include "platform/sim/SimDesktop.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "store/RuleRecord.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace vb::test {

// The main window as the capture sees it: switches the tests set, and a
// record of every call.
struct RecordingHost final : CaptureHost {
    bool captureOn = true;
    bool appendMode = false;
    bool relayPasteOn = false;
    bool webShowing = false;
    QString webAddress;
    std::optional<QString> comments;
    // Runs inside clipStored (to provoke a failure after storing).
    std::function<void()> onStored;
    // Runs inside the comments prompt, as the dialog's own event loop would.
    std::function<void()> onPrompt;

    QList<StoredClip> stored;
    QStringList errors;
    // Runs of copies the database refused, and their ends.
    QStringList storeFailures;
    int storeRecoveries = 0;
    QStringList pastes;
    QStringList statusTexts;
    int commentPrompts = 0;
    int finished = 0;

    bool isCaptureOn() const override { return captureOn; }
    bool isAppendMode() const override { return appendMode; }
    bool isRelayPasteOn() const override { return relayPasteOn; }
    bool isWebShowing() const override { return webShowing; }
    QString webPageAddress() const override { return webAddress; }
    void clipStored(const StoredClip &clip) override {
        stored.append(clip);
        if (onStored)
            onStored();
    }
    std::optional<QString> askForComments() override {
        ++commentPrompts;
        if (onPrompt)
            onPrompt();
        return comments;
    }
    void showError(const QString &message) override { errors.append(message); }
    void captureStoreFailing(const QString &message) override { storeFailures.append(message); }
    void captureStoreRecovered() override { ++storeRecoveries; }
    void pasteIntoWindow(const QString &title) override { pastes.append(title); }
    void captureFinished() override { ++finished; }
    void showRelayPasteStatus(const QString &text) override { statusTexts.append(text); }
};

// One row of CLIPDATA with its payload.
struct StoredRow {
    qint64 id = 0;
    qint64 catId = 0;
    QString name, size, date, window, type, url, notes;
    bool notesNull = true;
    QByteArray payload;
};

// A capture over the simulated desktop and a temporary store: categories 1
// (the default) and 2 exist; the user works in a text editor window.
class CaptureFixture : public ::testing::Test {
protected:
    CaptureFixture() {
        temp.store.execute(
            QStringLiteral("INSERT INTO CATEGORIES (ParentID, CatName) VALUES (0, 'Default');"
                           "INSERT INTO CATEGORIES (ParentID, CatName) VALUES (0, 'Work');"));
        editor = desktop.windows().createWindow(
            {QStringLiteral("notes.txt - Editor"), QStringLiteral("Editor")});
        desktop.windows().setForeground(editor);
        // As on X11: the program's own write is heard inside the write.
        desktop.clipboard().setOwnWritesNotifiedAtOnce(true);
        engine.setForwarder([this] { monitor.forwardChange(); });
        monitor.start();
    }

    // A copy made in another program, delivered as the message loop would.
    void copy(const SimClipboardContent &content) {
        desktop.clipboard().setFromOtherProgram(content, editor);
        deliverAll();
    }
    // Delivers what the desktop has posted, then runs the event loop until
    // the capture has handled every change it took (it handles a batch at a
    // time and leaves the rest to the event loop).
    void deliverAll() {
        desktop.deliverPending();
        QDeadlineTimer deadline(10000);
        while (engine.waitingCount() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents();
        EXPECT_EQ(engine.waitingCount(), 0) << "the capture stopped with changes waiting";
    }
    void copyText(const QString &text) { copy(textContent(text)); }
    static SimClipboardContent textContent(const QString &text) {
        SimClipboardContent content;
        content.text = text;
        return content;
    }
    QStringList storedNames() {
        QStringList names;
        for (const StoredRow &row : rows())
            names.append(row.name);
        return names;
    }

    void addRule(RuleRecord rule) {
        if (rule.logic.isEmpty())
            rule.logic = QStringLiteral("0");
        rule.save(temp.store);
        QStringList order = RuleOrder::read(settingsStore);
        order.append(rule.name);
        RuleOrder::write(settingsStore, order);
    }

    QList<StoredRow> rows() {
        QList<StoredRow> result;
        Cursor cursor = temp.store.query(
            QStringLiteral("SELECT ROWID, CatID, Name, Size, Date, Window, Type, URL, Notes "
                           "FROM CLIPDATA ORDER BY ROWID"));
        while (cursor.step()) {
            StoredRow row;
            row.id = cursor.int64(0);
            row.catId = cursor.int64(1);
            row.name = cursor.text(2);
            row.size = cursor.text(3);
            row.date = cursor.text(4);
            row.window = cursor.text(5);
            row.type = cursor.text(6);
            row.url = cursor.text(7);
            row.notes = cursor.text(8);
            row.notesNull = cursor.isNull(8);
            row.payload = temp.store.readPayload(row.id);
            result.append(row);
        }
        return result;
    }
    qint64 count(const QString &table) {
        Cursor cursor = temp.store.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return cursor.step() ? cursor.int64(0) : -1;
    }
    // The plain text of a stored text-like payload.
    static QString payloadText(const QByteArray &payload) {
        EditCache cache;
        cache.loadPayload(payload);
        return cache.plainText();
    }

    SimDesktop desktop;
    TempStore temp;
    SettingsStore settingsStore{temp.store};
    RuleEngine rules{temp.store, settingsStore, [] { return qint64(1); }};
    EditCache editCache;
    ImageCache imageCache;
    HeldSettings settings;
    CaptureFlags flags;
    RecordingHost host;
    CaptureEngine engine{CaptureServices{desktop.clipboard(), desktop.windows(), desktop.sound(),
                                         temp.store, rules, editCache, imageCache, settings, flags,
                                         host}};
    ClipboardMonitor monitor{desktop.clipboard(), flags, [this] { engine.onClipboardChange(); }};
    WindowHandle editor = 0;
};

} // namespace vb::test
