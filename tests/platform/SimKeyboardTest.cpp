/*
 * Checks the simulated keyboard first against a US layout's key and scan-code answers, then drives
 * it with synthetic key events into a focused editor window. Taps become text according to Shift,
 * CapsLock and Control, while a registered hotkey takes its combination at the next pump instead
 * of reaching the window. Hotkey registration is checked against combinations held by another
 * program, ids and combinations already in use, and unknown keys. beginTyping and endTyping
 * release the user's held modifiers and switch CapsLock off and back on around typing.
 */
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

using Events = QList<SimKeyEvent>;

// What VkKeyScanW and MapVirtualKeyW answer on a US layout. Where several
// keys type a character the first in the layout's own search order wins:
// the main keys before the keypad.
TEST(SimUsLayoutTest, KeysAndScanCodesOfAUsKeyboard) {
    SimDesktop desktop;
    SimKeyboard &keyboard = desktop.keyboard();
    // 'A' and '!' expect their plain keys' values plus 0x100 ('a' 0x041 gives 0x141, '1' 0x031
    // gives 0x131); -1 is expected for characters no key on the layout types.
    const std::pair<char16_t, short> keys[] = {
        {u'a', 0x041},  {u'A', 0x141},  {u'1', 0x031}, {u'!', 0x131},  {u'@', 0x132},
        {u'+', 0x1BB},  {u'-', 0x0BD},  {u'*', 0x138}, {u'/', 0x0BF},  {u'.', 0x0BE},
        {u'"', 0x1DE},  {u'|', 0x1DC},  {u' ', 0x020}, {u'\r', 0x00D}, {u'\n', 0x20D},
        {u'\t', 0x009}, {u'\b', 0x008}, {0x1B, 0x01B}, {0x7F, 0x208},  {u'é', -1},
        {u'€', -1},     {0xF000, -1}};
    // The streamed code point names the failing character in the test output.
    for (const auto &[character, key] : keys)
        EXPECT_EQ(keyboard.vkKeyScan(character), key) << "U+" << std::hex << unsigned(character);

    // 0xFF is expected to map to 0, as a key the table does not know.
    const std::pair<unsigned, unsigned> scanCodes[] = {{'A', 0x1E},
                                                       {'V', 0x2F},
                                                       {'1', 0x02},
                                                       {'0', 0x0B},
                                                       {vk::Shift, 0x2A},
                                                       {vk::RShift, 0x36},
                                                       {vk::Control, 0x1D},
                                                       {vk::Menu, 0x38},
                                                       {vk::Home, 0x47},
                                                       {vk::End, 0x4F},
                                                       {vk::Delete, 0x53},
                                                       {vk::Return, 0x1C},
                                                       {vk::F1, 0x3B},
                                                       {0x75, 0x40},
                                                       {0x7A, 0x57},
                                                       {vk::F12, 0x58},
                                                       {vk::Oem3, 0x29},
                                                       {vk::OemPlus, 0x0D},
                                                       {0xFF, 0}};
    for (const auto &[key, scan] : scanCodes)
        EXPECT_EQ(keyboard.mapVirtualKey(key), scan) << "VK 0x" << std::hex << key;
}

class SimKeyboardTest : public ::testing::Test {
protected:
    SimKeyboardTest() {
        // Every test types into this window, which is in the foreground from the start.
        editor = desktop.windows().createWindow({.title = u"Editor"_s});
        desktop.windows().setForeground(editor);
    }

    // A tap is a press followed by a release; keybdEvent's third argument is false for the press
    // and true for the release.
    void tap(unsigned key) {
        keyboard.keybdEvent(key, 0, false);
        keyboard.keybdEvent(key, 0, true);
    }
    QString typed() { return desktop.windows().text(editor); }

    SimDesktop desktop;
    SimKeyboard &keyboard = desktop.keyboard();
    WindowHandle editor = 0;
};

TEST_F(SimKeyboardTest, KeysBecomeTextInTheFocusedWindow) {
    tap('H');
    keyboard.keybdEvent(vk::LShift, 0, false);
    tap('I');
    tap('1');
    keyboard.keybdEvent(vk::LShift, 0, true);
    tap(vk::Return);
    tap('X');
    tap(vk::Back);
    keyboard.setCapsLock(true);
    tap('A');
    keyboard.keybdEvent(vk::Shift, 0, false);
    tap('B');
    keyboard.keybdEvent(vk::Shift, 0, true);
    keyboard.keybdEvent(vk::Control, 0, false);
    tap('C'); // a shortcut, not text
    keyboard.keybdEvent(vk::Control, 0, true);
    EXPECT_EQ(typed(), u"hI!\nAb"_s);
}

TEST_F(SimKeyboardTest, OwnHotkeyTakesTheSyntheticKeysAtTheNextPump) {
    QList<int> pressed;
    desktop.hotkeys().setHotkeyHandler([&](int id) { pressed.append(id); });
    ASSERT_TRUE(desktop.hotkeys().registerHotKey(7, ModControl, 'V'));
    desktop.clipboard().setFromOtherProgram({.text = u"clip"_s});

    keyboard.keybdEvent(vk::Control, 0, false);
    tap('V');
    keyboard.keybdEvent(vk::Control, 0, true);
    // The key events are only queued; the hotkey fires at the flush below, and its combination is
    // taken rather than typed into the editor.
    EXPECT_TRUE(pressed.isEmpty());
    keyboard.flush();
    EXPECT_EQ(pressed, QList<int>{7});
    EXPECT_EQ(typed(), QString());

    // Once unregistered, Control+V reaches the editor, which pastes the clipboard text.
    ASSERT_TRUE(desktop.hotkeys().unregisterHotKey(7));
    keyboard.keybdEvent(vk::Control, 0, false);
    tap('V');
    keyboard.keybdEvent(vk::Control, 0, true);
    EXPECT_EQ(typed(), u"clip"_s);
}

TEST_F(SimKeyboardTest, HotkeyRegistration) {
    SimHotkeys &hotkeys = desktop.hotkeys();
    QList<int> pressed;
    hotkeys.setHotkeyHandler([&](int id) { pressed.append(id); });
    hotkeys.holdByOtherProgram(ModAlt, vk::Up);

    EXPECT_FALSE(hotkeys.registerHotKey(1, ModAlt, vk::Up)); // another program has it
    EXPECT_TRUE(hotkeys.registerHotKey(1, ModAlt, vk::Down));
    EXPECT_FALSE(hotkeys.registerHotKey(1, ModAlt, 'Q'));               // id in use
    EXPECT_FALSE(hotkeys.registerHotKey(2, ModAlt, vk::Down));          // combination in use
    EXPECT_FALSE(hotkeys.registerHotKey(3, ModControl | ModAlt, 0xFF)); // no such key
    EXPECT_TRUE(hotkeys.registerHotKey(4, ModControl | ModAlt, 'A'));

    // press reports whether a registered combination matched and calls the handler with its id;
    // Control alone does not match id 4, so the handler sees 4 and then 1.
    EXPECT_TRUE(hotkeys.press(ModControl | ModAlt, 'A'));
    EXPECT_FALSE(hotkeys.press(ModControl, 'A'));
    EXPECT_TRUE(hotkeys.press(ModAlt, vk::Down));
    EXPECT_EQ(pressed, (QList<int>{4, 1}));
    // Id 2 was never registered, so unregistering it fails.
    EXPECT_FALSE(hotkeys.unregisterHotKey(2));
}

TEST_F(SimKeyboardTest, TypingReleasesTheUsersKeysAndRestoresCapsLock) {
    keyboard.setCapsLock(true);
    keyboard.userHolds(ModControl | ModShift);
    keyboard.keybdEvent(vk::Menu, 0, false); // pressed by the program: stays down
    keyboard.clearLog();

    // beginTyping releases the user's Control and Shift and taps CapsLock off, leaving only the
    // program's own Alt down; endTyping taps CapsLock again to turn it back on.
    keyboard.beginTyping();
    EXPECT_FALSE(keyboard.capsLock());
    EXPECT_EQ(keyboard.modifiersDown(), unsigned(ModAlt));
    keyboard.endTyping();
    EXPECT_TRUE(keyboard.capsLock());
    EXPECT_EQ(keyboard.keyEvents(),
              (Events{SimKeyEvent::up(vk::Control, 0x1D), SimKeyEvent::up(vk::Shift, 0x2A),
                      SimKeyEvent::down(vk::Capital, 0x3A), SimKeyEvent::up(vk::Capital, 0x3A),
                      SimKeyEvent::down(vk::Capital, 0x3A), SimKeyEvent::up(vk::Capital, 0x3A)}));

    // CapsLock that was off stays off.
    keyboard.clearLog();
    keyboard.setCapsLock(false);
    keyboard.beginTyping();
    keyboard.endTyping();
    EXPECT_TRUE(keyboard.keyEvents().isEmpty());
}

} // namespace
} // namespace vb
