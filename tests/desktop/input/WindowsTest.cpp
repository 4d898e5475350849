/*
 * Exercises X11Windows against a running X server and window manager. It covers the title, class,
 * process and executable of a window; stacking, activation, minimising and restoring; pointer and
 * screen geometry; the foreground watch; and the makeWindowActive and handleFromTitle helpers.
 * Windows come from three sources: xterm and the text window run as Client processes; BareWindow
 * makes raw windows on its own XCB connection so their properties are exactly what a test sets;
 * and a QRasterWindow stands for a window of this program. The window manager reacts after a
 * delay, so most checks that follow a change wait with waitUntil.
 */
#include "InputTestSupport.h"

#include "delivery/TargetWindow.h"
#include "platform/x11/X11Windows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRasterWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace vb;
using namespace vb::test;

namespace {

// Lets unique_ptr close the XCB connection when the BareWindow is destroyed.
struct XcbDisconnect {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// A bare window of this process made on a connection of its own, with the
// properties a test gives it (no _NET_WM_PID unless asked).
class BareWindow {
public:
    // The window is a 200x100 child of the first screen's root, so it is top-level. It is created
    // unmapped and without properties.
    BareWindow()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        xcb_connection_t *c = m_connection.get();
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The round trip makes sure the server has created the window before X11Windows queries it
        // over a different connection.
        sync();
    }
    xcb_window_t id() const { return m_window; }
    // Replaces any earlier value with 8-bit data of the given type. The full byte size is used, so
    // embedded NULs are kept.
    void setProperty(const char *name, const char *type, const QByteArray &value) {
        xcb_change_property(m_connection.get(), XCB_PROP_MODE_REPLACE, m_window, atom(name),
                            atom(type), 8, uint32_t(value.size()), value.constData());
        sync();
    }
    void map() {
        xcb_map_window(m_connection.get(), m_window);
        sync();
    }
    // Withdraws the window as ICCCM asks: unmap, plus a synthetic UnmapNotify
    // to the root for the window manager.
    void withdraw() {
        xcb_unmap_window(m_connection.get(), m_window);
        xcb_unmap_notify_event_t event{};
        event.response_type = XCB_UNMAP_NOTIFY;
        // The notice is addressed as coming from the root's substructure, which is where the
        // window manager listens.
        event.event = m_root;
        event.window = m_window;
        // With propagate 0, the masks pick the root's listeners that selected substructure
        // redirect or notify.
        xcb_send_event(m_connection.get(), 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        sync();
    }

private:
    // only_if_exists is 0, so a missing atom is created. A failed request gives XCB_NONE, and the
    // malloc'd reply is freed.
    xcb_atom_t atom(const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection.get(),
            xcb_intern_atom(m_connection.get(), 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return a;
    }
    // GetInputFocus has a reply. Waiting for that reply means the server has processed every
    // earlier request on this connection.
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection.get(),
                                            xcb_get_input_focus(m_connection.get()), nullptr));
    }
    std::unique_ptr<xcb_connection_t, XcbDisconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
};

class WindowsTest : public ::testing::Test {
protected:
    // A failed assert in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(windows.isValid()); }
    X11Windows windows;
};

TEST_F(WindowsTest, ReadsTheForegroundXterm) {
    const QString title = QStringLiteral("an xterm with a known title");
    // sleep 600 keeps the xterm open for the whole test; the Client's destructor ends it.
    Client xterm(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-e"),
                                           QStringLiteral("sleep"), QStringLiteral("600")});
    const WindowHandle window = waitForWindow(windows, title);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(windows.activateWindow(window));

    const WindowHandle foreground = windows.foregroundWindow();
    EXPECT_EQ(foreground, window);
    EXPECT_EQ(windows.windowTitle(foreground), title);
    EXPECT_EQ(windows.windowClass(foreground), QStringLiteral("XTerm"));
    // The window's process must be the xterm the Client started, not its sleep child.
    EXPECT_EQ(windows.windowProcessId(foreground), xterm.processId());
    // canonicalFilePath resolves symlinks on both sides, so a linked /usr/bin/xterm still matches.
    EXPECT_EQ(windows.processExecutable(windows.windowProcessId(foreground)),
              QFileInfo(QStringLiteral("/usr/bin/xterm")).canonicalFilePath());
    EXPECT_FALSE(windows.isOwnWindow(foreground));
    EXPECT_TRUE(windows.isWindowVisible(foreground));
    EXPECT_FALSE(windows.isMinimized(foreground));
    // Index 0 is the top of the stacking order. value(0) gives 0 on an empty list, so the check
    // fails cleanly.
    EXPECT_EQ(windows.topLevelWindows().value(0), window);
    // The terminal's text area is a child window.
    const QList<WindowHandle> descendants = windows.descendantWindows(window);
    EXPECT_FALSE(descendants.isEmpty());
    EXPECT_FALSE(descendants.contains(window));
}

TEST_F(WindowsTest, TitlesAndClassesFromTheirProperties) {
    BareWindow bare;
    // \xe9 is é in Latin-1. WM_NAME of type STRING must be read as Latin-1, not as UTF-8.
    bare.setProperty("WM_NAME", "STRING", QByteArray("Caf\xe9 latin-1"));
    // WM_CLASS holds the instance and then the class, each ending in NUL: 10+1+7+1 = 19 bytes. The
    // length is given so that both NULs stay in the value, and windowClass must return the second
    // part.
    bare.setProperty("WM_CLASS", "STRING", QByteArray("vbinstance\0VbClass\0", 19));
    EXPECT_EQ(windows.windowTitle(bare.id()), QStringLiteral("Café latin-1"));
    EXPECT_EQ(windows.windowClass(bare.id()), QStringLiteral("VbClass"));
    // Once _NET_WM_NAME is set, it wins over the WM_NAME set earlier.
    bare.setProperty("_NET_WM_NAME", "UTF8_STRING", QStringLiteral("Grüße €").toUtf8());
    EXPECT_EQ(windows.windowTitle(bare.id()), QStringLiteral("Grüße €"));
    // Unmapped and never managed: not shown.
    EXPECT_FALSE(windows.isWindowVisible(bare.id()));

    // No such window: empty answers, no error.
    EXPECT_EQ(windows.windowTitle(0x7FFFFF0), QString());
    // This id names no window here, so every lookup must come back empty without an error.
    EXPECT_EQ(windows.windowClass(0x7FFFFF0), QString());
    EXPECT_FALSE(windows.isWindowVisible(0x7FFFFF0));
    EXPECT_EQ(windows.windowProcessId(0x7FFFFF0), 0);
    // Pid 0 has no executable.
    EXPECT_EQ(windows.processExecutable(0), QString());
}

TEST_F(WindowsTest, OwnWindowsAreKnownByTheirProcess) {
    // Without _NET_WM_PID the X server itself says which process owns it.
    BareWindow bare;
    // BareWindow's connection belongs to this process, so the server must name the test program's
    // own pid.
    EXPECT_EQ(windows.windowProcessId(bare.id()), QCoreApplication::applicationPid());
    EXPECT_TRUE(windows.isOwnWindow(bare.id()));
    EXPECT_EQ(windows.processExecutable(QCoreApplication::applicationPid()),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    // Shown through Qt's own connection, which X11Windows does not share, and found by title once
    // mapped.
    QRasterWindow qtWindow;
    qtWindow.setTitle(QStringLiteral("a window of this program"));
    qtWindow.resize(200, 100);
    qtWindow.show();
    const WindowHandle shown = waitForWindow(windows, qtWindow.title());
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(windows.isOwnWindow(shown));
}

TEST_F(WindowsTest, ActivatesRaisesMinimisesAndRestores) {
    TextWindow text(windows, QStringLiteral("first window"));
    const QString title = QStringLiteral("second window");
    Client xterm(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-e"),
                                           QStringLiteral("sleep"), QStringLiteral("600")});
    const WindowHandle second = waitForWindow(windows, title);
    ASSERT_NE(text.window(), 0u);
    ASSERT_NE(second, 0u);

    ASSERT_TRUE(windows.activateWindow(text.window()));
    EXPECT_EQ(windows.foregroundWindow(), text.window());
    // Focus is checked at once; stacking is waited for, because the window manager restacks on its
    // own schedule.
    EXPECT_TRUE(waitUntil([&] { return windows.topLevelWindows().value(0) == text.window(); }));

    // Raising changes the stacking, not the focus.
    windows.raiseWindow(second);
    EXPECT_TRUE(waitUntil([&] { return windows.topLevelWindows().value(0) == second; }));
    // Raising the xterm must leave the text window focused.
    EXPECT_EQ(windows.foregroundWindow(), text.window());

    ASSERT_TRUE(windows.activateWindow(second));
    EXPECT_EQ(windows.foregroundWindow(), second);

    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("windowminimize"), QString::number(second)}));
    ASSERT_TRUE(waitUntil([&] { return windows.isMinimized(second); }));
    // Minimised is still shown (on the taskbar), as Windows counts it.
    EXPECT_TRUE(windows.isWindowVisible(second));
    windows.restoreWindow(second);
    // isMinimized is read right after restoreWindow, while focus is waited for.
    EXPECT_FALSE(windows.isMinimized(second));
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() == second; }));

    // 0 names no window, so activation must fail.
    EXPECT_FALSE(windows.activateWindow(0));
}

TEST_F(WindowsTest, PointerStandsInForTheCaretAndScreensComeFromQt) {
    // X11 gives no caret position, so the pointer's position is what caretPosition must report.
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                    QStringLiteral("123"), QStringLiteral("456")}));
    EXPECT_TRUE(waitUntil([&] { return windows.pointerPosition() == QPoint(123, 456); }));
    EXPECT_EQ(windows.caretPosition(), std::optional<QPoint>(QPoint(123, 456)));

    // run-with-xvfb.sh makes one 1280x1024 screen.
    EXPECT_EQ(windows.screenGeometry(QPoint(10, 10)), QRect(0, 0, 1280, 1024));
    const QRect work = windows.workArea(QPoint(10, 10));
    // The work area may leave out panels, so it only needs to be non-empty and inside the
    // 1280x1024 screen.
    EXPECT_FALSE(work.isEmpty());
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(work));
}

TEST_F(WindowsTest, MakeWindowActiveBringsAnotherWindowForward) {
    TextWindow first(windows, QStringLiteral("window to bring forward"));
    TextWindow second(windows, QStringLiteral("window in front"));
    ASSERT_NE(first.window(), 0u);
    ASSERT_NE(second.window(), 0u);
    ASSERT_TRUE(windows.activateWindow(second.window()));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                    QStringLiteral("300"), QStringLiteral("400")}));
    ASSERT_TRUE(waitUntil([&] { return windows.pointerPosition() == QPoint(300, 400); }));

    // (-1, -1) marks the caret as not written, so the test can tell whether makeWindowActive read
    // one.
    QPoint caret(-1, -1);
    makeWindowActive(windows, first.window(), caret);
    EXPECT_EQ(windows.foregroundWindow(), first.window());
    EXPECT_EQ(windows.topLevelWindows().value(0), first.window());
    // Another program was in front: its "caret" (the pointer) was read.
    EXPECT_EQ(caret, QPoint(300, 400));

    // A minimised window is only restored.
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("windowminimize"), QString::number(second.window())}));
    ASSERT_TRUE(waitUntil([&] { return windows.isMinimized(second.window()); }));
    caret = QPoint(-1, -1);
    // Because the target is minimised, it is restored without the caret being read.
    makeWindowActive(windows, second.window(), caret);
    EXPECT_FALSE(windows.isMinimized(second.window()));
    // The caret keeps its marker, which shows nothing was read.
    EXPECT_EQ(caret, QPoint(-1, -1));
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() == second.window(); }));
}

// The window manager's active-window hint is watched through notices: each
// activation is told, and nothing comes once the watch is dropped.
TEST_F(WindowsTest, ForegroundChangesAreToldByTheWindowManager) {
    TextWindow first(windows, QStringLiteral("first watched window"));
    TextWindow second(windows, QStringLiteral("second watched window"));
    ASSERT_NE(first.window(), 0u);
    ASSERT_NE(second.window(), 0u);
    // notices counts the calls; seen records the foreground window at the latest call.
    int notices = 0;
    WindowHandle seen = 0;
    ASSERT_TRUE(windows.watchForeground([&] {
        ++notices;
        seen = windows.foregroundWindow();
    }));
    ASSERT_TRUE(windows.activateWindow(first.window()));
    EXPECT_TRUE(waitUntil([&] {
        // Pumping events here as well gives pending notices another chance to arrive before the
        // check.
        QCoreApplication::processEvents();
        return seen == first.window();
    }));
    ASSERT_TRUE(windows.activateWindow(second.window()));
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return seen == second.window();
    }));
    // At least one notice per activation; extra notices are allowed.
    EXPECT_GE(notices, 2);

    // An empty function drops the watch.
    ASSERT_TRUE(windows.watchForeground({}));
    const int before = notices;
    ASSERT_TRUE(windows.activateWindow(first.window()));
    // 300 ms without a notice after an activation is taken to mean the watch is gone, so waitUntil
    // must return false.
    EXPECT_FALSE(waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return notices != before;
        },
        300));
}

TEST_F(WindowsTest, HandleFromTitleFindsVisibleWindowsByTheirExactTitle) {
    TextWindow shown(windows, QStringLiteral("Exact Title Window"));
    ASSERT_NE(shown.window(), 0u);
    EXPECT_EQ(handleFromTitle(windows, QStringLiteral("Exact Title Window")), shown.window());
    // Matching is case-sensitive and needs the whole title; a prefix doesn't match.
    EXPECT_EQ(handleFromTitle(windows, QStringLiteral("exact title window")), 0u);
    EXPECT_EQ(handleFromTitle(windows, QStringLiteral("Exact Title")), 0u);

    // A window that was shown and then hidden, and one never shown.
    BareWindow hidden;
    hidden.setProperty("WM_NAME", "STRING", QByteArray("a hidden window"));
    // Mapped through its own connection. The window manager may take a moment to manage it, hence
    // the wait below.
    hidden.map();
    ASSERT_TRUE(waitUntil([&] {
        return handleFromTitle(windows, QStringLiteral("a hidden window")) == hidden.id();
    }));
    hidden.withdraw();
    // The window must leave topLevelWindows before the title lookup is checked, or a stale listing
    // could hide the result.
    ASSERT_TRUE(waitUntil([&] { return !windows.topLevelWindows().contains(hidden.id()); }));
    EXPECT_EQ(handleFromTitle(windows, QStringLiteral("a hidden window")), 0u);
    // This window is never mapped, so its title must not be found.
    BareWindow never;
    never.setProperty("WM_NAME", "STRING", QByteArray("a window never shown"));
    EXPECT_EQ(handleFromTitle(windows, QStringLiteral("a window never shown")), 0u);
}

} // namespace
