#pragma once

#include <chrono>

namespace vb {

// Synthetic keyboard input into whatever window has the focus, system-wide,
// in the terms of virtual-key codes.
class Keyboard {
public:
    Keyboard() = default;
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    // One key-down or key-up event of a virtual key (scan code as given by
    // mapVirtualKey, or 0).
    virtual void keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) = 0;
    // The key for a character in the current layout: low byte the virtual-key
    // code, high byte the shift state (bit 0 Shift, bit 1 Ctrl, bit 2 Alt);
    // -1 when the layout has no key that types it.
    virtual short vkKeyScan(char16_t character) = 0;
    // The scan code of a virtual key (translation type 0); 0 when none.
    virtual unsigned mapVirtualKey(unsigned virtualKey) = 0;

    // Capability: characters the layout has no key for can still be typed
    // (by lending them a spare key for one press).
    virtual bool canTypeUnmappedCharacters() const = 0;
    // Types one character that vkKeyScan could not place. Does nothing where
    // the capability is missing.
    virtual void typeUnmappedCharacter(char32_t character) = 0;

    // Brackets typing into another program: begin releases modifier keys the
    // user is still holding (not those pressed through keybdEvent) and turns
    // CapsLock off; end turns CapsLock back on if begin turned it off.
    virtual void beginTyping() = 0;
    virtual void endTyping() = 0;
    // Waits until the user has let go of every modifier key (not those
    // pressed through keybdEvent; CapsLock does not count), at most
    // `timeout`; false when one is still held then. Keys sent while the user
    // still lets go of a hotkey's modifiers would otherwise meet those
    // releases half-way (Ctrl let go between our Ctrl and V types a "v").
    virtual bool waitForModifiersReleased(std::chrono::milliseconds timeout) = 0;
    // Lets pending events run so the receiving program keeps up, as after
    // every typed character.
    virtual void flush() = 0;
};

} // namespace vb
