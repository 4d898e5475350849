#include "platform/x11/X11KeyTable.h"

#include "platform/PlatformTypes.h"

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace vb {

namespace {

struct KeyPair {
    unsigned virtualKey;
    quint32 keysym;
};

// Named keys. A virtual key's first row gives its keysym; a keysym's first
// row gives its virtual key (the generic modifier codes come after the
// left/right ones, so keysyms map to the sided codes).
constexpr KeyPair namedKeys[] = {
    {vk::Back, XK_BackSpace},
    {vk::Tab, XK_Tab},
    {vk::Tab, XK_ISO_Left_Tab},
    {0x0C, XK_Clear},
    {vk::Return, XK_Return},
    {vk::Pause, XK_Pause},
    {vk::Capital, XK_Caps_Lock},
    {vk::Escape, XK_Escape},
    {vk::Space, XK_space},
    {vk::Prior, XK_Prior},
    {vk::Next, XK_Next},
    {vk::End, XK_End},
    {vk::Home, XK_Home},
    {vk::Left, XK_Left},
    {vk::Up, XK_Up},
    {vk::Right, XK_Right},
    {vk::Down, XK_Down},
    {0x29, XK_Select},
    {0x2B, XK_Execute},
    {0x2C, XK_Print},
    {vk::Insert, XK_Insert},
    {vk::Delete, XK_Delete},
    {0x2F, XK_Help},
    {vk::LWin, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x60, XK_KP_0},
    {0x61, XK_KP_1},
    {0x62, XK_KP_2},
    {0x63, XK_KP_3},
    {0x64, XK_KP_4},
    {0x65, XK_KP_5},
    {0x66, XK_KP_6},
    {0x67, XK_KP_7},
    {0x68, XK_KP_8},
    {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
    {vk::NumLock, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},
    {vk::LShift, XK_Shift_L},
    {vk::RShift, XK_Shift_R},
    {vk::LControl, XK_Control_L},
    {vk::RControl, XK_Control_R},
    {vk::LMenu, XK_Alt_L},
    {vk::LMenu, XK_Meta_L},
    {vk::RMenu, XK_Alt_R},
    {vk::RMenu, XK_Meta_R},
    {vk::Shift, XK_Shift_L},
    {vk::Control, XK_Control_L},
    {vk::Menu, XK_Alt_L},
    {vk::Oem1, XK_semicolon},
    {vk::OemPlus, XK_equal},
    {vk::OemComma, XK_comma},
    {vk::OemMinus, XK_minus},
    {vk::OemPeriod, XK_period},
    {vk::Oem2, XK_slash},
    {vk::Oem3, XK_grave},
    {vk::Oem4, XK_bracketleft},
    {vk::Oem5, XK_backslash},
    {vk::Oem6, XK_bracketright},
    {vk::Oem7, XK_apostrophe},
    {vk::Oem102, XK_less},
    // The keypad's navigation keysyms (NumLock off) and Enter are not the
    // main keys' codes; they stay out of the standard set.
};

constexpr unsigned kFunctionKeys = 24; // F1..F24 are 0x70..0x87

} // namespace

quint32 X11KeyTable::keysymForVirtualKey(unsigned virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= vk::F1 && virtualKey < vk::F1 + kFunctionKeys)
        return XK_F1 + (virtualKey - vk::F1);
    if (virtualKey == 0)
        return 0;
    for (const KeyPair &pair : namedKeys) {
        if (pair.virtualKey == virtualKey)
            return pair.keysym;
    }
    return 0;
}

unsigned X11KeyTable::virtualKeyForKeysym(quint32 keysym) {
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + (keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return 'A' + (keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return '0' + (keysym - XK_0);
    if (keysym >= XK_F1 && keysym < XK_F1 + kFunctionKeys)
        return vk::F1 + (keysym - XK_F1);
    if (keysym == 0)
        return 0;
    for (const KeyPair &pair : namedKeys) {
        if (pair.keysym == keysym)
            return pair.virtualKey;
    }
    return 0;
}

const QList<unsigned> &X11KeyTable::spareVirtualKeys() {
    static const QList<unsigned> codes = [] {
        QList<unsigned> list;
        for (unsigned code = 0x88; code <= 0x8F; ++code)
            list.append(code);
        for (unsigned code = 0x92; code <= 0x9F; ++code)
            list.append(code);
        list << 0xE3 << 0xE4 << 0xE6;
        for (unsigned code = 0xE9; code <= 0xF5; ++code)
            list.append(code);
        return list;
    }();
    return codes;
}

quint32 X11KeyTable::keysymForCharacter(char32_t character) {
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    return xkb_utf32_to_keysym(character);
}

char32_t X11KeyTable::characterForKeysym(quint32 keysym) {
    return keysym == 0 ? 0 : xkb_keysym_to_utf32(keysym);
}

bool X11KeyTable::isKeypadKeysym(quint32 keysym) {
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

} // namespace vb
