/*
 * Turns a clip's stored hotkey text into the label shown to the user and into the chord that gets
 * registered. Both paths read the same digit table: the first character picks the modifiers and
 * the second is the key. hotkeyModifierText() and modifiersForDigit() have to be kept in step
 * whenever a digit changes.
 */
#include "store/HotkeyText.h"

namespace vb {

namespace {

// Maps a digit to modifier flags, matching hotkeyModifierText(). Any other character gives 0,
// which parseHotkeyChars() treats as malformed.
int modifiersForDigit(QChar digit) {
    switch (digit.unicode()) {
    case u'1':
        return HotkeyChord::Ctrl | HotkeyChord::Alt;
    case u'2':
        return HotkeyChord::Shift | HotkeyChord::Alt;
    case u'3':
        return HotkeyChord::Ctrl | HotkeyChord::Shift;
    case u'4':
        return HotkeyChord::Alt;
    case u'5':
        return HotkeyChord::Ctrl;
    case u'6':
        return HotkeyChord::Shift;
    default:
        return 0;
    }
}

// Only upper-case letters and digits count, so "1a" is refused.
bool isKeyChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString hotkeyModifierText(QChar digit) {
    switch (digit.unicode()) {
    case u'1':
        return QStringLiteral("CTRL-ALT");
    case u'2':
        return QStringLiteral("SHIFT-ALT");
    case u'3':
        return QStringLiteral("CTRL-SHIFT");
    case u'4':
        return QStringLiteral("ALT");
    case u'5':
        return QStringLiteral("CTRL");
    case u'6':
        return QStringLiteral("SHIFT");
    default:
        return {};
    }
}

QString hotkeyDisplayText(const QString &hotkeyChars) {
    if (hotkeyChars.isEmpty())
        return {};
    if (hotkeyChars.at(0) == u'F' && hotkeyChars.size() >= 2)
        return hotkeyChars + u'-';
    if (hotkeyChars.size() == 1)
        return QStringLiteral("CTRL-ALT-") + hotkeyChars;
    return hotkeyModifierText(hotkeyChars.at(0)) + u'-' + hotkeyChars.at(1);
}

std::optional<HotkeyChord> parseHotkeyChars(const QString &hotkeyChars) {
    HotkeyChord chord;
    // This check comes before the function-key case, so a lone "F" means Ctrl+Alt+F, not a
    // function key.
    if (hotkeyChars.size() == 1) {
        if (!isKeyChar(hotkeyChars.at(0)))
            return std::nullopt;
        chord.modifiers = HotkeyChord::Ctrl | HotkeyChord::Alt;
        chord.key = hotkeyChars.at(0);
        return chord;
    }
    if (hotkeyChars.size() >= 2 && hotkeyChars.at(0) == u'F') {
        bool ok = false;
        const int number = hotkeyChars.mid(1).toInt(&ok);
        // Only F1 to F12 are accepted: "F13" and "F0" both give nothing.
        if (!ok || number < 1 || number > 12)
            return std::nullopt;
        chord.functionKey = number;
        return chord;
    }
    if (hotkeyChars.size() != 2)
        return std::nullopt;
    chord.modifiers = modifiersForDigit(hotkeyChars.at(0));
    if (chord.modifiers == 0 || !isKeyChar(hotkeyChars.at(1)))
        return std::nullopt;
    chord.key = hotkeyChars.at(1);
    return chord;
}

} // namespace vb
