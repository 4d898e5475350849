#pragma once

#include <QString>

namespace vb {

class Keyboard;

// Synthesises keystrokes into whatever window has the keyboard focus.
//
// sendKeyCodes() speaks the program's own key language: a few Latin-1 code units are
// escape codes for special and modifier keys, so that one short text can say
// "release Alt, then press Ctrl+V" ("\u00FF\u00FCv\u00FD"):
//
//   0..31     the value itself as a virtual-key code (8 Backspace, 9 Tab, 13 Enter)
//   228..239  F1..F12
//   240..249  Home, End, Up, Down, Left, Right, Page Up, Page Down, Insert, Delete
//   250..255  Shift, Ctrl, Alt: even = key down only, odd = key up only
//   otherwise the character, typed through the keyboard layout
//
// Because of the escape codes sendKeyCodes() cannot type "é" (233, F6) or "ü" (252,
// a Ctrl press that is never released): a clip's own text goes through
// typeText(), which types every character as itself.
//
// Neither keeps state between calls, and both let pending messages run after
// every character (the receiving program and this one keep up with the input;
// hotkey, timer and clipboard messages may therefore be handled in the middle
// of a text, so callers raise their guards first).
class KeystrokeSender {
public:
    explicit KeystrokeSender(Keyboard &keyboard);

    // Types `text` in the escape-code language above. While a modifier pressed
    // by code 250/252/254 is held (until the next release code, one flag for
    // all three), ordinary characters get no automatic Shift/Ctrl/Alt of their
    // own. Nothing is released at the end: a text that presses a modifier and
    // never releases it leaves the key down. A character the layout cannot
    // produce is typed through the keyboard's unmapped-character path where it
    // has one, else skipped.
    void sendKeyCodes(const QString &text);

    // Types `text` literally: "\n" and "\r\n" as Enter, "\t" as Tab, other
    // control characters skipped (a lone "\r" too), every other character as
    // itself, through the layout or the unmapped-character path. Modifier keys
    // the user still holds are released and CapsLock is off while it types.
    void typeText(const QString &text);

private:
    // Presses and releases one key, wrapped in the modifiers of `shiftState`
    // (bit 0 Shift, bit 1 Ctrl, bit 2 Alt) unless `modifiersHeld`.
    void tapKey(unsigned virtualKey, unsigned shiftState, bool modifiersHeld);
    // Types one code point through the layout, else through the unmapped path.
    void typeCharacter(char32_t character, bool modifiersHeld);

    Keyboard &m_keyboard;
};

} // namespace vb
