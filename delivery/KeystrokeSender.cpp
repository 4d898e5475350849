/*
 * Turns text into synthetic key events through Keyboard. sendKeyCodes() reads escape codes for
 * modifier, special and function keys and types every other character. typeText() types each
 * character literally between beginTyping() and endTyping(). Both hand ordinary characters to
 * typeCharacter(), which asks the layout for a virtual key and a shift state and taps that key
 * through tapKey(), or else falls back to the keyboard's unmapped-character path.
 * Keyboard::flush() runs after every character or escape code.
 */
#include "delivery/KeystrokeSender.h"

#include "platform/Keyboard.h"
#include "platform/PlatformTypes.h"

#include <array>

namespace vb {

namespace {

// Codes 240..249, in code order.
constexpr std::array<unsigned, 10> kSpecialKeys = {vk::Home,   vk::End,   vk::Up,    vk::Down,
                                                   vk::Left,   vk::Right, vk::Prior, vk::Next,
                                                   vk::Insert, vk::Delete};
// Codes 250..255 in pairs (down, up).
constexpr std::array<unsigned, 3> kModifierKeys = {vk::Shift, vk::Control, vk::Menu};

// The bits of the high byte that vkKeyScan() returns, which tapKey() receives as shiftState.
constexpr unsigned kShiftBit = 0x1, kCtrlBit = 0x2, kAltBit = 0x4;

} // namespace

KeystrokeSender::KeystrokeSender(Keyboard &keyboard)
    : m_keyboard(keyboard) {}

void KeystrokeSender::sendKeyCodes(const QString &text) {
    bool held = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 250 && c <= 255) {
            // Example: code 253 gives index (253 - 250) / 2 = 1, Ctrl, with odd offset 3, so Ctrl
            // goes up. Code 254 gives index 2, Alt, with even offset 4, so Alt goes down.
            const unsigned key = kModifierKeys[(c - 250) / 2];
            const bool up = (c - 250) % 2 == 1;
            m_keyboard.keybdEvent(key, m_keyboard.mapVirtualKey(key), up);
            held = !up;
        } else if (c >= 240 && c <= 249) {
            tapKey(kSpecialKeys[c - 240], 0, held);
        } else if (c >= 228 && c <= 239) {
            // Subtracting 116 maps 228..239 onto 112..123, the virtual-key codes sent as F1..F12.
            tapKey(c - 116u, 0, held); // F1..F12
        } else if (c < 32) {
            // Codes below 32 are sent unchanged as virtual keys, with no shift state of their own.
            tapKey(c, 0, held);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text.at(i + 1).isLowSurrogate()) {
            // No layout key types half a character: the pair goes together.
            typeCharacter(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()), held);
            // Steps over the low surrogate that was just used.
            ++i;
        } else {
            typeCharacter(c, held);
        }
        m_keyboard.flush();
    }
}

void KeystrokeSender::typeText(const QString &text) {
    // Everything is typed between beginTyping() and endTyping(). The continue paths skip only one
    // character, so the loop still reaches endTyping().
    m_keyboard.beginTyping();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A CR LF pair becomes a single Enter. The LF is consumed here so that it does not press
        // Enter a second time.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
            tapKey(vk::Return, 0, false);
        } else if (c == u'\n') {
            tapKey(vk::Return, 0, false);
        } else if (c == u'\t') {
            tapKey(vk::Tab, 0, false);
        } else if (c.category() == QChar::Other_Control) {
            continue; // nothing typed, nothing to wait for
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            typeCharacter(QChar::surrogateToUcs4(c, text.at(i + 1)), false);
            ++i;
        } else if (c.isSurrogate()) {
            continue; // half a character: nothing can type it
        } else {
            // modifiersHeld is false, so each character gets the shift state its layout key needs.
            typeCharacter(c.unicode(), false);
        }
        m_keyboard.flush();
    }
    m_keyboard.endTyping();
}

void KeystrokeSender::tapKey(unsigned virtualKey, unsigned shiftState, bool modifiersHeld) {
    const unsigned scanCode = m_keyboard.mapVirtualKey(virtualKey);
    // The modifiers go down in the order Shift, Ctrl, Alt and come up in reverse, so the key is
    // pressed with all of them down.
    if (!modifiersHeld) {
        if (shiftState & kShiftBit)
            m_keyboard.keybdEvent(vk::Shift, 0, false);
        if (shiftState & kCtrlBit)
            m_keyboard.keybdEvent(vk::Control, 0, false);
        if (shiftState & kAltBit)
            m_keyboard.keybdEvent(vk::Menu, 0, false);
    }
    // Only the key itself gets its mapped scan code; the modifiers are sent with scan code 0.
    m_keyboard.keybdEvent(virtualKey, scanCode, false);
    m_keyboard.keybdEvent(virtualKey, scanCode, true);
    if (!modifiersHeld) {
        if (shiftState & kAltBit)
            m_keyboard.keybdEvent(vk::Menu, 0, true);
        if (shiftState & kCtrlBit)
            m_keyboard.keybdEvent(vk::Control, 0, true);
        if (shiftState & kShiftBit)
            m_keyboard.keybdEvent(vk::Shift, 0, true);
    }
}

void KeystrokeSender::typeCharacter(char32_t character, bool modifiersHeld) {
    // A layout that has no key for a character answers -1; only the low byte
    // of that (virtual key 255) would be pressed with all three modifiers
    // around it, so such characters take the unmapped path instead.
    if (character <= 0xFFFF) {
        // vkKeyScan() takes one UTF-16 unit, so a code point above 0xFFFF skips the layout and
        // goes straight to the unmapped path.
        const short key = m_keyboard.vkKeyScan(char16_t(character));
        if ((key & 0xFF) != 0xFF) {
            // Example: a result of 0x0141 taps virtual key 0x41 with shift state 1, wrapped in
            // Shift.
            tapKey(unsigned(key) & 0xFF, (unsigned(key) >> 8) & 0xFF, modifiersHeld);
            return;
        }
    }
    // Without an unmapped path the character is silently dropped.
    if (m_keyboard.canTypeUnmappedCharacters())
        m_keyboard.typeUnmappedCharacter(character);
}

} // namespace vb
