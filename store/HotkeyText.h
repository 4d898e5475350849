#pragma once

#include <QString>

#include <optional>

namespace vb {

// A clip hotkey as stored in CLIPDATA.HotkeyChars:
//   "<digit><key>"  modifier digit 1..6 and a key "A".."Z" / "0".."9";
//   "F<n>"          function key 1..12 without modifiers;
//   "<key>"         a single character, Ctrl+Alt with that key (older files).
struct HotkeyChord {
    enum Modifier { Shift = 1, Ctrl = 2, Alt = 4 };
    int modifiers = 0;   // Modifier flags
    QChar key;           // the key character, when functionKey is 0
    int functionKey = 0; // 1..12 for F1..F12

    bool operator==(const HotkeyChord &) const = default;
};

// The modifier text shown for a digit: 1 CTRL-ALT, 2 SHIFT-ALT, 3 CTRL-SHIFT,
// 4 ALT, 5 CTRL, 6 SHIFT; empty for any other character.
QString hotkeyModifierText(QChar digit);

// The text shown for a hotkey: "" for none, "CTRL-ALT-A" for "1A",
// "SHIFT-3" for "63", "CTRL-ALT-Q" for "Q", and "F5-" for "F5" (function keys
// keep a trailing hyphen).
QString hotkeyDisplayText(const QString &hotkeyChars);

// The chord a stored hotkey registers, or nothing for an empty or malformed
// value.
std::optional<HotkeyChord> parseHotkeyChars(const QString &hotkeyChars);

} // namespace vb
