#include "InputTestSupport.h"

#include "platform/PlatformTypes.h"
#include "platform/x11/X11Hotkeys.h"
#include "platform/x11/X11Windows.h"

#include <QList>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <memory>

using namespace vb;
using namespace vb::test;

namespace {

struct DisplayClose {
    void operator()(Display *d) const { XCloseDisplay(d); }
};
struct XcbDisconnect {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// The lock keys as the server has them: NumLock and CapsLock are locked and
// unlocked directly, as a user's keyboard would leave them.
class LockKeys {
public:
    LockKeys()
        : m_display(XOpenDisplay(nullptr)) {
        numLock = XkbKeysymToModifiers(m_display.get(), XK_Num_Lock);
        alt = XkbKeysymToModifiers(m_display.get(), XK_Alt_L);
    }
    ~LockKeys() { set(0); }
    void set(unsigned locked) {
        XkbLockModifiers(m_display.get(), XkbUseCoreKbd, numLock | LockMask, locked);
        XSync(m_display.get(), False);
    }
    unsigned keycode(KeySym keysym) { return XKeysymToKeycode(m_display.get(), keysym); }
    unsigned numLock = 0;
    unsigned alt = 0;

private:
    std::unique_ptr<Display, DisplayClose> m_display;
};

// Another client on the desktop that takes key grabs of its own.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
    }
    // True when the server granted the grab.
    bool grab(unsigned keycode, unsigned modifiers) {
        const auto cookie =
            xcb_grab_key_checked(m_connection.get(), 1, m_root, uint16_t(modifiers),
                                 xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection.get(), cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrabAll() {
        xcb_ungrab_key(m_connection.get(), XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
        // A round trip: the ungrab has happened when the reply comes.
        std::free(xcb_get_input_focus_reply(m_connection.get(),
                                            xcb_get_input_focus(m_connection.get()), nullptr));
    }

private:
    std::unique_ptr<xcb_connection_t, XcbDisconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
};

class HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hotkeys.isValid());
        hotkeys.setHotkeyHandler([this](int id) { pressed.append(id); });
    }
    // Presses a key combination with xdotool and waits until the handler has
    // seen `expectedId`.
    bool pressAndWait(const QString &keys, int expectedId) {
        const qsizetype before = pressed.count(expectedId);
        return runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) &&
               waitUntil([&] { return pressed.count(expectedId) > before; });
    }

    X11Windows windows;
    X11Hotkeys hotkeys;
    QList<int> pressed;
};

TEST_F(HotkeysTest, FiresWhileAnotherWindowHasTheFocusWhateverTheLockKeys) {
    TextWindow target(windows, QStringLiteral("hotkey target"));
    ASSERT_NE(target.window(), 0u);
    ASSERT_TRUE(windows.activateWindow(target.window()));

    ASSERT_TRUE(hotkeys.registerHotKey(1, ModControl | ModAlt, 'A'));
    ASSERT_TRUE(hotkeys.registerHotKey(2, ModControl | ModAlt, 'B'));
    LockKeys locks;
    ASSERT_NE(locks.numLock, 0u);
    for (const unsigned locked :
         {0u, locks.numLock, unsigned(LockMask), locks.numLock | LockMask}) {
        SCOPED_TRACE(locked);
        locks.set(locked);
        EXPECT_TRUE(pressAndWait(QStringLiteral("ctrl+alt+a"), 1));
    }
    locks.set(0);
    // Only the registered combination: with Shift added it is another key.
    EXPECT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+a")}));
    EXPECT_TRUE(pressAndWait(QStringLiteral("ctrl+alt+b"), 2));
    EXPECT_EQ(pressed.count(1), 4);

    // Unregistered, the press goes nowhere near the handler; the press of B
    // after it shows the handler would have seen it by then.
    ASSERT_TRUE(hotkeys.unregisterHotKey(1));
    EXPECT_FALSE(hotkeys.unregisterHotKey(1));
    EXPECT_TRUE(
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+a")}));
    EXPECT_TRUE(pressAndWait(QStringLiteral("ctrl+alt+b"), 2));
    EXPECT_EQ(pressed.count(1), 4);
}

TEST_F(HotkeysTest, FunctionAndNavigationKeys) {
    ASSERT_TRUE(hotkeys.registerHotKey(10, 0, vk::F1 + 8)); // F9
    ASSERT_TRUE(hotkeys.registerHotKey(11, ModShift, vk::Home));
    ASSERT_TRUE(hotkeys.registerHotKey(12, ModAlt, vk::Up));
    EXPECT_TRUE(pressAndWait(QStringLiteral("F9"), 10));
    EXPECT_TRUE(pressAndWait(QStringLiteral("shift+Home"), 11));
    EXPECT_TRUE(pressAndWait(QStringLiteral("alt+Up"), 12));
    EXPECT_FALSE(hotkeys.registerHotKey(13, 0, 0xFF)); // no such key
}

TEST_F(HotkeysTest, CombinationsHeldElsewhereAreNotRegistered) {
    LockKeys locks;
    const unsigned q = locks.keycode(XK_q);
    const unsigned ctrlAlt = ControlMask | locks.alt;
    OtherClient other;

    // Another program holds the plain combination.
    ASSERT_TRUE(other.grab(q, ctrlAlt));
    EXPECT_FALSE(hotkeys.registerHotKey(3, ModControl | ModAlt, 'Q'));
    other.ungrabAll();

    // It holds only the NumLock variant: the variants this service had
    // already grabbed are given back.
    ASSERT_TRUE(other.grab(q, ctrlAlt | locks.numLock));
    EXPECT_FALSE(hotkeys.registerHotKey(3, ModControl | ModAlt, 'Q'));
    OtherClient third;
    EXPECT_TRUE(third.grab(q, ctrlAlt));
    EXPECT_TRUE(third.grab(q, ctrlAlt | LockMask));
    third.ungrabAll();
    other.ungrabAll();

    // Free again, the service gets it, and then the others cannot.
    ASSERT_TRUE(hotkeys.registerHotKey(3, ModControl | ModAlt, 'Q'));
    EXPECT_FALSE(other.grab(q, ctrlAlt));
    EXPECT_FALSE(other.grab(q, ctrlAlt | LockMask | locks.numLock));
    // One combination, one id, within the service as well.
    EXPECT_FALSE(hotkeys.registerHotKey(4, ModControl | ModAlt, 'Q'));
    EXPECT_FALSE(hotkeys.registerHotKey(3, ModShift, 'W'));
    ASSERT_TRUE(hotkeys.unregisterHotKey(3));
    EXPECT_TRUE(other.grab(q, ctrlAlt));
}

TEST_F(HotkeysTest, FollowsKeyboardMappingChanges) {
    ASSERT_TRUE(hotkeys.registerHotKey(5, ModControl | ModAlt, 'Y'));
    EXPECT_TRUE(pressAndWait(QStringLiteral("ctrl+alt+y"), 5));
    // On a German layout Y and Z trade places: the hotkey follows the letter
    // once the service has seen the change (the grab on the new key shows it).
    for (const char *layout : {"de", "us"}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(runTool(QStringLiteral("setxkbmap"), {QString::fromLatin1(layout)}));
        LockKeys keys;
        const unsigned y = keys.keycode(XK_y);
        OtherClient other;
        EXPECT_TRUE(waitUntil([&] {
            if (!other.grab(y, ControlMask | keys.alt))
                return true;
            other.ungrabAll();
            return false;
        }));
        EXPECT_TRUE(pressAndWait(QStringLiteral("ctrl+alt+y"), 5));
    }
    EXPECT_EQ(pressed.count(5), 3);
}

} // namespace
