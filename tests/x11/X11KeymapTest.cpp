#include "platform/x11/X11Keymap.h"
#include "platform/PlatformTypes.h"

#include <gtest/gtest.h>

using vb::X11Keymap;
namespace vk = vb::vk;

namespace {

constexpr unsigned Shift = 0x01, Lock = 0x02, Control = 0x04, NumLock = 0x10, Mod5 = 0x80;
constexpr unsigned S = X11Keymap::ShiftBit, CA = X11Keymap::ControlBit | X11Keymap::AltBit;

using Levels = QList<X11Keymap::Level>;

// Two-level letters (Lock reaches the capital too), four-level keys with
// AltGr on Mod5, keypad keys whose second level needs NumLock.
Levels alphabetic(quint32 lower, quint32 upper) {
    return {{lower, {0}}, {upper, {Shift, Lock}}};
}
Levels twoLevel(quint32 base, quint32 shifted) {
    return {{base, {0}}, {shifted, {Shift}}};
}
Levels fourLevel(quint32 base, quint32 shifted, quint32 third, quint32 fourth) {
    return {{base, {0}}, {shifted, {Shift}}, {third, {Mod5}}, {fourth, {Shift | Mod5}}};
}
Levels keypad(quint32 base, quint32 numLocked) {
    return {{base, {0}}, {numLocked, {NumLock}}};
}
X11Keymap::Key key(std::initializer_list<Levels> groups) {
    X11Keymap::Key k;
    for (const Levels &g : groups)
        k.groups.append(g);
    return k;
}

// A 105-key PC keyboard: US in group 0, Russian letters in group 1 on the
// letter keys, AltGr symbols on E ('€'), 2 ('²') and the extra key.
class X11KeymapTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.setKeycodeRange(8, 255);
        map.setKey(10, key({fourLevel('1', '!', 0xb9, 0xa1)}));
        map.setKey(11, key({fourLevel('2', '@', 0xb2, 0)}));
        map.setKey(17, key({twoLevel('8', '*')}));
        map.setKey(26, key({fourLevel('e', 'E', 0x20ac, 0)}));
        map.setKey(38, key({alphabetic('a', 'A'), alphabetic(0x6c6, 0x6e6)})); // ф Ф
        map.setKey(36, key({{{0xff0d, {0}}}}));                                // Return
        map.setKey(49, key({twoLevel(0x60, 0x7e)}));                           // ` ~
        map.setKey(50, key({{{0xffe1, {0}}}}));                                // Shift_L
        map.setKey(37, key({{{0xffe3, {0}}}}));                                // Control_L
        map.setKey(64, key({twoLevel(0xffe9, 0xffe7)}));                       // Alt_L Meta_L
        map.setKey(65, key({{{0x20, {0}}}}));                                  // space
        map.setKey(63, key({{{0xffaa, {0}}}}));                                // KP_Multiply
        map.setKey(87, key({keypad(0xff9c, 0xffb1)}));                         // KP_End KP_1
        map.setKey(92, key({{{0xfe03, {0}}}}));                                // ISO_Level3_Shift
        map.setKey(94, key({fourLevel('<', '>', '|', 0xa6)}));
        map.setKey(104, key({{{0xff0d, {0}}}})); // a second Return
        // A level reached with Control only: not typeable by a shift state.
        map.setKey(120, key({{{0x1002603, {0}}, {0x1002604, {Control}}}}));
        map.setLevelThree(92, Mod5);
    }
    X11Keymap map;
};

TEST_F(X11KeymapTest, PlacesCharactersWithTheFewestModifiers) {
    struct Case {
        char32_t character;
        int group;
        int keycode;
        unsigned shiftState;
    };
    const Case cases[] = {
        {U'a', 0, 38, 0},
        {U'A', 0, 38, S},
        {U'!', 0, 10, S},
        {U'€', 0, 26, CA},
        {U'¡', 0, 10, S | CA},
        {U'~', 0, 49, S},
        {U'|', 0, 94, CA},
        {U' ', 0, 65, 0},
        {U'\r', 0, 36, 0},
        {U'ф', 1, 38, 0},
        {U'Ф', 1, 38, S},
        // Single-group keys serve every group.
        {U'!', 1, 10, S},
        {U'€', 3, 26, CA},
        // The main keys win over the keypad, even with Shift.
        {U'*', 0, 17, S},
        {U'1', 0, 10, 0},
    };
    for (const Case &c : cases) {
        const auto placement = map.place(c.character, c.group);
        ASSERT_TRUE(placement.has_value()) << int(c.character);
        EXPECT_EQ(placement->keycode, c.keycode) << int(c.character);
        EXPECT_EQ(placement->shiftState, c.shiftState) << int(c.character);
    }
}

TEST_F(X11KeymapTest, CharactersWithoutAUsableLevelAreNotPlaced) {
    EXPECT_FALSE(map.place(U'ß', 0));
    EXPECT_FALSE(map.place(U'ф', 0));      // only in the other group
    EXPECT_FALSE(map.place(U'\u2604', 0)); // needs Control
    EXPECT_FALSE(map.place(0, 0));
    EXPECT_TRUE(map.place(U'\u2603', 0));

    map.setLevelThree(0, 0);
    EXPECT_FALSE(map.place(U'€', 0));
    EXPECT_EQ(map.place(U'E', 0)->shiftState, S);
}

TEST_F(X11KeymapTest, KeypadKeysServeWhenNothingElseTypesTheCharacter) {
    map.setKey(17, key({twoLevel('8', 0)}));
    const auto star = map.place(U'*', 0);
    ASSERT_TRUE(star);
    EXPECT_EQ(star->keycode, 63);
    EXPECT_EQ(star->shiftState, 0u);
}

TEST_F(X11KeymapTest, StandardVirtualKeysMapBothWays) {
    struct Case {
        int keycode;
        unsigned virtualKey;
    };
    const Case cases[] = {
        {38, 'A'},        {10, '1'},        {26, 'E'},          {36, vk::Return}, {49, vk::Oem3},
        {94, vk::Oem102}, {50, vk::LShift}, {37, vk::LControl}, {64, vk::LMenu},  {65, vk::Space},
        {63, 0x6A},       {92, 0},          {104, 0}, // Return is keycode 36's
        {200, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(map.standardVirtualKey(c.keycode, 0), c.virtualKey) << c.keycode;
        if (c.virtualKey != 0) {
            EXPECT_EQ(map.keycodeForStandardVirtualKey(c.virtualKey, 0), c.keycode);
        }
    }
    // Under the Russian group the letter keys keep their Latin codes.
    EXPECT_EQ(map.standardVirtualKey(38, 1), unsigned('A'));
    EXPECT_EQ(map.keycodeForStandardVirtualKey('A', 1), 38);
    EXPECT_EQ(map.keycodeForStandardVirtualKey(vk::F1 + 4, 0), 0);
}

TEST_F(X11KeymapTest, KeysymLookupPrefersTheCurrentGroupAndLowLevels) {
    EXPECT_EQ(map.keycodeForKeysym(0xffe9, 0), 64); // Alt_L
    EXPECT_EQ(map.keycodeForKeysym(0xffe7, 0), 64); // Meta_L on the second level
    EXPECT_EQ(map.keycodeForKeysym(0xff0d, 0), 36);
    EXPECT_EQ(map.keycodeForKeysym(0x6c6, 0), 38); // from another group
    EXPECT_EQ(map.keycodeForKeysym(0xffbe, 0), 0); // F1 is not on this keyboard
    EXPECT_EQ(map.keycodeForKeysym(0, 0), 0);

    EXPECT_EQ(map.keysymAt(26, 0, 2), 0x20acu);
    EXPECT_EQ(map.keysymAt(38, 1, 0), 0x6c6u);
    EXPECT_EQ(map.keysymAt(26, 1, 2), 0x20acu); // one group serves all
    EXPECT_EQ(map.keysymAt(38, 0, 5), 0u);
    EXPECT_EQ(map.keysymAt(200, 0, 0), 0u);
}

TEST_F(X11KeymapTest, LevelThreeSymbolsAndSpareKeycodes) {
    EXPECT_TRUE(map.hasLevelThreeSymbol(26, 0));
    EXPECT_TRUE(map.hasLevelThreeSymbol(94, 1));
    EXPECT_FALSE(map.hasLevelThreeSymbol(38, 0));
    EXPECT_TRUE(map.hasLevelThreeSymbol(11, 5)); // its one group serves group 5
    EXPECT_FALSE(map.hasLevelThreeSymbol(200, 0));

    const QList<int> spare = map.spareKeycodes();
    EXPECT_EQ(spare.first(), 255);
    EXPECT_TRUE(spare.contains(200));
    EXPECT_FALSE(spare.contains(38));
    EXPECT_FALSE(spare.contains(7));
    // A key whose every level is NoSymbol is spare too.
    map.setKey(255, key({{{0, {0}}, {0, {Shift}}}}));
    EXPECT_EQ(map.spareKeycodes().first(), 255);
    map.setKey(255, key({{{'x', {0}}}}));
    EXPECT_EQ(map.spareKeycodes().first(), 254);
}

TEST(X11Keymap, GroupsBeyondAKeysOwnFollowItsOverflowRule) {
    X11Keymap map;
    X11Keymap::Key k;
    k.groups = {Levels{{'a', {0}}}, Levels{{'b', {0}}}, Levels{{'c', {0}}}};
    struct Case {
        X11Keymap::GroupOverflow overflow;
        int group;
        int expected;
    };
    const Case cases[] = {
        {X11Keymap::GroupOverflow::Wrap, 1, 1},  {X11Keymap::GroupOverflow::Wrap, 4, 1},
        {X11Keymap::GroupOverflow::Clamp, 3, 2}, {X11Keymap::GroupOverflow::Redirect, 3, 1},
        {X11Keymap::GroupOverflow::Wrap, -1, 2},
    };
    for (const Case &c : cases) {
        k.overflow = c.overflow;
        k.redirectGroup = 1;
        map.setKey(40, k);
        EXPECT_EQ(map.effectiveGroup(40, c.group), c.expected) << c.group;
    }
    EXPECT_EQ(map.effectiveGroup(41, 0), -1);
}

} // namespace
