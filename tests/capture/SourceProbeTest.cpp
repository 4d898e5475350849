/*
 * Tests SourceProbe, which follows the foreground window to set the relay-paste target and, when
 * settings.altIE is set, reads a web address from that browser window's children into
 * flags.browserUrl. tick performs one check. Once started, the probe either polls on a timer or
 * follows foreground notices when the desktop sends them. The capture engine switches the timer
 * off while a capture runs and back on afterwards.
 */
#include "CaptureFixture.h"

#include "capture/SourceProbe.h"

#include <QCoreApplication>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class SourceProbeTest : public CaptureFixture {
protected:
    // probe takes desktop.windows() directly because the windows member is declared after it and
    // is not yet bound when probe is built.
    SourceProbe probe{desktop.windows(), flags, settings, host};
    SimWindows &windows = desktop.windows();

    // className defaults to App, and a nonzero parent makes the new window a child of that window.
    WindowHandle window(const QString &title, WindowHandle parent = 0,
                        const QString &className = u"App"_s) {
        SimWindowSpec spec;
        spec.title = title;
        spec.className = className;
        spec.parent = parent;
        return windows.createWindow(spec);
    }
};

TEST_F(SourceProbeTest, RelayPasteTargetFollowsOtherProgramsOnly) {
    // The relay target only follows ordinary windows of other programs. A repeated tick on the
    // same window writes no second status line, and with relayPasteOn false the target stays as it
    // was.
    host.relayPasteOn = true;
    probe.tick();
    EXPECT_EQ(flags.relayPasteTarget, editor);
    probe.tick(); // the same window: the status is written once
    // A window of class Shell_TrayWnd is skipped as a relay target.
    const WindowHandle taskbar = window(u"panel"_s, 0, u"Shell_TrayWnd"_s);
    windows.setForeground(taskbar);
    probe.tick();
    // A window under ownProcessId belongs to this program and is also skipped.
    const WindowHandle own =
        windows.createWindow({u"Vellumbox"_s, u"MainWindow"_s, windows.ownProcessId()});
    windows.setForeground(own);
    probe.tick();
    EXPECT_EQ(flags.relayPasteTarget, editor);
    EXPECT_EQ(host.statusTexts, QStringList{u"RelayPaste : notes.txt - Editor"_s});

    host.relayPasteOn = false;
    windows.setForeground(window(u"Other"_s));
    probe.tick();
    EXPECT_EQ(flags.relayPasteTarget, editor);
}

TEST_F(SourceProbeTest, AltBrowserAddressFromChildWindowTexts) {
    settings.altIE = u"Surfer"_s;
    flags.browserUrl = u"http://old.example/"_s;
    // decoy matches the AltIE title, but its only child has no address. browser's first
    // address-bearing child wins over the later one, and two of its three trailing dots are cut.
    const WindowHandle decoy = window(u"Docs - Surfer"_s);
    window(u"no address here"_s, decoy);
    const WindowHandle browser = window(u"Page - Surfer"_s);
    window(u"Back"_s, browser);
    window(u"Address: https://site.example/page..."_s, browser);
    window(u"http://later.example/"_s, browser);

    struct Case {
        const char *what;
        WindowHandle front;
        QString url;
    } cases[] = {
        {"first address, two trailing dots cut", browser, u"https://site.example/page."_s},
        {"a browser window without an address keeps the old one", decoy,
         u"https://site.example/page."_s},
        {"a window that is not the browser changes nothing", editor,
         u"https://site.example/page."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        windows.setForeground(c.front);
        probe.tick();
        EXPECT_EQ(flags.browserUrl, c.url);
    }
    // For a title no window has, the scan returns the current browserUrl unchanged.
    EXPECT_EQ(probe.scanWindowsForUrl(u"Unknown - Surfer"_s), flags.browserUrl);
}

TEST_F(SourceProbeTest, TimerIsOffWhileACaptureRuns) {
    engine.setSourceProbe(&probe);
    probe.start();
    bool runningDuringCapture = true;
    // onStored fires during the capture, so it records whether the timer was on at that moment. It
    // must be off then and back on afterwards.
    host.onStored = [&] { runningDuringCapture = probe.isTimerEnabled(); };
    copyText(u"timed"_s);
    EXPECT_FALSE(runningDuringCapture);
    EXPECT_TRUE(probe.isTimerEnabled());
}

// On a desktop that tells when the window in front changes, the probe looks
// only then: no timer while the user stays put, none of its notices lost
// while a capture has it switched off, and the timer back for AltIE's scan.
TEST_F(SourceProbeTest, FollowsForegroundNoticesInsteadOfPolling) {
    // Notices are turned on before this second probe is built and started, so start follows them
    // instead of polling.
    windows.setForegroundNotices(true);
    SourceProbe noticed{desktop.windows(), flags, settings, host};
    host.relayPasteOn = true;
    noticed.start();
    EXPECT_TRUE(noticed.followsNotices());
    EXPECT_FALSE(noticed.isPolling());
    EXPECT_EQ(flags.relayPasteTarget, editor) << "the window in front at start";

    const WindowHandle other = window(u"Other"_s);
    windows.setForeground(other);
    // processEvents delivers the queued foreground notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(flags.relayPasteTarget, other);

    // With the timer disabled the notice is not acted on, but re-enabling the timer applies the
    // change made meanwhile.
    noticed.setTimerEnabled(false);
    windows.setForeground(editor);
    QCoreApplication::processEvents();
    EXPECT_EQ(flags.relayPasteTarget, other);
    noticed.setTimerEnabled(true);
    EXPECT_EQ(flags.relayPasteTarget, editor) << "the change made while switched off";

    // Setting AltIE makes the probe poll again after the next notice; clearing it and ticking
    // stops the polling.
    settings.altIE = u"Surfer"_s;
    windows.setForeground(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(noticed.isPolling());
    settings.altIE.clear();
    noticed.tick();
    EXPECT_FALSE(noticed.isPolling());
}

TEST_F(SourceProbeTest, ExecutableNameOfAWindow) {
    SimWindowSpec spec;
    spec.title = u"Opera"_s;
    spec.executable = u"/usr/lib/x86_64-linux-gnu/opera/opera.exe"_s;
    const WindowHandle opera = windows.createWindow(spec);
    // processExeFileName gives the last path part of the executable in upper case, and
    // processExeName of handle 0 is empty.
    EXPECT_EQ(SourceProbe::processExeFileName(windows, opera), u"OPERA.EXE"_s);
    EXPECT_EQ(SourceProbe::processExeName(windows, 0), QString());
}

} // namespace
