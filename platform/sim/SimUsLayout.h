#pragma once

#include <QtGlobal>

namespace vb {

// The US keyboard layout as the simulated keyboard knows it: which key types
// a character (answers as VkKeyScanW gives them on a US layout, searched in
// the same order, so '+' is Shift+OemPlus and not the keypad's Add), the
// scan code of each key (set 1, extended keys without their E0 prefix, as
// MapVirtualKeyW translation type 0 gives them), and the character a key
// types with or without Shift.
class SimUsLayout {
public:
    // Low byte virtual key, high byte shift state (bit 0 Shift, bit 1 Ctrl);
    // -1 when no key types the character.
    static short vkKeyScan(char16_t character);
    // 0 when the layout has no such key.
    static unsigned scanCode(unsigned virtualKey);
    // The printable character a key types (CapsLock affects letters only);
    // 0 for keys that type none (Enter, Tab and Backspace included).
    static char16_t character(unsigned virtualKey, bool shift, bool capsLock);
};

} // namespace vb
