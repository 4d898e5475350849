/*
 * Tests that copying a stored clip back to the clipboard writes the formats its type calls for,
 * reports Written, NothingWritten or Failed, and leaves the capture's skip flag down afterwards.
 * Each test starts from a clipboard holding another program's text. It calls copyClipToClipboard
 * and then checks the simulated clipboard, the flag values the notifications found, the host's
 * errors and the last clip text. RelayPasteTest adds a picker hotkey on Ctrl+V and a paste target,
 * so the paste into another program can be checked through the windows, the key log and the host's
 * call log.
 */
#include "DeliveryFixture.h"

#include "store/RtfReader.h"
#include "support/TestPaths.h"

#include <QTextDocument>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Outcome = CopyBack::Outcome;

class CopyBackTest : public DeliveryFixture {
protected:
    // What another program left on the clipboard before the copy-back.
    void SetUp() override {
        // Delivering the pending change runs the fixture's notification handler, which appends to
        // skipFlagAtNotification. Clearing the list afterwards leaves only the notifications
        // caused by the copy-back under test.
        SimClipboardContent before;
        before.text = u"left by another program"_s;
        desktop.clipboard().setFromOtherProgram(before, editor);
        desktop.deliverPending();
        skipFlagAtNotification.clear();
        // A known earlier value, so a test can tell whether the copy-back replaced the last clip
        // text.
        flags.lastClipText = u"previous"_s;
    }

    // True only when no clipboard write has been counted and the other program's text is still
    // there.
    bool clipboardUntouched() {
        return desktop.clipboard().writeCount() == 0 &&
               desktop.clipboard().content().text == u"left by another program"_s;
    }

    // Parses the rich text back into a document and compares only its plain text, so details of
    // the RTF encoding do not affect the result.
    static QString plainTextOfRtf(const QByteArray &rtf) {
        QTextDocument document;
        RtfReader().read(rtf, document);
        return document.toPlainText();
    }
};

// The type is matched after surrounding spaces are trimmed, but case matters: " Text " is
// restored, while "text" and "Rtf" are not.
TEST_F(CopyBackTest, TextLikeTypesComeBackAsPlainAndRichTextOnlyWhenSpelledExactly) {
    struct Case {
        QString type;
        bool restored;
    };
    const Case cases[] = {
        {u"Text"_s, true},  {u" Text "_s, true}, {u"RTF"_s, true},
        {u"text"_s, false}, {u"Rtf"_s, false},   {u"Picture"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        // Runs setup again for each case to put back the other program's text and clear the
        // notification list.
        SetUp();
        // Earlier cases in the loop have already written to the clipboard, so the unrestored
        // branch compares against this count rather than zero.
        const int writes = desktop.clipboard().writeCount();
        // The payload is an RTF document of the text, so the restored clipboard carries both plain
        // and rich text.
        const qint64 id = addTextClip(u"line one\nline two"_s, c.type);
        const Outcome outcome = copyBack.copyClipToClipboard(QString::number(id));
        const SimClipboardContent &now = desktop.clipboard().content();
        if (c.restored) {
            EXPECT_EQ(outcome, Outcome::Written);
            EXPECT_EQ(now.text, u"line one\nline two"_s);
            ASSERT_TRUE(now.richText.has_value());
            EXPECT_EQ(plainTextOfRtf(*now.richText), u"line one\nline two"_s);
            EXPECT_FALSE(now.files.has_value()) << "a text clip offers no file list";
            // The one notification met the raised flag, which it consumed.
            EXPECT_EQ(skipFlagAtNotification, QList<bool>{true});
        } else {
            // An unrestored type writes nothing and raises no notification, yet the text is still
            // read into lastClipText below.
            EXPECT_EQ(outcome, Outcome::NothingWritten);
            EXPECT_EQ(desktop.clipboard().writeCount(), writes);
            EXPECT_EQ(now.text, u"left by another program"_s);
            EXPECT_TRUE(skipFlagAtNotification.isEmpty());
        }
        // Either way the text was read, and the flag is down again.
        EXPECT_EQ(flags.lastClipText, u"line one\nline two"_s);
        EXPECT_FALSE(flags.skipNextCapture);
    }
}

// The payload holds one path per line; each line becomes one file-list entry in the same order,
// including a path with a space and one with a non-ASCII letter.
TEST_F(CopyBackTest, DropFilesComeBackAsTheFileListInOrder) {
    EditCache cache;
    cache.setPlainText(u"/home/user/a.txt\n/home/user/b dir/c.odt\n/tmp/ü.png"_s);
    const qint64 id = addClip(u"Drop Files"_s, cache.payload());
    EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);
    EXPECT_EQ(desktop.clipboard().content().files,
              (QStringList{u"/home/user/a.txt"_s, u"/home/user/b dir/c.odt"_s, u"/tmp/ü.png"_s}));
    // A file-list clip puts no plain text on the clipboard.
    EXPECT_FALSE(desktop.clipboard().content().text.has_value());
    EXPECT_EQ(skipFlagAtNotification, QList<bool>{true});
}

// Three inputs that write nothing: a Drop Files clip with an empty payload, an id with no stored
// clip, and a string that is not a plain number. None of them reports an error.
TEST_F(CopyBackTest, NothingWrittenLowersTheSkipFlagSoTheNextCopyIsCaptured) {
    const qint64 emptyFiles = addClip(u"Drop Files"_s, QByteArray());
    for (const QString &clipId : {QString::number(emptyFiles), u"424242"_s, u"1 OR 1=1"_s}) {
        SCOPED_TRACE(clipId.toStdString());
        EXPECT_EQ(copyBack.copyClipToClipboard(clipId), Outcome::NothingWritten);
        EXPECT_TRUE(clipboardUntouched());
        EXPECT_FALSE(flags.skipNextCapture);
    }
    EXPECT_TRUE(host.errors.isEmpty());

    // The user's next copy reaches the capture with the flag down.
    SimClipboardContent next;
    next.text = u"the user's next copy"_s;
    desktop.clipboard().setFromOtherProgram(next, editor);
    desktop.deliverPending();
    // The other program's copy finds the flag down (false), so capture would take it.
    EXPECT_EQ(skipFlagAtNotification, QList<bool>{false});
}

// A bitmap clip comes back as a 7 by 5 image whose pixel at (3, 2), inside those bounds, is still
// red. Picture clips leave lastClipText at "previous".
TEST_F(CopyBackTest, PicturesComeBackWithoutTouchingTheLastClipText) {
    QImage red(7, 5, QImage::Format_RGB32);
    red.fill(Qt::red);
    ImageCache bitmap;
    bitmap.setBitmap(red);
    const qint64 bitmapId = addClip(u"Bitmap"_s, bitmap.bitmapPayload());
    EXPECT_EQ(copyBack.copyClipToClipboard(bitmapId), Outcome::Written);
    ASSERT_TRUE(desktop.clipboard().content().bitmap.has_value());
    EXPECT_EQ(desktop.clipboard().content().bitmap->size(), QSize(7, 5));
    EXPECT_EQ(desktop.clipboard().content().bitmap->pixelColor(3, 2), QColor(Qt::red));
    EXPECT_FALSE(desktop.clipboard().content().text.has_value());
    EXPECT_EQ(flags.lastClipText, u"previous"_s);

    // A metafile goes back as its own bytes, with a drawing for programs
    // that read pictures only.
    const QByteArray emf = readFixture(u"images/lo-draw-shape.emf"_s);
    ASSERT_FALSE(emf.isEmpty());
    const qint64 metafileId = addClip(u"Metafile"_s, emf);
    EXPECT_EQ(copyBack.copyClipToClipboard(metafileId), Outcome::Written);
    EXPECT_EQ(desktop.clipboard().content().metafile, emf);
    ASSERT_TRUE(desktop.clipboard().content().bitmap.has_value());
    EXPECT_FALSE(desktop.clipboard().content().bitmap->isNull());
    EXPECT_EQ(flags.lastClipText, u"previous"_s);
    // One notification for the bitmap and one for the metafile, each finding the flag raised.
    EXPECT_EQ(skipFlagAtNotification, (QList<bool>{true, true}));
}

// Payloads that cannot be decoded, and a clipboard that refuses to open, each give Failed and one
// shown error. The clipboard and the skip flag stay as they were.
TEST_F(CopyBackTest, UnreadablePayloadsAndARefusedClipboardAreShownAndChangeNothing) {
    const qint64 badBitmap = addClip(u"Bitmap"_s, "not a bitmap file");
    const qint64 badMetafile = addClip(u"Metafile"_s, "not a metafile");
    EXPECT_EQ(copyBack.copyClipToClipboard(badBitmap), Outcome::Failed);
    EXPECT_EQ(copyBack.copyClipToClipboard(badMetafile), Outcome::Failed);
    EXPECT_EQ(host.errors.size(), 2);
    EXPECT_TRUE(clipboardUntouched());
    EXPECT_FALSE(flags.skipNextCapture);

    host.errors.clear();
    desktop.clipboard().setWriteRefused(true);
    const qint64 text = addTextClip(u"held elsewhere"_s);
    EXPECT_EQ(copyBack.copyClipToClipboard(text), Outcome::Failed);
    // Exactly one error, equal to the text CopyBack provides, which starts with the fixed prefix
    // checked on the next line.
    EXPECT_EQ(host.errors, QStringList{CopyBack::cannotOpenClipboardText()});
    EXPECT_TRUE(host.errors.value(0).startsWith(u"Cannot open clipboard: "_s));
    EXPECT_FALSE(flags.skipNextCapture);
    // A refused write raises no notification at all.
    EXPECT_TRUE(skipFlagAtNotification.isEmpty());
}

// Adds relay-paste settings on top of the copy-back setup, so the clip is written and then pasted
// into the editor.
class RelayPasteTest : public CopyBackTest {
protected:
    void SetUp() override {
        CopyBackTest::SetUp();
        // The picker hotkey is Ctrl+V: a paste that is not bracketed is
        // caught by it instead of reaching the target.
        pickerOnCtrlV();
        // The RelayPaste mark and a target window are both needed; the next test clears each in
        // turn.
        host.relayPaste = true;
        flags.relayPasteTarget = editor;
        // The user works in the main window when copying.
        desktop.windows().setForeground(mainWindow);
        // Clears earlier keyboard activity so the tests see only the keys the paste sends.
        desktop.keyboard().clearLog();
    }
};

// The host log shows the picker hotkey released before the editors are locked, and both undone in
// reverse order. The picker is registered again at the end.
TEST_F(RelayPasteTest, PastesTheClipIntoTheTargetWithTheEditorsLockedAndThePickerReleased) {
    const qint64 id = addTextClip(u"relayed text"_s);
    EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);
    EXPECT_EQ(textOf(editor), u"relayed text"_s);
    EXPECT_EQ(desktop.windows().foregroundWindow(), editor);
    EXPECT_EQ(host.log,
              (QStringList{u"picker off"_s, u"read-only"_s, u"writable"_s, u"picker on"_s}));
    EXPECT_TRUE(picker.isRegistered());
    // An Alt release first, then Ctrl+V.
    const QList<SimKeyEvent> keys = desktop.keyboard().keyEvents();
    ASSERT_FALSE(keys.isEmpty());
    // The first key event is an Alt (vk::Menu) release, sent before the paste keys.
    EXPECT_EQ(keys.front(), SimKeyEvent::up(vk::Menu, desktop.keyboard().mapVirtualKey(vk::Menu)));
}

// Targets that are the program's main window, the clipboard's own window or a null handle, and a
// cleared mark, all still write the clipboard. They send no keys, make no host calls and leave the
// editor empty.
TEST_F(RelayPasteTest, NeverPastesIntoTheProgramsOwnWindowsOrWithTheMarkCleared) {
    const qint64 id = addTextClip(u"kept"_s);
    for (const WindowHandle target :
         {mainWindow, desktop.clipboard().applicationWindow(), WindowHandle(0)}) {
        flags.relayPasteTarget = target;
        EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);
    }
    host.relayPaste = false;
    flags.relayPasteTarget = editor;
    EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);

    EXPECT_TRUE(desktop.keyboard().keyEvents().isEmpty());
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(u", ").toStdString();
    EXPECT_TRUE(picker.isRegistered());
    EXPECT_EQ(desktop.clipboard().content().text, u"kept"_s);
    EXPECT_EQ(textOf(editor), QString());
}

// When the target cannot be brought forward, the main window stays in front and no keys are sent.
// The clip is still written, and the picker is registered again.
TEST_F(RelayPasteTest, SendsNoKeysWhenTheTargetDoesNotComeForward) {
    desktop.windows().setActivationRefused(true);
    const qint64 id = addTextClip(u"stays on the clipboard"_s);
    EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);
    EXPECT_EQ(desktop.windows().foregroundWindow(), mainWindow);
    EXPECT_TRUE(desktop.keyboard().keyEvents().isEmpty());
    // The editors and the picker are restored all the same.
    EXPECT_EQ(host.log.back(), u"picker on"_s);
    EXPECT_TRUE(picker.isRegistered());
}

// A window of class XTerm gets the clip on the primary selection and a Shift+Insert paste. The
// expected sequence is Alt up, Shift down, Insert down, Insert up, Shift up, each with its mapped
// scan code.
TEST_F(RelayPasteTest, ATerminalTargetGetsTheClipOnThePrimarySelectionAndShiftInsert) {
    const WindowHandle xterm =
        desktop.windows().createWindow({.title = u"user@host: ~"_s, .className = u"XTerm"_s});
    desktop.windows().setForeground(mainWindow);
    flags.relayPasteTarget = xterm;
    const qint64 id = addTextClip(u"ls -l"_s);
    EXPECT_EQ(copyBack.copyClipToClipboard(id), Outcome::Written);
    EXPECT_EQ(desktop.clipboard().primaryText(), u"ls -l"_s);
    const unsigned shiftScan = desktop.keyboard().mapVirtualKey(vk::Shift);
    const unsigned insertScan = desktop.keyboard().mapVirtualKey(vk::Insert);
    const unsigned altScan = desktop.keyboard().mapVirtualKey(vk::Menu);
    EXPECT_EQ(desktop.keyboard().keyEvents(),
              (QList<SimKeyEvent>{
                  SimKeyEvent::up(vk::Menu, altScan), SimKeyEvent::down(vk::Shift, shiftScan),
                  SimKeyEvent::down(vk::Insert, insertScan),
                  SimKeyEvent::up(vk::Insert, insertScan), SimKeyEvent::up(vk::Shift, shiftScan)}));
}

} // namespace
