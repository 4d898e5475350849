/*
 * Drives PastePicker end to end against a simulated desktop and a temporary clip database, with
 * FakeHost standing in for the main window. Each test fills the store, sets the fixture's `drive`
 * callback and calls `picker.run()`. The modal hook installed in the fixture constructor counts
 * each showing and checks that the hotkey is released. It then hands the open popup to `drive`,
 * whose return value becomes the dialog result. Afterwards the assertions read the host's call
 * log, the simulated clipboard, keyboard and editor text, or whatever `drive` recorded while the
 * popup was up.
 */
#include "ui/PastePicker.h"

#include "delivery/KeystrokeSender.h"
#include "platform/sim/SimDesktop.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/PastePickerHost.h"
#include "ui/PastePickerPopup.h"
#include "ui/PickerPreview.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Category id given to every clip a test does not put in the Trash.
constexpr qint64 kDefaultCategory = 2;
// FakeHost::trashCategoryId returns this id, so clips inserted with it are the ones the picker
// leaves out while ShowTrash is "0".
constexpr qint64 kTrash = 1;

// The main window as the picker sees it: every call is logged; copy-back
// puts the clip's name on the simulated clipboard and the paste keystroke
// is Ctrl+V on the simulated keyboard.
class FakeHost final : public PastePickerHost {
public:
    // The main window is a simulated window owned by the simulator's own process id. Its handle is
    // what isMainWindowForeground compares with the current foreground window.
    FakeHost(SimDesktop &desktop, ClipStore &store)
        : m_desktop(desktop)
        , m_store(store) {
        mainWindow = desktop.windows().createWindow(
            {.title = u"Vellumbox"_s, .processId = desktop.windows().ownProcessId()});
    }

    // True only while the simulated foreground is this window.
    // MainWindowInFrontGetsAnOrdinaryPaste brings it to the front to reach the path where no popup
    // is shown.
    bool isMainWindowForeground() const override {
        return m_desktop.windows().foregroundWindow() == mainWindow;
    }
    void hideMainWindow() override {
        log.append(u"hide"_s);
        hidden = true;
    }
    // Clears the flag that the modal hook checks, so an open popup with the hotkey still
    // registered fails the test.
    void unregisterPickerHotkey() override {
        log.append(u"unregister"_s);
        hotkeyRegistered = false;
    }
    void registerPickerHotkey() override {
        log.append(u"register"_s);
        hotkeyRegistered = true;
    }
    // Looks the clip up by ROWID and writes its Name column as clipboard text. An unknown id is
    // still logged but leaves the clipboard as it was. The third-entry test relies on this name,
    // "Clip 10", reaching the editor.
    void copyClipToClipboard(qint64 clipId) override {
        log.append(u"copy %1"_s.arg(clipId));
        Cursor row = m_store.query(u"SELECT Name FROM CLIPDATA WHERE ROWID=?"_s, {clipId});
        if (row.step())
            m_desktop.clipboard().write({.text = row.text(0)});
    }
    // When true, the third-entry test expects no paste entry in the log and an editor left empty.
    bool isRelayPasteChecked() const override { return relayPaste; }
    // The target appears only in the log. The keystrokes go through KeystrokeSender to the
    // simulated keyboard, producing the events that MainWindowInFrontGetsAnOrdinaryPaste compares.
    void sendPaste(WindowHandle target) override {
        log.append(u"paste %1"_s.arg(target));
        KeystrokeSender(m_desktop.keyboard()).sendKeyCodes(u"\u00FCv\u00FD"_s);
    }
    std::optional<qint64> trashCategoryId() const override { return kTrash; }

    WindowHandle mainWindow = 0;
    // Every host call appends one entry in call order, and tests compare the whole list, so an
    // extra or reordered call fails.
    QStringList log;
    bool hidden = false;
    // Starts true because each run is expected to unregister first and register again last.
    bool hotkeyRegistered = true;
    bool relayPaste = false;

private:
    SimDesktop &m_desktop;
    ClipStore &m_store;
};

// A database, the simulated desktop with an editor in front whose caret is
// known, the fake main window and the picker over them.
class PastePickerFixture : public ::testing::Test {
protected:
    // Baseline for every test: a list of ten clips, Trash hidden, and an editor in front with its
    // caret at (300, 200). The pointer at (700, 500) is where the popup goes when the caret is
    // unknown.
    PastePickerFixture() {
        settings.set(u"NumClips"_s, u"10"_s);
        settings.set(u"ShowTrash"_s, u"0"_s);
        editor = desktop.windows().createWindow(
            {.title = u"Notes - Editor"_s, .caret = QPoint(300, 200)});
        desktop.windows().setForeground(editor);
        desktop.windows().setPointerPosition(QPoint(700, 500));
        // Replaces the popup's blocking modal loop. The picker calls this with the popup already
        // visible, and the int returned stands as the dialog result; with no `drive` set the popup
        // is rejected at once.
        picker.setShowModal([this](PastePickerPopup &window) {
            ++shown;
            EXPECT_FALSE(host.hotkeyRegistered) << "the picker hotkey stays released while open";
            EXPECT_TRUE(window.isVisible());
            return drive ? drive(window) : int(QDialog::Rejected);
        });
    }

    // Clips "Clip 1".."Clip n" in ROWID order; `inTrash` picks the Trash ones.
    void addClips(int count, const std::function<bool(int)> &inTrash = {}) {
        // Numbering follows insertion, so a higher number is a newer clip. `ids` keeps growing
        // across calls even when a test deletes CLIPDATA between them.
        for (int i = 1; i <= count; ++i) {
            // Without a predicate every clip goes to the default category.
            const qint64 category = inTrash && inTrash(i) ? kTrash : kDefaultCategory;
            ids.append(test::insertClip(temp.store, category, u"Clip %1"_s.arg(i)));
        }
    }

    // Inserts one clip of the given type with its payload and returns the new clip id. Size is
    // written as 0 and date, window and url are left empty.
    qint64 addClip(const QString &name, const QString &type, const QByteArray &payload) {
        return ClipWriter(temp.store)
            .insert({.catId = kDefaultCategory,
                     .name = name,
                     .size = 0,
                     .date = {},
                     .window = {},
                     .type = type,
                     .url = {}},
                    payload);
    }

    // Entry names in display order, row 0 first, for comparing whole lists.
    static QStringList names(const PastePickerPopup &window) {
        QStringList result;
        for (int row = 0; row < window.entryCount(); ++row)
            result.append(window.entry(row).name);
        return result;
    }

    // Keys go to the popup's list box, the widget that handles navigation, Enter, Escape and typed
    // filter text in these tests.
    static void press(PastePickerPopup &window, Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window.listBox(), key);
    }

    test::TempStore temp;
    // Declared after `temp`, since it reads and writes through that store.
    SettingsStore settings{temp.store};
    SimDesktop desktop;
    FakeHost host{desktop, temp.store};
    // Declared after `host` and `settings`, which it holds by reference, so member order
    // constructs them first.
    PastePicker picker{host, temp.store, settings, desktop.windows()};
    WindowHandle editor = 0;
    QList<qint64> ids;
    // What the "user" does while the picker is open; returns the result.
    std::function<int(PastePickerPopup &)> drive;
    // Counts showings of the popup across a whole test, including every loop case.
    int shown = 0;
};

TEST_F(PastePickerFixture, ListsTheNewestClipsNewestFirst) {
    struct Case {
        const char *name;
        QString showTrash;
        std::function<bool(int)> inTrash;
        QStringList expected;
    };
    const auto range = [](std::initializer_list<int> numbers) {
        QStringList names;
        for (const int n : numbers)
            names.append(u"Clip %1"_s.arg(n));
        return names;
    };
    // With 25 clips and NumClips 10, the newest ten are 25 down to 16. With even-numbered clips in
    // the Trash, the ten newest of the rest are the odd numbers 25 down to 7. With ShowTrash "1"
    // the Trash clips count again.
    const Case cases[] = {
        {"ten of twenty-five", u"0"_s, {}, range({25, 24, 23, 22, 21, 20, 19, 18, 17, 16})},
        {"Trash clips left out, still ten", u"0"_s, [](int i) { return i % 2 == 0; },
         range({25, 23, 21, 19, 17, 15, 13, 11, 9, 7})},
        {"Trash clips listed with ShowTrash 1", u"1"_s, [](int i) { return i % 2 == 0; },
         range({25, 24, 23, 22, 21, 20, 19, 18, 17, 16})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so clips from the previous case do not show up.
        temp.store.execute(u"DELETE FROM CLIPDATA"_s);
        addClips(25, c.inTrash);
        settings.set(u"ShowTrash"_s, c.showTrash);
        QStringList listed;
        drive = [&](PastePickerPopup &window) {
            listed = names(window);
            EXPECT_EQ(window.windowTitle(), u"PastePicker"_s);
            EXPECT_EQ(window.size(), PastePickerPopup::ClientSize);
            // The first row is selected as soon as the popup opens.
            EXPECT_EQ(window.selectedEntry(), window.entry(0));
            return int(QDialog::Rejected);
        };
        picker.run();
        EXPECT_EQ(listed, c.expected);
    }
}

// In each case the popup is never shown and the only calls are releasing and re-registering the
// hotkey: no hide, copy or paste.
TEST_F(PastePickerFixture, NothingToListShowsNothingAndLeavesTheMainWindow) {
    struct Case {
        const char *name;
        int clips;
        bool inTrash;
        QString numClips;
    };
    const Case cases[] = {
        {"empty database", 0, false, u"10"_s},
        {"only Trash clips, ShowTrash off", 3, true, u"10"_s},
        {"NumClips not a number", 3, false, u"ten"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        temp.store.execute(u"DELETE FROM CLIPDATA"_s);
        // The predicate ignores the index, so either all of the case's clips are in the Trash or
        // none are.
        addClips(c.clips, [&c](int) { return c.inTrash; });
        // A NumClips value that does not parse as a number is expected to list nothing, the same
        // as an empty database.
        settings.set(u"NumClips"_s, c.numClips);
        host.log.clear();
        picker.run();
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(host.log, (QStringList{u"unregister"_s, u"register"_s}));
        EXPECT_FALSE(host.hidden);
    }
}

TEST_F(PastePickerFixture, MainWindowInFrontGetsAnOrdinaryPaste) {
    addClips(3);
    desktop.windows().setForeground(host.mainWindow);
    // Clears earlier key events so that only the paste's events are compared below.
    desktop.keyboard().clearLog();
    picker.run();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(host.log,
              (QStringList{u"unregister"_s, u"paste %1"_s.arg(host.mainWindow), u"register"_s}));
    SimKeyboard &keys = desktop.keyboard();
    // The expected events carry the simulated scan codes for Control and V, looked up from the
    // same keyboard.
    const unsigned ctrl = keys.mapVirtualKey(vk::Control), v = keys.mapVirtualKey('V');
    EXPECT_EQ(keys.keyEvents(),
              (QList<SimKeyEvent>{SimKeyEvent::down(vk::Control, ctrl), SimKeyEvent::down('V', v),
                                  SimKeyEvent::up('V', v), SimKeyEvent::up(vk::Control, ctrl)}));
    EXPECT_FALSE(host.hidden);
}

// With 12 clips listed newest first, row 0 is "Clip 12". Two Down presses select row 2, "Clip 10",
// which is `ids[9]`.
TEST_F(PastePickerFixture, ThirdEntryIsCopiedAndPastedWhereTheUserWasUnlessRelayPasteDidIt) {
    addClips(12);
    for (const bool relay : {false, true}) {
        SCOPED_TRACE(relay ? "RelayPaste on" : "RelayPaste off");
        host.relayPaste = relay;
        host.log.clear();
        // The editor is emptied and brought to the front again for each loop, so the second case
        // starts like the first.
        desktop.windows().setText(editor, {});
        desktop.windows().setForeground(editor);
        drive = [](PastePickerPopup &window) {
            press(window, Qt::Key_Down, 2);
            press(window, Qt::Key_Return);
            EXPECT_FALSE(window.isVisible());
            return window.result();
        };
        picker.run();
        // `ids` holds Clip 1 to Clip 12 in order, so index 12 - 3 = 9 is "Clip 10", the third row
        // from the top.
        const qint64 third = ids.at(12 - 3);
        QStringList expected{u"unregister"_s, u"hide"_s, u"copy %1"_s.arg(third)};
        if (!relay)
            expected.append(u"paste %1"_s.arg(editor));
        expected.append(u"register"_s);
        EXPECT_EQ(host.log, expected);
        // Without relay, the Ctrl+V from sendPaste puts the clipboard text FakeHost wrote into the
        // editor. With relay on, the picker sends no paste and the editor stays empty.
        EXPECT_EQ(desktop.windows().text(editor), relay ? QString() : u"Clip 10"_s);
    }
}

TEST_F(PastePickerFixture, EscapeOrLeavingTheProgramCancelsWithoutCopyOrKeys) {
    addClips(5);
    using Close = std::function<void(PastePickerPopup &)>;
    const std::pair<const char *, Close> closers[] = {
        {"Esc", [](PastePickerPopup &window) { press(window, Qt::Key_Escape); }},
        {"application deactivated",
         [](PastePickerPopup &window) {
             // Waits until the popup is the active window, then emits the application-state signal
             // directly, as if the user had switched to another program.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
             QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Qt::DirectConnection,
                                       Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
         }},
    };
    for (const auto &[name, close] : closers) {
        SCOPED_TRACE(name);
        host.log.clear();
        desktop.keyboard().clearLog();
        // Any clipboard write would advance this number, so an unchanged value proves that nothing
        // was copied.
        const quint32 sequence = desktop.clipboard().sequenceNumber();
        drive = [&close](PastePickerPopup &window) {
            press(window, Qt::Key_Down);
            close(window);
            EXPECT_FALSE(window.isVisible());
            return window.result();
        };
        picker.run();
        // The popup was shown, so the main window was hidden, but cancelling adds no copy or paste
        // between hide and register.
        EXPECT_EQ(host.log, (QStringList{u"unregister"_s, u"hide"_s, u"register"_s}));
        EXPECT_EQ(desktop.clipboard().sequenceNumber(), sequence);
        EXPECT_TRUE(desktop.keyboard().keyEvents().isEmpty());
    }
}

// With 4 clips, list row 1 is "Clip 3", which is `ids[2]`: both ways must copy the row under the
// pointer, not the one first selected.
TEST_F(PastePickerFixture, DoubleClickAndThePopUpMenuChooseTheEntryUnderThePointer) {
    addClips(4);
    using Choose = std::function<void(PastePickerPopup &)>;
    const std::pair<const char *, Choose> ways[] = {
        {"double-click",
         [](PastePickerPopup &window) {
             QListWidget *list = window.listBox();
             const QPoint at = list->visualItemRect(list->item(1)).center();
             // A single click comes before the double-click, as it would with a real mouse.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         }},
        {"right button released, then Paste Item",
         [](PastePickerPopup &window) {
             QListWidget *list = window.listBox();
             // Releasing the right button selects the row under the pointer and opens the context
             // menu, whose default action is Paste Item.
             QTest::mouseRelease(list->viewport(), Qt::RightButton, {},
                                 list->visualItemRect(list->item(1)).center());
             EXPECT_EQ(window.selectedEntry(), window.entry(1));
             ASSERT_TRUE(window.popupMenu()->isVisible());
             EXPECT_EQ(window.popupMenu()->defaultAction(), window.pasteItemAction());
             EXPECT_EQ(window.pasteItemAction()->text(), u"Paste &Item"_s);
             EXPECT_EQ(window.itemPreviewAction()->text(), u"Item &Preview"_s);
             window.pasteItemAction()->trigger();
         }},
    };
    for (const auto &[name, choose] : ways) {
        SCOPED_TRACE(name);
        host.log.clear();
        drive = [&choose](PastePickerPopup &window) {
            choose(window);
            EXPECT_FALSE(window.isVisible());
            return window.result();
        };
        picker.run();
        EXPECT_TRUE(host.log.contains(u"copy %1"_s.arg(ids.at(2))));
    }
}

TEST_F(PastePickerFixture, OpensAtTheCaretOrThePointerAboveTheTaskbar) {
    addClips(2);
    // The default simulated screen: 1920 x 1080 with a 40-pixel taskbar at the bottom.
    struct Case {
        const char *name;
        std::optional<QPoint> caret;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"at the caret", QPoint(300, 200), QPoint(300, 200)},
        {"caret in the bottom-right corner", QPoint(1900, 1030), QPoint(1920 - 187, 1040 - 76)},
        {"no caret: at the pointer", std::nullopt, QPoint(700, 500)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windows().setCaret(editor, c.caret);
        QRect placed;
        drive = [&placed](PastePickerPopup &window) {
            placed = window.frameGeometry();
            return int(QDialog::Rejected);
        };
        picker.run();
        EXPECT_EQ(placed.topLeft(), c.topLeft);
        // The work area stops at y = 1040, above the 40-pixel taskbar, and the whole frame must
        // stay inside it.
        EXPECT_TRUE(QRect(0, 0, 1920, 1040).contains(placed));
    }
}

// Clips are inserted as files, image, then text, so the list shows text first, then the image,
// then the files. Each Down press moves the preview to the next kind.
TEST_F(PastePickerFixture, PreviewFollowsTheSelectionAndClosesWithThePicker) {
    EditCache text;
    text.setPlainText(u"Dear reader,\nthe preview shows this."_s);
    const qint64 files = addClip(u"3 files"_s, u"Drop Files"_s,
                                 u"/home/u/a.txt\n/home/u/b.txt\n/home/u/c.txt"_s.toUtf8());
    ImageCache picture;
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    picture.setBitmap(image);
    addClip(u"Image 800 x 600"_s, u"Bitmap"_s, picture.bitmapPayload());
    addClip(u"Dear reader"_s, u"Text"_s, text.payload());

    drive = [&](PastePickerPopup &window) {
        // No preview exists until Item Preview is triggered.
        EXPECT_EQ(window.preview(), nullptr);
        window.itemPreviewAction()->trigger();
        const PickerPreview *preview = window.preview();
        // Returns early rather than dereferencing a missing preview in the checks below.
        if (!preview)
            return int(QDialog::Rejected);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(window.isVisible()) << "previewing does not choose";
        EXPECT_EQ(preview->content(), PickerPreview::Content::Text);
        EXPECT_EQ(preview->shownText(), u"Dear reader,\nthe preview shows this."_s);
        // The preview is placed beside the picker, never over it.
        EXPECT_FALSE(preview->frameGeometry().intersects(window.frameGeometry()));

        press(window, Qt::Key_Down);
        EXPECT_EQ(preview->content(), PickerPreview::Content::Picture);
        // The shown size keeps the 4:3 shape of the 800 x 600 image, to within rounding.
        EXPECT_EQ(preview->shownPictureSize(), QSize(309, 232));

        press(window, Qt::Key_Down);
        EXPECT_EQ(preview->shownClipId(), files);
        EXPECT_EQ(preview->content(), PickerPreview::Content::Files);
        EXPECT_EQ(preview->shownText(), u"/home/u/a.txt\n/home/u/b.txt\n/home/u/c.txt"_s);

        // Escape cancels the picker and closes the preview with it.
        press(window, Qt::Key_Escape);
        EXPECT_FALSE(preview->isVisible());
        return window.result();
    };
    picker.run();
    EXPECT_EQ(shown, 1);
}

// Files are inserted before the text, so the long text is row 0 and is previewed first.
TEST_F(PastePickerFixture, PreviewCutsLongTextsAndLongFileLists) {
    QStringList paths;
    for (int i = 0; i < PickerPreview::kMaxFiles + 7; ++i)
        paths.append(u"/data/file%1"_s.arg(i));
    addClip(u"many files"_s, u"Drop Files"_s, paths.join(u'\n').toUtf8());
    EditCache text;
    text.setPlainText(QString(PickerPreview::kMaxCharacters * 3, u'x'));
    addClip(u"long"_s, u"Text"_s, text.payload());

    drive = [](PastePickerPopup &window) {
        window.itemPreviewAction()->trigger();
        const QString shownText = window.preview()->shownText();
        // Text three times the limit is cut to kMaxCharacters characters plus one ellipsis
        // character.
        EXPECT_EQ(shownText.size(), PickerPreview::kMaxCharacters + 1);
        EXPECT_TRUE(shownText.endsWith(u'\u2026'));
        press(window, Qt::Key_Down);
        const QStringList lines = window.preview()->shownText().split(u'\n');
        // Seven paths beyond the limit become kMaxFiles lines plus one summary line counting the
        // seven left out.
        EXPECT_EQ(lines.size(), PickerPreview::kMaxFiles + 1);
        EXPECT_EQ(lines.last(), u"\u2026 (7 more)"_s);
        return int(QDialog::Rejected);
    };
    picker.run();
}

// A run started while the popup is open returns without touching the host, so the log is unchanged
// and the popup is shown only once.
TEST_F(PastePickerFixture, APressWhileThePickerIsOpenOpensNoSecondOne) {
    addClips(2);
    drive = [this](PastePickerPopup &) {
        EXPECT_TRUE(picker.isRunning());
        const QStringList before = host.log;
        picker.run();
        EXPECT_EQ(host.log, before);
        return int(QDialog::Rejected);
    };
    picker.run();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(picker.isRunning());
}

} // namespace

// With NumClips 2 the unfiltered list is "pear", "plum". Typing "APPLE" matches case-insensitively
// over all non-Trash clips and keeps the newest two. That excludes "apple in the trash" even
// though it is newer than "apple pie".
TEST_F(PastePickerFixture, TypingNarrowsTheListToTheNewestMatchesAndBackspaceWidensIt) {
    settings.set(u"NumClips"_s, u"2"_s);
    // Stores the body as both name and UTF-8 payload, with the size set to the payload's byte
    // count.
    const auto text = [this](const QString &body, qint64 category = kDefaultCategory) {
        const QByteArray payload = body.toUtf8();
        return ClipWriter(temp.store)
            .insert({.catId = category,
                     .name = body,
                     .size = payload.size(),
                     .date = {},
                     .window = {},
                     .type = u"Text"_s,
                     .url = {}},
                    payload);
    };
    text(u"old apple"_s);
    const qint64 wanted = text(u"apple pie"_s);
    text(u"plum"_s);
    text(u"apple in the trash"_s, kTrash);
    text(u"pear"_s);
    drive = [this, wanted](PastePickerPopup &window) {
        EXPECT_EQ(names(window), (QStringList{u"pear"_s, u"plum"_s}));
        QTest::keyClicks(window.listBox(), u"APPLE"_s);
        EXPECT_EQ(window.filterText(), u"APPLE"_s);
        EXPECT_TRUE(window.filterLine()->isVisible());
        // Searched over every clip but the Trash's, the newest NumClips.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return names(window) == QStringList{u"apple pie"_s, u"old apple"_s};
            },
            10000))
            << names(window).join(u", "_s).toStdString();
        EXPECT_EQ(window.selectedEntry()->clipId, wanted);
        // Five backspaces delete the five typed letters; the filter line hides and the unfiltered
        // list returns.
        for (int i = 0; i < 5; ++i)
            press(window, Qt::Key_Backspace);
        EXPECT_FALSE(window.filterLine()->isVisible());
        EXPECT_EQ(names(window), (QStringList{u"pear"_s, u"plum"_s}));
        // Enter straight after typing waits for the match and takes it.
        QTest::keyClicks(window.listBox(), u"pie"_s);
        press(window, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
        EXPECT_EQ(names(window), QStringList{u"apple pie"_s});
        return window.result();
    };
    picker.run();
    EXPECT_TRUE(host.log.contains(u"copy %1"_s.arg(wanted)));
}
