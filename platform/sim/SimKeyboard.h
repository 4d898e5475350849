#pragma once

#include "platform/Keyboard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <iosfwd>

namespace vb {

class SimClipboard;
class SimHotkeys;
class SimMessageQueue;
class SimWindows;

// One entry of the simulated keyboard's log.
struct SimKeyEvent {
    enum Kind {
        Key,      // keybdEvent
        Unmapped, // typeUnmappedCharacter
        Pump,     // flush
    };
    Kind kind = Key;
    unsigned virtualKey = 0;
    unsigned scanCode = 0;
    bool keyUp = false;
    char32_t character = 0;

    static SimKeyEvent down(unsigned virtualKey, unsigned scanCode = 0) {
        return {Key, virtualKey, scanCode, false, 0};
    }
    static SimKeyEvent up(unsigned virtualKey, unsigned scanCode = 0) {
        return {Key, virtualKey, scanCode, true, 0};
    }
    static SimKeyEvent unmapped(char32_t character) { return {Unmapped, 0, 0, false, character}; }
    static SimKeyEvent pump() { return {Pump, 0, 0, false, 0}; }

    bool operator==(const SimKeyEvent &) const = default;
};

// Readable in test failures: "down 0x11/0x1d", "unmapped U+20AC", "pump".
std::ostream &operator<<(std::ostream &out, const SimKeyEvent &event);

// The simulated keyboard: a US layout, a log of everything typed, and a text
// model. A key-down goes first to the hotkey table (a registered
// combination is taken there and its message posted) and otherwise to the
// focused window, which turns it into text: a printable key types its
// character (Shift and CapsLock honoured, nothing while Ctrl or Alt is
// down), Enter types "\n", Tab "\t", Backspace removes the last character,
// and Ctrl+V or Shift+Insert pastes the clipboard's text.
//
// The keyboard knows which keys are down and which of them the user holds
// (userHolds); a synthetic key-up releases a key whoever pressed it.
class SimKeyboard final : public Keyboard {
public:
    SimKeyboard(SimMessageQueue &queue, SimWindows &windows, SimClipboard &clipboard,
                SimHotkeys &hotkeys);

    void keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) override;
    short vkKeyScan(char16_t character) override;
    unsigned mapVirtualKey(unsigned virtualKey) override;
    bool canTypeUnmappedCharacters() const override { return m_canTypeUnmapped; }
    // Logs the character and types it into the focused window as it is
    // (nothing arrives while Ctrl or Alt is down).
    void typeUnmappedCharacter(char32_t character) override;
    // Releases the keys the user holds (logged key-ups) and switches
    // CapsLock off (a logged CapsLock press) when it is on.
    void beginTyping() override;
    // Switches CapsLock back on if beginTyping switched it off.
    void endTyping() override;
    // The simulated user lets go of held modifiers only when a test says so;
    // true when none is held.
    bool waitForModifiersReleased(std::chrono::milliseconds timeout) override;
    // Logs a pump and delivers every pending message.
    void flush() override;

    // Everything in order, pumps included.
    const QList<SimKeyEvent> &log() const { return m_log; }
    // The log without its pumps.
    QList<SimKeyEvent> keyEvents() const;
    void clearLog() { m_log.clear(); }

    void setCanTypeUnmappedCharacters(bool can) { m_canTypeUnmapped = can; }
    // Adds a character to the layout, as vkKeyScan answers it (e.g. 0x0645,
    // Ctrl+Alt+E, for "€" on a layout with AltGr); the text model types it
    // for that key.
    void mapCharacter(char16_t character, short keyAndShiftState);

    // The user holds these modifiers (HotkeyModifier flags) down, as after
    // pressing a hotkey; not logged.
    void userHolds(unsigned modifiers);
    // The user lets go of every key; not logged.
    void userReleasesAll();
    bool isKeyDown(unsigned virtualKey) const;
    // HotkeyModifier flags of the modifier keys down now.
    unsigned modifiersDown() const;
    void setCapsLock(bool on) { m_capsLock = on; }
    bool capsLock() const { return m_capsLock; }

private:
    void typeKey(unsigned virtualKey);

    SimMessageQueue &m_queue;
    SimWindows &m_windows;
    SimClipboard &m_clipboard;
    SimHotkeys &m_hotkeys;
    QList<SimKeyEvent> m_log;
    QSet<unsigned> m_down;     // left/right variants folded into one key
    QSet<unsigned> m_userHeld; // the part of m_down the user holds
    QHash<char16_t, short> m_extraCharacters;
    bool m_canTypeUnmapped = true;
    bool m_capsLock = false;
    bool m_capsTurnedOff = false;
};

} // namespace vb
