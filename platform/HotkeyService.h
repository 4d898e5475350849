#pragma once

#include <functional>

namespace vb {

// System-wide hotkeys: a key with modifiers that reaches the program
// whichever window has the focus. Presses arrive on the UI thread as hotkey
// messages carrying the id they were registered with.
class HotkeyService {
public:
    using HotkeyHandler = std::function<void(int id)>;

    HotkeyService() = default;
    virtual ~HotkeyService() = default;
    HotkeyService(const HotkeyService &) = delete;
    HotkeyService &operator=(const HotkeyService &) = delete;

    // Where presses go. Replaces any earlier handler.
    virtual void setHotkeyHandler(HotkeyHandler handler) = 0;
    // Registers `id` for the virtual key with HotkeyModifier flags. False when
    // another program already holds the combination, the key cannot be had
    // on this keyboard, or the id is in use.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // Releases `id`; false when it was not registered.
    virtual bool unregisterHotKey(int id) = 0;
};

} // namespace vb
