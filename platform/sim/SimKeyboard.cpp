/*
 * Simulates the keyboard. keybdEvent logs each synthetic event, tracks keys down with the left and
 * right variants folded together, and toggles caps lock. It sends other presses either to a
 * registered hotkey or into the focused window through typeKey. Keys the user holds are also kept
 * in m_userHeld, so beginTyping can release them and turn caps lock off, and endTyping turns caps
 * lock back on. flush logs a pump marker and delivers the shared queue, so the log shows where
 * posted messages arrived.
 */
#include "platform/sim/SimKeyboard.h"

#include "platform/PlatformTypes.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimHotkeys.h"
#include "platform/sim/SimMessageQueue.h"
#include "platform/sim/SimUsLayout.h"
#include "platform/sim/SimWindows.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>

namespace vb {

namespace {

constexpr unsigned kRWin = 0x5C;

// Left and right variants count as the one key.
unsigned folded(unsigned virtualKey) {
    switch (virtualKey) {
    case vk::LShift:
    case vk::RShift:
        return vk::Shift;
    case vk::LControl:
    case vk::RControl:
        return vk::Control;
    case vk::LMenu:
    case vk::RMenu:
        return vk::Menu;
    case kRWin:
        return vk::LWin;
    default:
        return virtualKey;
    }
}

// Modifier keys with their hotkey flags, in the order they are released.
constexpr std::array<std::pair<unsigned, unsigned>, 4> kModifierKeys = {
    {{vk::Menu, ModAlt}, {vk::Control, ModControl}, {vk::Shift, ModShift}, {vk::LWin, ModWin}}};

bool isModifier(unsigned key) {
    for (const auto &[modifierKey, flag] : kModifierKeys) {
        if (modifierKey == key)
            return true;
    }
    return false;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const SimKeyEvent &event) {
    const auto flags = out.flags();
    switch (event.kind) {
    case SimKeyEvent::Key:
        out << (event.keyUp ? "up 0x" : "down 0x") << std::hex << event.virtualKey << "/0x"
            << event.scanCode;
        break;
    case SimKeyEvent::Unmapped:
        out << "unmapped U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
            << unsigned(event.character);
        break;
    case SimKeyEvent::Pump:
        out << "pump";
        break;
    }
    out.flags(flags);
    return out;
}

SimKeyboard::SimKeyboard(SimMessageQueue &queue, SimWindows &windows, SimClipboard &clipboard,
                         SimHotkeys &hotkeys)
    : m_queue(queue)
    , m_windows(windows)
    , m_clipboard(clipboard)
    , m_hotkeys(hotkeys) {}

// The log keeps the raw key, while the down set uses the folded key, so releasing RShift clears a
// Shift that LShift pressed.
void SimKeyboard::keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) {
    m_log.append({SimKeyEvent::Key, virtualKey, scanCode, keyUp, 0});
    const unsigned key = folded(virtualKey);
    if (keyUp) {
        m_down.remove(key);
        m_userHeld.remove(key);
        return;
    }
    // Toggles only on a fresh press, so a repeated down without an up does not flip caps lock
    // again.
    if (key == vk::Capital && !m_down.contains(key))
        m_capsLock = !m_capsLock;
    m_down.insert(key);
    if (isModifier(key) || key == vk::Capital)
        return;
    // A grabbed combination goes to its grabber; the focused window never
    // sees it.
    if (m_hotkeys.post(modifiersDown(), virtualKey))
        return;
    typeKey(virtualKey);
}

// Ctrl+V and Shift+Insert paste the clipboard's text, and only with exactly that modifier set;
// Ctrl+Shift+V is not a paste. With Win held, nothing is typed.
void SimKeyboard::typeKey(unsigned virtualKey) {
    const WindowHandle target = m_windows.focusWindow();
    if (target == 0)
        return;
    const unsigned modifiers = modifiersDown();
    if ((modifiers == ModControl && virtualKey == 'V') ||
        (modifiers == ModShift && virtualKey == vk::Insert)) {
        if (const auto &text = m_clipboard.content().text)
            m_windows.insertText(target, *text);
        return;
    }
    if (modifiers & ModWin)
        return;
    // Packs the modifiers as the shift state mapCharacter uses, above the key in bits 8 and up:
    // Shift 1, Ctrl 2, Alt 4. For example, Ctrl+Alt with key value 65 gives 6 * 256 + 65 = 1601.
    const unsigned shiftState = ((modifiers & ModShift) ? 1 : 0) |
                                ((modifiers & ModControl) ? 2 : 0) | ((modifiers & ModAlt) ? 4 : 0);
    // Mapped characters are matched before the Ctrl/Alt check, so they can be typed with those
    // keys held, which otherwise type nothing.
    for (auto it = m_extraCharacters.cbegin(); it != m_extraCharacters.cend(); ++it) {
        if (unsigned(*it) == ((shiftState << 8) | virtualKey)) {
            m_windows.insertText(target, QString(QChar(it.key())));
            return;
        }
    }
    if (modifiers & (ModControl | ModAlt))
        return;
    if (virtualKey == vk::Return) {
        m_windows.insertText(target, QStringLiteral("\n"));
    } else if (virtualKey == vk::Tab) {
        m_windows.insertText(target, QStringLiteral("\t"));
    } else if (virtualKey == vk::Back) {
        m_windows.eraseCharacter(target);
    } else if (const char16_t c =
                   SimUsLayout::character(virtualKey, modifiers & ModShift, m_capsLock)) {
        m_windows.insertText(target, QString(QChar(c)));
    }
}

// Characters added through mapCharacter take precedence over the US layout.
short SimKeyboard::vkKeyScan(char16_t character) {
    if (const auto it = m_extraCharacters.constFind(character); it != m_extraCharacters.cend())
        return *it;
    return SimUsLayout::vkKeyScan(character);
}

unsigned SimKeyboard::mapVirtualKey(unsigned virtualKey) {
    return SimUsLayout::scanCode(virtualKey);
}

// With the capability off, nothing is logged or typed; with Ctrl or Alt down, the character is
// logged but not inserted.
void SimKeyboard::typeUnmappedCharacter(char32_t character) {
    if (!m_canTypeUnmapped)
        return;
    m_log.append(SimKeyEvent::unmapped(character));
    const WindowHandle target = m_windows.focusWindow();
    if (target != 0 && (modifiersDown() & (ModControl | ModAlt)) == 0) {
        const char32_t ucs4[] = {character};
        m_windows.insertText(target, QString::fromUcs4(ucs4, 1));
    }
}

// Sends key-ups for the modifiers the user holds, in kModifierKeys order, which also clears them
// from m_userHeld. If caps lock is on, it is tapped off and that is remembered for endTyping.
void SimKeyboard::beginTyping() {
    for (const auto &[key, flag] : kModifierKeys) {
        if (m_userHeld.contains(key))
            keybdEvent(key, mapVirtualKey(key), true);
    }
    if (m_capsLock) {
        keybdEvent(vk::Capital, mapVirtualKey(vk::Capital), false);
        keybdEvent(vk::Capital, mapVirtualKey(vk::Capital), true);
        m_capsTurnedOff = true;
    }
}

// The timeout is unused: holds end only through key-ups or userReleasesAll, so the answer is
// immediate.
bool SimKeyboard::waitForModifiersReleased(std::chrono::milliseconds) {
    return std::none_of(std::cbegin(kModifierKeys), std::cend(kModifierKeys),
                        [this](const auto &entry) { return m_userHeld.contains(entry.first); });
}

// Taps caps lock only if it is still off; if something turned it on meanwhile, a tap would turn it
// off again.
void SimKeyboard::endTyping() {
    if (m_capsTurnedOff) {
        m_capsTurnedOff = false;
        if (!m_capsLock) {
            keybdEvent(vk::Capital, mapVirtualKey(vk::Capital), false);
            keybdEvent(vk::Capital, mapVirtualKey(vk::Capital), true);
        }
    }
}

void SimKeyboard::flush() {
    m_log.append(SimKeyEvent::pump());
    m_queue.deliverPending();
}

// Leaves out the pump markers, which m_log keeps only to show where deliveries fell.
QList<SimKeyEvent> SimKeyboard::keyEvents() const {
    QList<SimKeyEvent> events;
    for (const SimKeyEvent &event : m_log) {
        if (event.kind != SimKeyEvent::Pump)
            events.append(event);
    }
    return events;
}

void SimKeyboard::mapCharacter(char16_t character, short keyAndShiftState) {
    m_extraCharacters.insert(character, keyAndShiftState);
}

// Marks the keys down without logging an event, as a physical hold the program did not send.
void SimKeyboard::userHolds(unsigned modifiers) {
    for (const auto &[key, flag] : kModifierKeys) {
        if (modifiers & flag) {
            m_down.insert(key);
            m_userHeld.insert(key);
        }
    }
}

// Releases only the user's holds; keys the program pressed stay down.
void SimKeyboard::userReleasesAll() {
    m_down -= m_userHeld;
    m_userHeld.clear();
}

bool SimKeyboard::isKeyDown(unsigned virtualKey) const {
    return m_down.contains(folded(virtualKey));
}

unsigned SimKeyboard::modifiersDown() const {
    unsigned modifiers = 0;
    for (const auto &[key, flag] : kModifierKeys) {
        if (m_down.contains(key))
            modifiers |= flag;
    }
    return modifiers;
}

} // namespace vb
