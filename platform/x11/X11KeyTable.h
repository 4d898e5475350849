#pragma once

#include <QList>
#include <QtGlobal>

namespace vb {

// Virtual-key codes and X keysyms, both ways, and characters as keysyms.
//
// Every virtual key the program names has one keysym: letters are the
// lower-case Latin keysyms, digits the digit keysyms, the OEM codes the
// characters of the US layout's keys (Oem1 ';', Oem2 '/', Oem3 '`', Oem4 '[',
// Oem5 '\', Oem6 ']', Oem7 ''', OemPlus '=', OemComma ',', OemMinus '-',
// OemPeriod '.', Oem102 '<' on the extra key of 105-key keyboards).
//
// Keys with no standard code (dead keys, national letters on keys other than
// the US ones, multimedia keys) get codes from spareVirtualKeys(): codes that
// Windows leaves unassigned or to keyboard makers, so they never collide with
// a code the program itself uses.
class X11KeyTable {
public:
    // The keysym a virtual key stands for; 0 when the code names no key here.
    // The generic modifier codes (Shift, Control, Menu) give the left-hand key.
    static quint32 keysymForVirtualKey(unsigned virtualKey);
    // The standard virtual key of a keysym; 0 when it has none. Upper- and
    // lower-case letters give the same code.
    static unsigned virtualKeyForKeysym(quint32 keysym);
    // The codes handed out to keys without a standard code, in the order they
    // are used: 0x88-0x8F, 0x92-0x9F, 0xE3, 0xE4, 0xE6, 0xE9-0xF5.
    static const QList<unsigned> &spareVirtualKeys();

    // The keysym that types a character: Latin-1 characters are their own
    // keysym, others the legacy keysym where one exists, else 0x1000000 plus
    // the code point. 0 for code points that are not characters.
    static quint32 keysymForCharacter(char32_t character);
    // The character a keysym types; 0 for keysyms that type none.
    static char32_t characterForKeysym(quint32 keysym);
    // Keysyms of the numeric keypad (KP_*): they type characters too, but
    // programs may treat them as keypad keys, so they are used last.
    static bool isKeypadKeysym(quint32 keysym);
};

} // namespace vb
