#pragma once

#include <QtGlobal>

namespace vb {

// An opaque top-level or child window of any program on the desktop. 0 means
// no window. On X11 it is the window's XID.
using WindowHandle = quint64;

// Hotkey modifier flags, with the values RegisterHotKey uses.
enum HotkeyModifier : unsigned {
    ModAlt = 0x1,
    ModControl = 0x2,
    ModShift = 0x4,
    ModWin = 0x8,
};

// Virtual-key codes the program uses (the values of the Windows key codes,
// which is how keys are named throughout the program). Letters and digits
// are their upper-case ASCII codes ('A'..'Z', '0'..'9').
namespace vk {
constexpr unsigned Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                   Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20,
                   Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
                   Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, F1 = 0x70,
                   F12 = 0x7B, NumLock = 0x90, LShift = 0xA0, RShift = 0xA1, LControl = 0xA2,
                   RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5, Oem1 = 0xBA, OemPlus = 0xBB,
                   OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0,
                   Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, Oem102 = 0xE2;
} // namespace vk

} // namespace vb
