/*
 * Tests KeystrokeSender against the simulated desktop's keyboard. sendKeyCodes reads its text as a
 * mix of characters and escape codes that press, hold or release modifiers or name special keys,
 * while typeText types every character of a clip as itself. Each test clears the keyboard log
 * before the call it checks, then compares the logged key events and, where it matters, the text
 * that reached the focused Editor window. The parameterised table pins the exact event list for
 * each code. The single tests cover layout mapping, skipping when unmapped characters cannot be
 * typed, pumping, and modifier state across calls.
 */
#include "delivery/KeystrokeSender.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

using Events = QList<SimKeyEvent>;

// Builds an expected key-down event. The scan code defaults to 0, which the rows use for events
// that go out without one, such as the automatic Shift of a capital letter.
SimKeyEvent down(unsigned key, unsigned scan = 0) {
    return SimKeyEvent::down(key, scan);
}
SimKeyEvent up(unsigned key, unsigned scan = 0) {
    return SimKeyEvent::up(key, scan);
}

// US scan codes of the keys below.
constexpr unsigned kShiftScan = 0x2A, kCtrlScan = 0x1D, kAltScan = 0x38, kAScan = 0x1E,
                   kVScan = 0x2F, kEScan = 0x12;

// Each test gets a fresh SimDesktop with one window, Editor, in front, so typed text lands there
// and can be read back.
class KeystrokeSenderTest : public ::testing::Test {
protected:
    KeystrokeSenderTest() {
        editor = desktop.windows().createWindow({.title = QStringLiteral("Editor")});
        desktop.windows().setForeground(editor);
    }

    // Returns only the events of this one call, because the log is cleared first and earlier sends
    // in the same test drop out.
    Events sent(const QString &text) {
        desktop.keyboard().clearLog();
        sendKeys.sendKeyCodes(text);
        return desktop.keyboard().keyEvents();
    }

    SimDesktop desktop;
    // Members initialise in declaration order, so desktop exists before its keyboard is handed to
    // the sender here.
    KeystrokeSender sendKeys{desktop.keyboard()};
    WindowHandle editor = 0;
};

// One row of the code table: name labels the test instance, text goes to sendKeyCodes, and
// expected is the complete event list it must produce.
struct SendCase {
    const char *name;
    QString text;
    Events expected;
};

// Lets gtest print a failing row by its name instead of the raw bytes of the struct.
void PrintTo(const SendCase &c, std::ostream *out) {
    *out << c.name;
}

class SendTable : public KeystrokeSenderTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTable, ProducesExactlyTheseKeyEvents) {
    EXPECT_EQ(sent(GetParam().text), GetParam().expected);
}

// The lambda names each instance after its row, as in
// CodeTable/SendTable.ProducesExactlyTheseKeyEvents/paste. Row names therefore have to stay unique
// and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    CodeTable, SendTable,
    ::testing::Values(
        // Ctrl+V: the V gets no modifiers of its own while Ctrl is held.
        SendCase{"paste",
                 u"\u00FCv\u00FD"_s,
                 {down(vk::Control, kCtrlScan), down('V', kVScan), up('V', kVScan),
                  up(vk::Control, kCtrlScan)}},
        // The Alt release is sent although Alt is not down.
        SendCase{"relayPaste",
                 u"\u00FF\u00FCv\u00FD"_s,
                 {up(vk::Menu, kAltScan), down(vk::Control, kCtrlScan), down('V', kVScan),
                  up('V', kVScan), up(vk::Control, kCtrlScan)}},
        SendCase{"capitalTakesAutomaticShift",
                 u"A"_s,
                 {down(vk::Shift), down('A', kAScan), up('A', kAScan), up(vk::Shift)}},
        SendCase{"shiftFromEscapeCodes",
                 u"\u00FAa\u00FB"_s,
                 {down(vk::Shift, kShiftScan), down('A', kAScan), up('A', kAScan),
                  up(vk::Shift, kShiftScan)}},
        // Held Ctrl suppresses the automatic Shift of "A" too.
        SendCase{"heldSuppressesAutomaticShift",
                 u"\u00FCA\u00FD"_s,
                 {down(vk::Control, kCtrlScan), down('A', kAScan), up('A', kAScan),
                  up(vk::Control, kCtrlScan)}},
        // One flag for all three: releasing Alt ends the hold Ctrl started.
        SendCase{"anyReleaseEndsTheHold",
                 u"\u00FC\u00FFA"_s,
                 {down(vk::Control, kCtrlScan), up(vk::Menu, kAltScan), down(vk::Shift),
                  down('A', kAScan), up('A', kAScan), up(vk::Shift)}},
        SendCase{"pressedModifierStaysDown", u"\u00FE"_s, {down(vk::Menu, kAltScan)}},
        SendCase{"eAcuteIsF6", u"\u00E9"_s, {down(0x75, 0x40), up(0x75, 0x40)}},
        SendCase{"firstAndLastFunctionKeys",
                 u"\u00E4\u00EF"_s,
                 {down(vk::F1, 0x3B), up(vk::F1, 0x3B), down(vk::F12, 0x58), up(vk::F12, 0x58)}},
        SendCase{"nTildeIsEnd", u"\u00F1"_s, {down(vk::End, 0x4F), up(vk::End, 0x4F)}},
        SendCase{"homeAndDelete",
                 u"\u00F0\u00F9"_s,
                 {down(vk::Home, 0x47), up(vk::Home, 0x47), down(vk::Delete, 0x53),
                  up(vk::Delete, 0x53)}},
        SendCase{"carriageReturnIsEnter", u"\r"_s, {down(vk::Return, 0x1C), up(vk::Return, 0x1C)}},
        SendCase{"tabIsTab", u"\t"_s, {down(vk::Tab, 0x0F), up(vk::Tab, 0x0F)}},
        // 10 is no key of its own: the value is sent as it is.
        SendCase{"lineFeedIsVirtualKey10", u"\n"_s, {down(0x0A), up(0x0A)}},
        SendCase{"punctuationThroughTheLayout",
                 u"+;"_s,
                 {down(vk::Shift), down(vk::OemPlus, 0x0D), up(vk::OemPlus, 0x0D), up(vk::Shift),
                  down(vk::Oem1, 0x27), up(vk::Oem1, 0x27)}},
        // The US layout has no euro key: the unmapped path types it.
        SendCase{"euroUnmapped", u"\u20AC"_s, {SimKeyEvent::unmapped(0x20AC)}},
        SendCase{"surrogatePairIsOneCharacter", u"\U0001F600"_s, {SimKeyEvent::unmapped(0x1F600)}},
        SendCase{"empty", QString(), {}}),
    [](const ::testing::TestParamInfo<SendCase> &info) { return std::string(info.param.name); });

// With a layout entry for the euro, the sender takes the mapped path. The entry's modifiers go
// down before E and come up in reverse order, and the editor receives the euro sign.
TEST_F(KeystrokeSenderTest, EuroThroughALayoutThatHasIt) {
    desktop.keyboard().mapCharacter(u'\u20AC', 0x0645); // AltGr (Ctrl+Alt) + E
    EXPECT_EQ(sent(u"\u20AC"_s), (Events{down(vk::Control), down(vk::Menu), down('E', kEScan),
                                         up('E', kEScan), up(vk::Menu), up(vk::Control)}));
    EXPECT_EQ(desktop.windows().text(editor), u"\u20AC"_s);
}

// Without the capability, an unmapped character produces no events at all, while the characters
// around it still go out.
TEST_F(KeystrokeSenderTest, UnmappableCharacterIsSkippedWithoutTheCapability) {
    desktop.keyboard().setCanTypeUnmappedCharacters(false);
    EXPECT_EQ(sent(u"a\u20ACb"_s),
              (Events{down('A', kAScan), up('A', kAScan), down('B', 0x30), up('B', 0x30)}));
    EXPECT_EQ(desktop.windows().text(editor), u"ab"_s);
}

// log() is checked here rather than keyEvents(), so the pump events show. One pump follows the
// last event of each character: after the Ctrl down of the first code, and after the up of b.
TEST_F(KeystrokeSenderTest, PumpsAfterEveryCharacter) {
    desktop.keyboard().clearLog();
    sendKeys.sendKeyCodes(u"\u00FCb"_s);
    const SimKeyEvent pump = SimKeyEvent::pump();
    EXPECT_EQ(desktop.keyboard().log(),
              (Events{down(vk::Control, kCtrlScan), pump, down('B', 0x30), up('B', 0x30), pump}));
}

// The held flag lasts for one sendKeyCodes call only. In the second call "A" gets its automatic
// Shift again, even though Ctrl is still physically down from the first call, which never released
// it.
TEST_F(KeystrokeSenderTest, HeldFlagDoesNotCarryOverToTheNextCall) {
    sendKeys.sendKeyCodes(u"\u00FC"_s);
    EXPECT_EQ(sent(u"A"_s),
              (Events{down(vk::Shift), down('A', kAScan), up('A', kAScan), up(vk::Shift)}));
    // The Ctrl of the first call is still down: the "A" reached the window as
    // Ctrl+Shift+A and typed nothing.
    EXPECT_TRUE(desktop.keyboard().isKeyDown(vk::Control));
    EXPECT_EQ(desktop.windows().text(editor), QString());
}

// \r reaches the editor as a newline, and the paste sequence inserts the text another program put
// on the clipboard. Afterwards no modifier is left down.
TEST_F(KeystrokeSenderTest, TypesIntoTheFocusedWindowAndPastes) {
    sendKeys.sendKeyCodes(u"Hi, you!\r"_s);
    desktop.clipboard().setFromOtherProgram({.text = u"pasted"_s});
    sendKeys.sendKeyCodes(u"\u00FFz\u00FCv\u00FD"_s);
    EXPECT_EQ(desktop.windows().text(editor), u"Hi, you!\nzpasted"_s);
    EXPECT_EQ(desktop.keyboard().modifiersDown(), 0u);
}

// With Ctrl and Alt held by the user, an x is a chord and types nothing. The three codes sent next
// are the release codes the table rows show for Alt, Ctrl and Shift, and after them the next x
// arrives as text.
TEST_F(KeystrokeSenderTest, ReleasingModifiersTheUserHoldsLetsTextThrough) {
    desktop.keyboard().userHolds(ModControl | ModAlt);
    sendKeys.sendKeyCodes(u"x"_s);
    EXPECT_EQ(desktop.windows().text(editor), QString()); // Ctrl+Alt+X is no text
    for (const QString &release : {u"\u00FF"_s, u"\u00FD"_s, u"\u00FB"_s})
        sendKeys.sendKeyCodes(release);
    sendKeys.sendKeyCodes(u"x"_s);
    EXPECT_EQ(desktop.windows().text(editor), u"x"_s);
}

// typeText types a clip's own text: escape codes are characters like any other.
TEST_F(KeystrokeSenderTest, SendTextTypesEveryCharacterAsItself) {
    // The escape codes come out as their own characters. \r\n shows as one newline, BEL adds
    // nothing, and the surrogate pair arrives as one character. The loop checks that no Ctrl or
    // Alt event was sent at any point.
    const QString text = u"\u00FC\u00E9 \u00F1\r\nA\tb\nc\u0007d\re\U0001F600"_s;
    desktop.keyboard().clearLog();
    sendKeys.typeText(text);
    EXPECT_EQ(desktop.windows().text(editor), u"\u00FC\u00E9 \u00F1\nA\tb\ncde\U0001F600"_s);
    for (const SimKeyEvent &event : desktop.keyboard().keyEvents()) {
        EXPECT_NE(event.virtualKey, vk::Control) << event;
        EXPECT_NE(event.virtualKey, vk::Menu) << event;
    }
    EXPECT_EQ(desktop.keyboard().modifiersDown(), 0u);
}

// \r\n becomes a single Return press, capital B gets the automatic Shift, and é, which the US
// layout does not map, goes the unmapped path.
TEST_F(KeystrokeSenderTest, SendTextExactEvents) {
    desktop.keyboard().clearLog();
    sendKeys.typeText(u"a\r\nB\u00E9"_s);
    EXPECT_EQ(desktop.keyboard().keyEvents(),
              (Events{down('A', kAScan), up('A', kAScan), down(vk::Return, 0x1C),
                      up(vk::Return, 0x1C), down(vk::Shift), down('B', 0x30), up('B', 0x30),
                      up(vk::Shift), SimKeyEvent::unmapped(0xE9)}));
}

// typeText releases the Ctrl the user holds before typing and leaves Caps Lock on as it found it.
// The text still arrives in its own case, "Ab".
TEST_F(KeystrokeSenderTest, SendTextReleasesHeldKeysAndRestoresCapsLock) {
    desktop.keyboard().setCapsLock(true);
    desktop.keyboard().userHolds(ModControl);
    sendKeys.typeText(u"Ab"_s);
    EXPECT_EQ(desktop.windows().text(editor), u"Ab"_s);
    EXPECT_TRUE(desktop.keyboard().capsLock());
    EXPECT_FALSE(desktop.keyboard().isKeyDown(vk::Control));
}

// typeText uses the same skip rule: é and € vanish, and the mappable letters arrive in order.
TEST_F(KeystrokeSenderTest, SendTextSkipsWhatCannotBeTypedWithoutTheCapability) {
    desktop.keyboard().setCanTypeUnmappedCharacters(false);
    sendKeys.typeText(u"a\u00E9b\u20ACc"_s);
    EXPECT_EQ(desktop.windows().text(editor), u"abc"_s);
}

} // namespace
} // namespace vb
