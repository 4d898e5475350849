#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <array>
#include <optional>

namespace vb {

// A snapshot of the keyboard's XKB keymap, reduced to what typing needs: for
// every keycode its groups, each group's levels, the keysym of each level and
// the real-modifier states that select it. X11Keyboard fills it from the
// server; it answers the questions VkKeyScan and keybd_event ask without
// talking to the server, so its rules can be tested on their own.
class X11Keymap {
public:
    // What a key does with a group number beyond its own groups (XKB's
    // out-of-range group rules).
    enum class GroupOverflow { Wrap, Clamp, Redirect };

    struct Level {
        quint32 keysym = 0;
        // Real-modifier masks that select this level; {0} for the first level.
        QList<unsigned> modifiers;
    };
    struct Key {
        QList<QList<Level>> groups; // [group][level]
        GroupOverflow overflow = GroupOverflow::Wrap;
        int redirectGroup = 0;
    };

    // The shift state bits of a placement, as VkKeyScan reports them.
    static constexpr unsigned ShiftBit = 0x1, ControlBit = 0x2, AltBit = 0x4;
    // The core protocol's Shift modifier bit.
    static constexpr unsigned ShiftMask = 0x1;

    void setKeycodeRange(int minKeycode, int maxKeycode);
    int minKeycode() const { return m_min; }
    int maxKeycode() const { return m_max; }
    void setKey(int keycode, Key key);
    // The key that selects the third level (AltGr) and the real modifier it
    // sets; without one, third-level symbols cannot be placed.
    void setLevelThree(int keycode, unsigned modifierMask);
    int levelThreeKeycode() const { return m_levelThreeKeycode; }
    unsigned levelThreeMask() const { return m_levelThreeMask; }

    // The group of a key that `group` selects; -1 for a key without symbols.
    int effectiveGroup(int keycode, int group) const;

    struct Placement {
        int keycode = 0;
        unsigned shiftState = 0; // ShiftBit | ControlBit | AltBit
    };
    // Where a character is typed in `group`: the key and the shift state with
    // the fewest modifiers, the lowest keycode among equals. Levels selected
    // by Shift give ShiftBit, the AltGr level ControlBit|AltBit (Windows
    // reports AltGr as Ctrl+Alt), AltGr with Shift all three bits; levels that
    // need any other modifier (NumLock, Lock, Control) are not used. Keypad
    // keysyms are used only when no other key types the character.
    std::optional<Placement> place(char32_t character, int group) const;

    // The key carrying a keysym: levels of `group` first, then any group;
    // lower levels and lower keycodes first. 0 when no key has it.
    int keycodeForKeysym(quint32 keysym, int group) const;
    // Whether the key types something on its AltGr level in `group`.
    bool hasLevelThreeSymbol(int keycode, int group) const;

    // The standard virtual-key code of a key: that of its first-level keysym
    // in `group`, else in its other groups in order (so the letter keys keep
    // their Latin codes under a non-Latin group). 0 when it has none or a
    // lower keycode already has that code; keycodeForStandardVirtualKey is
    // the inverse.
    unsigned standardVirtualKey(int keycode, int group) const;
    int keycodeForStandardVirtualKey(unsigned virtualKey, int group) const;

    // Keycodes with no symbols at all, highest first: free to lend a keysym.
    QList<int> spareKeycodes() const;
    // The keysym on a level of a key's group (as `group` selects it); 0 for
    // none.
    quint32 keysymAt(int keycode, int group, int level) const;

private:
    const Key *keyAt(int keycode) const;
    int levelShiftState(unsigned modifierMask) const;
    void buildVirtualKeys(int group) const;

    int m_min = 8;
    int m_max = 255;
    std::array<Key, 256> m_keys;
    int m_levelThreeKeycode = 0;
    unsigned m_levelThreeMask = 0;

    // Standard virtual keys for the group they were built for.
    mutable int m_virtualKeyGroup = -1;
    mutable std::array<unsigned, 256> m_virtualKeyOfKeycode{};
    mutable QHash<unsigned, int> m_keycodeOfVirtualKey;
};

} // namespace vb
