#pragma once

#include "platform/Keyboard.h"
#include "platform/x11/X11Keymap.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

struct _XDisplay;

namespace vb {

// Synthetic keyboard input on X11 through the XTEST extension, with the
// layout questions answered from the server's current XKB keymap and group.
//
// Virtual-key codes: a key gets the standard code of its first-level keysym
// (see X11KeyTable); a key without one (a national letter, a dead key) gets a
// code from X11KeyTable::spareVirtualKeys() the first time vkKeyScan places a
// character on it, kept for that keycode for the life of this object (when
// the spare codes run out, the oldest assignment is reused). keybdEvent maps
// every code back to the keycode it was given for. mapVirtualKey answers the
// X keycode minus 8, which is the PC scan code on evdev keymaps.
//
// AltGr: vkKeyScan reports third-level characters as Ctrl+Alt, as Windows
// does. X has no such equivalence, so when a key goes down through
// keybdEvent while Ctrl and Alt pressed through keybdEvent are both down and
// that key has a third-level symbol, the Ctrl and Alt keys are lifted and the
// level-three shift key pressed around it; they are put back when the key
// goes up. Ctrl+Alt+key on keys without a third level stays a shortcut.
//
// Owns its own Xlib connection (XTEST and XKB requests are Xlib's); all
// calls belong to the UI thread.
class X11Keyboard final : public Keyboard {
public:
    // Connects to `display` (nullptr: $DISPLAY).
    explicit X11Keyboard(const char *display = nullptr);
    ~X11Keyboard() override;

    // False when no X server with XTEST and XKB could be reached; every
    // operation then does nothing.
    bool isValid() const { return m_display != nullptr; }

    void keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) override;
    short vkKeyScan(char16_t character) override;
    unsigned mapVirtualKey(unsigned virtualKey) override;

    bool canTypeUnmappedCharacters() const override;
    // Lends the character's keysym to a spare keycode (one without symbols)
    // for one press and release, then takes it back. The keymap change needs
    // time to reach the receiving program before the press and after it, or
    // the press arrives under the old mapping and types nothing; hence the
    // short waits around it.
    void typeUnmappedCharacter(char32_t character) override;

    void beginTyping() override;
    void endTyping() override;
    void flush() override;

private:
    struct DisplayCloser {
        void operator()(_XDisplay *display) const;
    };

    void refreshKeymap();
    int currentGroup();
    int keycodeForVirtualKey(unsigned virtualKey, int group);
    unsigned virtualKeyForKeycode(int keycode, int group);
    void fakeKey(int keycode, bool press);
    bool isHeld(bool (*matches)(unsigned virtualKey)) const;

    std::unique_ptr<_XDisplay, DisplayCloser> m_display;
    int m_xkbEventBase = 0;
    X11Keymap m_keymap;
    bool m_keymapDirty = true;

    // Codes from the spare range lent to keycodes without a standard code.
    QHash<int, unsigned> m_spareCodeOfKeycode;
    QHash<unsigned, int> m_keycodeOfSpareCode;
    int m_nextSpareCode = 0;

    // Keys pressed through keybdEvent and not yet released: keycode -> code.
    QHash<int, unsigned> m_pressed;
    // AltGr emulation: keys typed on their third level, and the Ctrl/Alt
    // keycodes lifted for them.
    QList<int> m_levelThreeKeys;
    QList<int> m_liftedModifiers;

    bool m_capsLockTurnedOff = false;
};

} // namespace vb
