// Clips going back out of the running program on a real desktop: clip
// hotkeys pressed with xdotool paste into or type into the window in front
// (the tests' text window, an xterm), copy-back offers each clip type's
// targets to other programs (read back with xclip), and RelayPaste pastes a
// clip copied with Alt+Up into the window the user was last working in.

#include "ProgramSession.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A clip to put in the database before the program starts.
struct Seed {
    QString type;
    QByteArray payload;
    QString name;
    QString hotkey;
    int action = 0;
};

Seed textClip(const QString &text, const QString &hotkey = {}, int action = 0) {
    EditCache cache;
    cache.setPlainText(text);
    return {u"Text"_s, cache.payload(), text, hotkey, action};
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A target of the clipboard, byte for byte (xclip prints it unchanged).
QByteArray readTarget(const QString &target) {
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, target, u"-o"_s});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

QStringList clipboardTargets() {
    return QString::fromUtf8(readTarget(u"TARGETS"_s)).split(u'\n', Qt::SkipEmptyParts);
}

class DeliveryOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void TearDown() override {
        for (QProcess *process : {&target, &program})
            stopProcess(*process);
    }

    // Runs the program once so it makes its database and category tree,
    // stores the clips in its default category (the last one is the newest,
    // selected at start), writes the settings, and starts it again.
    void startWith(const QList<Seed> &seeds,
                   const QList<std::pair<QString, QString>> &settings = {}) {
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
        stopProcess(program);
        {
            ClipStore store;
            store.open(home.database());
            SettingsStore values(store);
            const qint64 category = values.get(u"DefCat40"_s).toLongLong();
            ASSERT_NE(category, 0);
            for (const Seed &seed : seeds) {
                NewClip clip;
                clip.catId = category;
                clip.name = seed.name;
                clip.type = seed.type;
                clip.size = seed.payload.size();
                const qint64 id = ClipWriter(store).insert(clip, seed.payload);
                if (!seed.hotkey.isEmpty())
                    store.execute(
                        u"UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE ROWID=%1"_s.arg(
                            id),
                        {seed.hotkey, qint64(seed.action)});
            }
            for (const auto &[key, value] : settings)
                values.set(key, value);
        }
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }))
            << "no main window at the second start";
    }

    int clipCount() {
        ClipStore store;
        store.open(home.database());
        Cursor cursor = store.query(u"SELECT COUNT(*) FROM CLIPDATA"_s);
        return cursor.step() ? int(cursor.int64(0)) : -1;
    }

    // Starts `command` and brings its window, titled `title`, to the front.
    void startTarget(const QString &program, const QStringList &arguments, const QString &title) {
        target.start(program, arguments);
        QString window;
        ASSERT_TRUE(pollUntil([&] {
            return !(window = visibleWindow(u"^"_s + title + u"$"_s)).isEmpty();
        })) << "no window "
            << title.toStdString();
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        ASSERT_TRUE(pollUntil([&] {
            return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
        })) << title.toStdString()
            << " did not come to the front";
    }

    void startTextWindow() {
        startTarget(QStringLiteral(VB_TEXT_WINDOW), {u"Paste Target"_s, output()},
                    u"Paste Target"_s);
    }

    QString output() const { return files.filePath(u"output.txt"_s); }
    QString outputText() const { return QString::fromUtf8(fileBytes(output())); }

    static void press(const QString &keys) { runTool(u"xdotool"_s, {u"key"_s, keys}); }

    // Presses the picker's hotkey and waits until the picker has the
    // keyboard: on a busy machine it shows a moment before it has it.
    static void openPicker(const QString &hotkey) {
        press(hotkey);
        QString picker;
        ASSERT_TRUE(pollUntil([&] {
            return !(picker = visibleWindow(u"^PastePicker$"_s)).isEmpty();
        })) << "no picker came up";
        ASSERT_TRUE(pollUntil([&] {
            return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == picker;
        })) << "the picker never had the keyboard";
    }

    ProgramHome home;
    QProcess program;
    QProcess target;
    QTemporaryDir files;
};

TEST_F(DeliveryOnTheDesktop, PasteAndSendKeysHotkeysDeliverIntoTheWindowInFront) {
    startWith({textClip(u"pasted by its hotkey"_s, u"1P"_s, 1),
               textClip(u" typed: héllo wörld"_s, u"1T"_s, 2)});
    startTextWindow();
    const int clips = clipCount();

    press(u"ctrl+alt+p"_s);
    EXPECT_TRUE(pollUntil([&] { return outputText() == u"pasted by its hotkey"_s; }))
        << "the text window holds \"" << outputText().toStdString() << "\"";

    press(u"ctrl+alt+t"_s);
    EXPECT_TRUE(pollUntil([&] {
        return outputText() == u"pasted by its hotkey typed: héllo wörld"_s;
    })) << "the text window holds \""
        << outputText().toStdString() << "\"";
    EXPECT_EQ(QString::fromUtf8(readTarget(u"UTF8_STRING"_s)), u" typed: héllo wörld"_s);

    // Held down, the hotkey pastes once its modifiers are let go (a Ctrl let
    // go between the program's Ctrl and V would type a "v").
    const QString before = outputText();
    runTool(u"xdotool"_s, {u"keydown"_s, u"ctrl+alt+p"_s});
    QThread::msleep(400);
    EXPECT_EQ(outputText().toStdString(), before.toStdString())
        << "pasted while the modifiers were held";
    runTool(u"xdotool"_s, {u"keyup"_s, u"p+alt+ctrl"_s});
    EXPECT_TRUE(pollUntil([&] { return outputText() == before + u"pasted by its hotkey"_s; }))
        << "the text window holds \"" << outputText().toStdString() << "\"";
    // The program's own copies are not stored again.
    EXPECT_EQ(clipCount(), clips);
}

TEST_F(DeliveryOnTheDesktop, APasteHotkeyReachesAnXtermThroughThePrimarySelection) {
    startWith({textClip(u"echo pasted into xterm"_s, u"1X"_s, 1)});
    const QString typed = files.filePath(u"xterm.txt"_s);
    startTarget(u"xterm"_s,
                {u"-title"_s, u"Terminal Target"_s, u"-e"_s, u"sh"_s, u"-c"_s,
                 u"stty -icanon -echo; cat > '%1'"_s.arg(typed)},
                u"Terminal Target"_s);
    press(u"ctrl+alt+x"_s);
    EXPECT_TRUE(pollUntil([&] { return fileBytes(typed) == "echo pasted into xterm"; }))
        << "the terminal received \"" << fileBytes(typed).toStdString() << "\"";
    // The clipboard holds it as well.
    EXPECT_EQ(readTarget(u"UTF8_STRING"_s), "echo pasted into xterm");
}

TEST_F(DeliveryOnTheDesktop, CopyBackOffersEachClipTypesTargets) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 20));
    ImageCache pictures;
    pictures.setBitmap(picture);
    EditCache list;
    list.setPlainText(u"/tmp/report.txt\n/tmp/two words.odt"_s);
    startWith({textClip(u"plain and rich"_s, u"1C"_s, 0),
               Seed{u"Bitmap"_s, pictures.bitmapPayload(), u"Image 4 x 3"_s, u"1B"_s, 0},
               Seed{u"Drop Files"_s, list.payload(), u"2 files"_s, u"1F"_s, 0}});
    startTextWindow();
    const int clips = clipCount();

    press(u"ctrl+alt+c"_s);
    ASSERT_TRUE(pollUntil([] { return clipboardTargets().contains(u"text/rtf"_s); }))
        << clipboardTargets().join(u' ').toStdString();
    const QStringList textTargets = clipboardTargets();
    for (const QString &name : {u"UTF8_STRING"_s, u"text/plain;charset=utf-8"_s, u"text/plain"_s})
        EXPECT_EQ(readTarget(name), "plain and rich") << name.toStdString();
    EXPECT_TRUE(readTarget(u"text/rtf"_s).startsWith("{\\rtf"));
    EXPECT_FALSE(textTargets.contains(u"text/uri-list"_s));

    press(u"ctrl+alt+b"_s);
    ASSERT_TRUE(pollUntil([] { return clipboardTargets().contains(u"image/png"_s); }));
    EXPECT_FALSE(clipboardTargets().contains(u"UTF8_STRING"_s));
    const QImage png = QImage::fromData(readTarget(u"image/png"_s), "PNG");
    EXPECT_EQ(png.size(), QSize(4, 3));
    EXPECT_EQ(png.pixelColor(2, 1), QColor(200, 10, 20));
    EXPECT_TRUE(readTarget(u"image/bmp"_s).startsWith("BM"));

    press(u"ctrl+alt+f"_s);
    ASSERT_TRUE(pollUntil([] { return clipboardTargets().contains(u"text/uri-list"_s); }));
    EXPECT_EQ(readTarget(u"text/uri-list"_s),
              "file:///tmp/report.txt\r\nfile:///tmp/two%20words.odt\r\n");
    EXPECT_TRUE(
        readTarget(u"x-special/gnome-copied-files"_s).startsWith("copy\nfile:///tmp/report.txt"));

    EXPECT_EQ(clipCount(), clips) << "the program stored its own copies";
}

TEST_F(DeliveryOnTheDesktop, RelayPastePastesAnAltUpCopyIntoTheLastWindow) {
    startWith({textClip(u"older clip"_s), textClip(u"relayed by Alt+Up"_s)},
              {{u"RelayPaste"_s, u"1"_s}});
    startTextWindow();
    // The program notes the window in front twice a second.
    QThread::msleep(1500);
    press(u"alt+Up"_s);
    EXPECT_TRUE(pollUntil([&] { return outputText() == u"relayed by Alt+Up"_s; }))
        << "the text window holds \"" << outputText().toStdString() << "\"";
    EXPECT_EQ(readTarget(u"UTF8_STRING"_s), "relayed by Alt+Up");
}

} // namespace

TEST_F(DeliveryOnTheDesktop, ThePastePickerPastesTheThirdEntryAfterTwoDownKeysAndEnter) {
    startWith(
        {textClip(u"first"_s), textClip(u"second"_s), textClip(u"third"_s), textClip(u"fourth"_s)},
        {{u"PastePicker"_s, u"1"_s}, {u"PPickerHK"_s, u"CTRL+V"_s}});
    startTextWindow();
    ASSERT_NO_FATAL_FAILURE(openPicker(u"ctrl+v"_s));
    // Newest first: fourth, third, second.
    press(u"Down"_s);
    press(u"Down"_s);
    press(u"Return"_s);
    EXPECT_TRUE(pollUntil([&] { return outputText() == u"second"_s; }))
        << "the text window holds \"" << outputText().toStdString() << "\"";
    EXPECT_TRUE(pollUntil([] { return visibleWindow(u"^PastePicker$"_s).isEmpty(); }));
    EXPECT_EQ(readTarget(u"UTF8_STRING"_s), "second");
}

TEST_F(DeliveryOnTheDesktop, TypingInTheFilterBoxNarrowsTheListAndEscWidensItAgain) {
    startWith({textClip(u"alpha one"_s), textClip(u"beta two"_s), textClip(u"alpha three"_s)});
    // Looked up each time: a window of the same title that was still
    // closing (the splash) may have been found first.
    QString window;
    ASSERT_TRUE(pollUntil([&] {
        window = visibleMainWindow();
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        // Where the window manager turns the request down, the window
        // takes the input focus itself.
        runTool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window});
        return runTool(u"xdotool"_s, {u"getwindowfocus"_s}) == window ||
               runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
    })) << "the main window never had the keyboard";
    // Alt+Up copies the selected row, the list's first once it is listed.
    const auto topRowBecomes = [](const QByteArray &text) {
        return pollUntil([&] {
            press(u"alt+Up"_s);
            return readTarget(u"UTF8_STRING"_s) == text;
        });
    };
    ASSERT_TRUE(topRowBecomes("alpha three"));
    press(u"ctrl+shift+f"_s);
    runTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"50"_s, u"BETA"_s});
    EXPECT_TRUE(topRowBecomes("beta two"))
        << "the clipboard holds \"" << readTarget(u"UTF8_STRING"_s).toStdString() << "\"";
    // Back in the box (its text selected), Esc empties it. (The window is
    // brought forward again first: the hotkey presses can leave it behind
    // on a busy desktop.)
    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    press(u"ctrl+shift+f"_s);
    press(u"Escape"_s);
    EXPECT_TRUE(topRowBecomes("alpha three"))
        << "the clipboard holds \"" << readTarget(u"UTF8_STRING"_s).toStdString() << "\"";
}

TEST_F(DeliveryOnTheDesktop, TypingInThePastePickerNarrowsItsList) {
    startWith(
        {textClip(u"first"_s), textClip(u"second"_s), textClip(u"third"_s), textClip(u"fourth"_s)},
        {{u"PastePicker"_s, u"1"_s}, {u"PPickerHK"_s, u"CTRL+V"_s}});
    startTextWindow();
    ASSERT_NO_FATAL_FAILURE(openPicker(u"ctrl+v"_s));
    // Only "first" holds "IRS" (A-Z fold); Enter right after typing takes
    // the first match, where the list alone would have given "fourth".
    runTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"50"_s, u"IRS"_s});
    press(u"Return"_s);
    EXPECT_TRUE(pollUntil([&] { return outputText() == u"first"_s; }))
        << "the text window holds \"" << outputText().toStdString() << "\"";
    EXPECT_EQ(readTarget(u"UTF8_STRING"_s), "first");
}
