#pragma once

#include "platform/Keyboard.h"
#include "platform/x11/X11Keymap.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

class QTimer;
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
    // and presses and releases that key. A receiving program reads the
    // changed keymap only when it gets to the change, which on a busy
    // machine can be long after the press was sent; taking the keysym back
    // before that loses the press, and lending the same keycode to the next
    // character types that one instead. So every character gets a keycode of
    // its own, kept while typing goes on (a character typed again reuses its
    // key without a change), and all are given back once no unmapped
    // character has been typed for RestoreAfterIdleMs, or when this object
    // goes. Only when the spare keycodes run out is the longest-unused one
    // lent anew.
    void typeUnmappedCharacter(char32_t character) override;
    static constexpr int RestoreAfterIdleMs = 2000;

    void beginTyping() override;
    void endTyping() override;
    bool waitForModifiersReleased(std::chrono::milliseconds timeout) override;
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
    QList<int> heldModifierKeys();
    void lendKeysym(int keycode, quint32 keysym);
    void dropLostLentKeys();
    void restoreLentKeys();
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

    // Spare keycodes lent to characters the layout has no key for.
    struct LentKey {
        quint32 keysym = 0;
        int keycode = 0;
        quint64 lastUse = 0;
    };
    QList<LentKey> m_lent;
    quint64 m_lentUses = 0;
    std::unique_ptr<QTimer> m_restoreTimer;
};

} // namespace vb
