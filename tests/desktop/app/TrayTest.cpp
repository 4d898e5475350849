// The tray icon in a real notification area: trayer, an XEmbed system tray
// (it owns _NET_SYSTEM_TRAY_S0 and embeds the icons that ask to dock). The
// icon is clicked with xdotool and its menu driven with the keyboard, as a
// user would.

#include "ProgramSession.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Where the docked icon is on the screen.
struct DockedIcon {
    // The docked window's id as xwininfo prints it, in hex; xprop takes it with -id.
    QString window;
    // The size comes from xwininfo's WxH, and x, y from the absolute +X+Y pair at the end of its
    // line, not from the offset inside the panel.
    int x = 0, y = 0, width = 0, height = 0;
    // Integer halves; for x = 1850 and width = 24 this gives 1862, the point clickIcon moves the
    // pointer to.
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// The tray menu's entries in order, as the keyboard reaches them (the
// separators are skipped).
enum TrayEntry {
    // Each value is the number of Down presses choose sends before Return, so the first entry is 1
    // and the enum's order must follow the menu's.
    ShowHide = 1,
    CaptureOn,
    RelayPasteOn,
    Options,
    SetDefaultCategory,
    CaptureScreen,
    CaptureScreenArea,
    Exit,
    MoveLastClip,
    CopyClip,
};

class TrayOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // A panel on the top edge, right-aligned, 32 pixels high, marked as a dock and opaque.
        tray.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                                 u"request"_s, u"--height"_s, u"32"_s, u"--SetDockType"_s,
                                 u"true"_s, u"--transparent"_s, u"false"_s});
        // waitForStarted fails when the executable cannot be run at all.
        ASSERT_TRUE(tray.waitForStarted(5000)) << "trayer is not installed (scripts/setup.sh)";
        // The panel must exist before the program starts, so the program finds a tray to dock
        // into.
        ASSERT_TRUE(pollUntil([] { return !trayPanels().isEmpty(); })) << "no trayer panel";
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
        // Docking follows the window; until the icon shows in the panel's tree, no test can click
        // it.
        ASSERT_TRUE(pollUntil([&] { return icon().has_value(); })) << "the icon did not dock";
    }

    void TearDown() override {
        stopProcess(program);
        stopProcess(tray);
    }

    // Ids of trayer's visible windows, one per line of xdotool's output.
    static QStringList trayPanels() {
        return runTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"trayer"_s})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // The program's window embedded in trayer's panel, with its place on the
    // screen (xwininfo's tree of the panel).
    static std::optional<DockedIcon> icon() {
        // Captures the child's id (1), width (2), height (3) and absolute x, y (4, 5); a line such
        // as 0x1a00003 "": ("vellumbox" "Vellumbox")  24x24+8+4  +1850+4 gives x 1850, y 4, width
        // 24, height 24. The class pair is what picks out the program's window.
        static const QRegularExpression line(
            uR"(^\s*(0x[0-9a-f]+) "[^"]*": \("vellumbox" "Vellumbox"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))"_s);
        for (const QString &panel : trayPanels()) {
            const QString tree = runTool(u"xwininfo"_s, {u"-tree"_s, u"-id"_s, panel});
            for (const QString &each : tree.split(u'\n')) {
                const QRegularExpressionMatch match = line.match(each);
                // The first matching line in the first panel that has one wins; the captures go
                // out in the order x, y, width, height, hence 4, 5, 2, 3.
                if (match.hasMatch())
                    return DockedIcon{match.captured(1), match.captured(4).toInt(),
                                      match.captured(5).toInt(), match.captured(2).toInt(),
                                      match.captured(3).toInt()};
            }
        }
        // Reached with no panel, or when no line in any panel's tree names the program.
        return std::nullopt;
    }

    // A set, so that choose can subtract the windows seen before the menu opened.
    static QSet<QString> visibleProgramWindows() {
        const QStringList windows =
            runTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"vellumbox"_s})
                .split(u'\n', Qt::SkipEmptyParts);
        return {windows.begin(), windows.end()};
    }

    // button is xdotool's button number: "1" for the left, "3" for the right.
    void clickIcon(const char *button) {
        const std::optional<DockedIcon> docked = icon();
        ASSERT_TRUE(docked);
        // (--sync would wait for ever when the pointer is there already.)
        runTool(u"xdotool"_s, {u"mousemove"_s, QString::number(docked->centreX()),
                               QString::number(docked->centreY())});
        // The click follows the move only after a short pause, so that it lands on the icon.
        QThread::msleep(100);
        runTool(u"xdotool"_s, {u"click"_s, QString::fromLatin1(button)});
    }

    // Opens the menu with the right button and chooses an entry.
    void choose(TrayEntry entry) {
        // The menu appears as a new visible window of the program's class, which tells its opening
        // apart from the windows already there.
        const QSet<QString> before = visibleProgramWindows();
        ASSERT_NO_FATAL_FAILURE(clickIcon("3"));
        // Keys sent before the menu is open would reach some other window.
        ASSERT_TRUE(pollUntil([&] { return !(visibleProgramWindows() - before).isEmpty(); }))
            << "the tray menu did not open";
        // For CaptureOn (2) this sends key --delay 50 Down Down Return.
        QStringList keys{u"key"_s, u"--delay"_s, u"50"_s};
        for (int step = 0; step < entry; ++step)
            keys << u"Down"_s;
        keys << u"Return"_s;
        runTool(u"xdotool"_s, keys);
    }

    // Each read opens the database anew, so it sees what the program has written by then.
    QString setting(const QString &key) {
        ClipStore store;
        store.open(home.database());
        SettingsStore settings(store);
        return settings.get(key);
    }

    qint64 clipCount() {
        ClipStore store;
        store.open(home.database());
        return store.clipCount();
    }

    QString newestClip() {
        ClipStore store;
        store.open(home.database());
        const QList<ClipStore::ClipHeading> newest = store.newestClips(1, std::nullopt);
        // Gives "Type:name", e.g. "Text:copied with capture on", or an empty string when there is
        // no clip.
        return newest.isEmpty() ? QString() : newest.front().type + u':' + newest.front().name;
    }

    ProgramHome home;
    QProcess tray;
    QProcess program;
    ClipboardOwners owners;
};

TEST_F(TrayOnTheDesktop, TheIconIsEmbeddedThroughXEmbed) {
    const std::optional<DockedIcon> docked = icon();
    ASSERT_TRUE(docked);
    EXPECT_GT(docked->width, 0);
    EXPECT_GT(docked->height, 0);
    // xprop prints the property's value after this prefix only when the window carries it.
    EXPECT_TRUE(runTool(u"xprop"_s, {u"-id"_s, docked->window, u"_XEMBED_INFO"_s})
                    .contains(u"_XEMBED_INFO(_XEMBED_INFO) = "_s))
        << "the icon window carries no XEmbed information";
}

TEST_F(TrayOnTheDesktop, CaptureOnInTheMenuSwitchesCapturing) {
    // The entry toggles; CaptureOff reads "1" while capturing is off.
    choose(CaptureOn);
    ASSERT_TRUE(pollUntil([&] { return setting(u"CaptureOff"_s) == u"1"_s; }));
    const qint64 clips = clipCount();
    ASSERT_TRUE(owners.copyText("copied with capture off"));
    // A clip that must not appear cannot be polled for, so a fixed wait stands in before the count
    // is compared.
    QThread::msleep(1500);
    EXPECT_EQ(clipCount(), clips);

    choose(CaptureOn);
    ASSERT_TRUE(pollUntil([&] { return setting(u"CaptureOff"_s) == u"0"_s; }));
    ASSERT_TRUE(owners.copyText("copied with capture on"));
    EXPECT_TRUE(pollUntil([&] { return newestClip() == u"Text:copied with capture on"_s; }));
}

TEST_F(TrayOnTheDesktop, TheWindowHidesToTheTrayAndComesBack) {
    choose(ShowHide); // "Hide Vellumbox" while the window shows
    ASSERT_TRUE(pollUntil([] { return visibleMainWindow().isEmpty(); }));
    EXPECT_TRUE(icon().has_value()) << "the icon went with the window";

    // The same entry, found by the same number of Down presses, now shows the window.
    choose(ShowHide); // now "Show Vellumbox"
    ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }));

    // A left click on the icon brings a hidden window back too.
    choose(ShowHide);
    ASSERT_TRUE(pollUntil([] { return visibleMainWindow().isEmpty(); }));
    // With the window hidden again by the choose above, a left click on the icon alone must bring
    // it back.
    clickIcon("1");
    EXPECT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }));
}

TEST_F(TrayOnTheDesktop, RelayPasteOptionsAndDefaultCategoryEntriesWork) {
    choose(RelayPasteOn);
    EXPECT_TRUE(pollUntil([&] { return setting(u"RelayPaste"_s) == u"1"_s; }));
    choose(RelayPasteOn);
    EXPECT_TRUE(pollUntil([&] { return setting(u"RelayPaste"_s) == u"0"_s; }));

    choose(Options);
    // Each dialog is found by its exact title, and Escape closes it before the next entry is
    // chosen.
    ASSERT_TRUE(pollUntil([] { return !visibleWindow(u"^Options$"_s).isEmpty(); }));
    runTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
    EXPECT_TRUE(pollUntil([] { return visibleWindow(u"^Options$"_s).isEmpty(); }));

    choose(SetDefaultCategory);
    ASSERT_TRUE(pollUntil([] { return !visibleWindow(u"^Set Default Category$"_s).isEmpty(); }));
    runTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
    EXPECT_TRUE(pollUntil([] { return visibleWindow(u"^Set Default Category$"_s).isEmpty(); }));

    choose(MoveLastClip);
    // The dots in the title are escaped because the title is matched as a regular expression.
    ASSERT_TRUE(
        pollUntil([] { return !visibleWindow(u"^Move Last Clip to \\.\\.\\.$"_s).isEmpty(); }));
    runTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
    EXPECT_TRUE(
        pollUntil([] { return visibleWindow(u"^Move Last Clip to \\.\\.\\.$"_s).isEmpty(); }));
}

TEST_F(TrayOnTheDesktop, CaptureScreenStoresAPictureAndCopyClipCopiesBack) {
    const qint64 clips = clipCount();
    choose(CaptureScreen);
    ASSERT_TRUE(pollUntil([&] { return newestClip().startsWith(u"Bitmap:"_s); }))
        << newestClip().toStdString();
    EXPECT_EQ(clipCount(), clips + 1);

    // Two texts are copied in turn, so the popup's second entry is the first of them; each waits
    // until it is stored, keeping the order certain.
    ASSERT_TRUE(owners.copyText("recent clip to copy back"));
    ASSERT_TRUE(pollUntil([&] { return newestClip() == u"Text:recent clip to copy back"_s; }));
    ASSERT_TRUE(owners.copyText("something else on the clipboard"));
    ASSERT_TRUE(
        pollUntil([&] { return newestClip() == u"Text:something else on the clipboard"_s; }));

    // "Copy Clip ..." pops the recent clips up; the second is the one before.
    const QSet<QString> before = visibleProgramWindows();
    choose(CopyClip);
    ASSERT_TRUE(pollUntil([&] { return !(visibleProgramWindows() - before).isEmpty(); }))
        << "no recent clips menu";
    // Two Down presses reach the popup's second entry; the result is read back from the clipboard
    // with xclip.
    runTool(u"xdotool"_s, {u"key"_s, u"--delay"_s, u"50"_s, u"Down"_s, u"Down"_s, u"Return"_s});
    EXPECT_TRUE(pollUntil([] {
        return runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}) ==
               u"recent clip to copy back"_s;
    }));
}

TEST_F(TrayOnTheDesktop, ExitInTheMenuEndsTheProgram) {
    choose(Exit);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program is still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // After the exit, the program's window must be gone from trayer's tree.
    EXPECT_FALSE(icon().has_value()) << "the icon outlived the program";
}

} // namespace
