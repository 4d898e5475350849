/*
 * Checks the fixed tables between virtual key codes, X keysyms and Unicode characters. It covers
 * lookups in both directions, the spare codes the table leaves unmapped, and which keysyms count
 * as keypad keys. Lookups that find nothing return 0.
 */
#include "platform/x11/X11KeyTable.h"
#include "platform/PlatformTypes.h"

#include <gtest/gtest.h>

using vb::X11KeyTable;
namespace vk = vb::vk;

namespace {

// Keysym values, spelled out so the test does not share the code's headers.
constexpr quint32 XK_a = 0x61, XK_A = 0x41, XK_z = 0x7a, XK_0 = 0x30, XK_F1 = 0xffbe,
                  XK_F12 = 0xffc9, XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9,
                  XK_Meta_L = 0xffe7, XK_less = 0x3c, XK_grave = 0x60, XK_KP_1 = 0xffb1,
                  XK_KP_Enter = 0xff8d, XK_Return = 0xff0d, XK_EuroSign = 0x20ac,
                  XK_Cyrillic_ef = 0x6c6;

// Letter codes map to the lowercase keysym.
TEST(X11KeyTable, VirtualKeysNameTheKeysTheProgramUses) {
    struct Case {
        unsigned virtualKey;
        quint32 keysym;
    };
    const Case cases[] = {
        {'A', XK_a},
        {'Z', XK_z},
        {'0', XK_0},
        {vk::F1, XK_F1},
        {vk::F12, XK_F12},
        {vk::Return, XK_Return},
        {vk::Shift, XK_Shift_L},
        {vk::Control, XK_Control_L},
        {vk::Menu, XK_Alt_L},
        {vk::Oem102, XK_less},
        {vk::Oem3, XK_grave},
        {vk::Home, 0xff50},
        {vk::Delete, 0xffff},
        {vk::Prior, 0xff55},
        {vk::Space, 0x20},
        {vk::Back, 0xff08},
    };
    for (const Case &c : cases)
        EXPECT_EQ(X11KeyTable::keysymForVirtualKey(c.virtualKey), c.keysym) << c.virtualKey;
    // Code 0 and 0xFF have no keysym.
    EXPECT_EQ(X11KeyTable::keysymForVirtualKey(0), 0u);
    EXPECT_EQ(X11KeyTable::keysymForVirtualKey(0xFF), 0u);
}

TEST(X11KeyTable, EveryVirtualKeyComesBackFromItsKeysym) {
    // Every code from 1 to 255 that has a keysym must map back to itself, except the three generic
    // modifiers, which map back to their left-hand codes.
    for (unsigned code = 1; code < 256; ++code) {
        const quint32 keysym = X11KeyTable::keysymForVirtualKey(code);
        if (keysym == 0)
            continue;
        unsigned expected = code;
        // The generic modifier codes stand for the left-hand keys.
        if (code == vk::Shift)
            expected = vk::LShift;
        else if (code == vk::Control)
            expected = vk::LControl;
        else if (code == vk::Menu)
            expected = vk::LMenu;
        EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(keysym), expected) << std::hex << code;
    }
    // The uppercase keysym gives the same letter code as the lowercase one.
    EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(XK_A), unsigned('A'));
    // Meta_L maps to the left Alt code, just as Alt_L does.
    EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(XK_Meta_L), vk::LMenu);
    // Keypad keys and national letters have no code of the main keys.
    EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(XK_KP_Enter), 0u);
    EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(XK_Cyrillic_ef), 0u);
    EXPECT_EQ(X11KeyTable::virtualKeyForKeysym(0xfc), 0u); // udiaeresis
}

TEST(X11KeyTable, SpareCodesCollideWithNoStandardCode) {
    const QList<unsigned> &spare = X11KeyTable::spareVirtualKeys();
    // The spare list must hold at least 30 codes, each unmapped, below 0xFF and listed once.
    EXPECT_GE(spare.size(), 30);
    for (const unsigned code : spare) {
        EXPECT_EQ(X11KeyTable::keysymForVirtualKey(code), 0u) << std::hex << code;
        EXPECT_EQ(spare.count(code), 1);
        EXPECT_LT(code, 0xFFu);
    }
}

TEST(X11KeyTable, CharactersAndKeysyms) {
    struct Case {
        char32_t character;
        quint32 keysym;
    };
    // Latin-1 characters use their code point as keysym (é is 0xe9), € and ф use their own
    // keysyms, and other characters use 0x1000000 plus the code point, so U+2603 gives 0x1002603.
    const Case cases[] = {
        {U'a', XK_a},           {U'~', 0x7e},
        {U'é', 0xe9},           {U'ß', 0xdf},
        {U'€', XK_EuroSign},    {U'ф', XK_Cyrillic_ef},
        {U'\u2603', 0x1002603}, {U'\U0001F600', 0x101F600},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(X11KeyTable::keysymForCharacter(c.character), c.keysym);
        EXPECT_EQ(X11KeyTable::characterForKeysym(c.keysym), c.character);
    }
    EXPECT_EQ(X11KeyTable::keysymForCharacter(0), 0u);
    // A lone surrogate and a value past U+10FFFF have no keysym.
    EXPECT_EQ(X11KeyTable::keysymForCharacter(0xD800), 0u);
    EXPECT_EQ(X11KeyTable::keysymForCharacter(0x110000), 0u);
    EXPECT_EQ(X11KeyTable::characterForKeysym(XK_Shift_L), 0u);
    // The keypad 1 still gives the character '1', and isKeypadKeysym is what tells it apart.
    EXPECT_EQ(X11KeyTable::characterForKeysym(XK_KP_1), U'1');
    EXPECT_TRUE(X11KeyTable::isKeypadKeysym(XK_KP_1));
    EXPECT_FALSE(X11KeyTable::isKeypadKeysym(XK_Return));
}

} // namespace
