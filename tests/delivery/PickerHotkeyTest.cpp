/*
 * Tests the paste picker's hotkey. parseShortcut turns the options dialog's text into a chord of
 * modifiers and a key, or into nothing. registerHotkey reads the PastePicker and PPickerHK
 * settings, registers the chord under an atom-backed id, and drops its previous registration each
 * time it runs. pickerOnCtrlV from the fixture switches the picker on with Ctrl+V. After switching
 * off, the atom keeps its reference until deleteAtom releases it.
 */
#include "DeliveryFixture.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Chord = PickerHotkey::Chord;

// Modifier and key names match in any letter case. Nullopt comes back for an empty text, a
// modifier with no key, an unknown modifier, an unknown key name, and an F-key number past F12.
TEST(PickerShortcut, ReadsTheOptionsDialogsTextInEitherCase) {
    SimDesktop desktop;
    const std::pair<QString, std::optional<Chord>> cases[] = {
        {u"CTRL+V"_s, Chord{ModControl, 'V'}},
        {u"Ctrl+V"_s, Chord{ModControl, 'V'}},
        {u"ctrl+shift+p"_s, Chord{ModControl | ModShift, 'P'}},
        {u"Alt+Ins"_s, Chord{ModAlt, vk::Insert}},
        {u"Meta+PgDown"_s, Chord{ModWin, vk::Next}},
        {u"F5"_s, Chord{0, vk::F1 + 4}},
        {u"Shift+F12"_s, Chord{ModShift, vk::F12}},
        {u"Ctrl+1"_s, Chord{ModControl, '1'}},
        // A key the layout places: "+" is Shift+"=" on a US keyboard.
        {u"Ctrl++"_s, Chord{ModControl, vk::OemPlus}},
        {QString(), std::nullopt},
        {u"Ctrl+"_s, std::nullopt},
        {u"Hyper+V"_s, std::nullopt},
        {u"Ctrl+NoSuchKey"_s, std::nullopt},
        {u"Ctrl+F99"_s, std::nullopt},
    };
    for (const auto &[text, chord] : cases)
        EXPECT_EQ(PickerHotkey::parseShortcut(text, desktop.keyboard()), chord)
            << text.toStdString();
}

class PickerHotkeyTest : public DeliveryFixture {};

TEST_F(PickerHotkeyTest, RegistersFromTheSettingsAndReplacesItsEarlierRegistration) {
    // Off by default: no atom, nothing registered.
    picker.registerHotkey();
    EXPECT_FALSE(picker.isRegistered());
    EXPECT_EQ(picker.hotkeyId(), 0);

    pickerOnCtrlV();
    ASSERT_TRUE(picker.isRegistered());
    // The registration id is the atom itself: read back as a quint16, it names
    // PickerHotkey::AtomName.
    EXPECT_EQ(desktop.atoms().atomName(quint16(picker.hotkeyId())), PickerHotkey::AtomName);
    EXPECT_EQ(desktop.hotkeys().registration(picker.hotkeyId()), (SimHotkey{ModControl, 'V'}));
    EXPECT_EQ(picker.hotkeyText(), u"CTRL+V"_s);

    // Another key in the options: the old combination is free again.
    settings.set(u"PPickerHK"_s, u"Ctrl+Shift+V"_s);
    picker.registerHotkey();
    EXPECT_FALSE(desktop.hotkeys().isRegistered(ModControl, 'V'));
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModControl | ModShift, 'V'));

    // Switched off: nothing registered; the atom stays until the program closes.
    settings.set(u"PastePicker"_s, u"0"_s);
    picker.registerHotkey();
    EXPECT_EQ(desktop.hotkeys().registeredCount(), 0);
    const quint16 atom = quint16(picker.hotkeyId());
    EXPECT_EQ(desktop.atoms().referenceCount(atom), 1);
    picker.deleteAtom();
    EXPECT_EQ(desktop.atoms().referenceCount(atom), 0);
}

// While another program holds Ctrl+V, the registration fails and isRegistered stays false. An
// empty PPickerHK names no key, so nothing gets registered either.
TEST_F(PickerHotkeyTest, ACombinationHeldElsewhereOrTextNamingNoKeyLeavesNoPicker) {
    desktop.hotkeys().holdByOtherProgram(ModControl, 'V');
    pickerOnCtrlV();
    EXPECT_FALSE(picker.isRegistered());
    settings.set(u"PPickerHK"_s, QString());
    picker.registerHotkey();
    EXPECT_FALSE(picker.isRegistered());
    EXPECT_EQ(desktop.hotkeys().registeredCount(), 0);
}

} // namespace
