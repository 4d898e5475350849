/*
 * Answers layout questions from a stored table of up to 256 keys, each holding groups of levels
 * with a keysym and the modifier masks that select it, without talking to the server.
 * effectiveGroup maps a requested group onto a key's own groups by that key's overflow rule, and
 * place, hasLevelThreeSymbol and keysymAt read only that group. The virtual-key tables are built
 * lazily for one group and cached in mutable members; setKeycodeRange and setKey drop the cache by
 * setting m_virtualKeyGroup to -1, so the next lookup rebuilds it.
 */
#include "platform/x11/X11Keymap.h"

#include "platform/x11/X11KeyTable.h"

#include <bit>
#include <tuple>

namespace vb {

void X11Keymap::setKeycodeRange(int minKeycode, int maxKeycode) {
    // Both ends are clamped to 0..255 and the maximum is never below the minimum:
    // setKeycodeRange(8, 300) keeps 8..255.
    m_min = qBound(0, minKeycode, 255);
    m_max = qBound(m_min, maxKeycode, 255);
    // The range decides which keycodes enter the virtual-key tables, so they must be rebuilt.
    m_virtualKeyGroup = -1;
}

void X11Keymap::setKey(int keycode, Key key) {
    // Keycodes outside 0..255 would index past m_keys and are ignored; a stored key outside the
    // current range is kept but never reached, since every lookup goes through keyAt or loops over
    // m_min..m_max.
    if (keycode < 0 || keycode > 255)
        return;
    m_keys[static_cast<size_t>(keycode)] = std::move(key);
    m_virtualKeyGroup = -1;
}

void X11Keymap::setLevelThree(int keycode, unsigned modifierMask) {
    m_levelThreeKeycode = keycode;
    // Keycode 0 means no level-three key, so the mask is cleared and levelShiftState and
    // hasLevelThreeSymbol treat the third level as absent.
    m_levelThreeMask = keycode != 0 ? modifierMask : 0;
}

const X11Keymap::Key *X11Keymap::keyAt(int keycode) const {
    if (keycode < m_min || keycode > m_max)
        return nullptr;
    return &m_keys[static_cast<size_t>(keycode)];
}

int X11Keymap::effectiveGroup(int keycode, int group) const {
    const Key *key = keyAt(keycode);
    if (!key || key->groups.isEmpty())
        return -1;
    const int count = static_cast<int>(key->groups.size());
    if (group >= 0 && group < count)
        return group;
    // Out-of-range groups follow the key's rule. With two groups, Clamp turns -1 into 0 and 5 into
    // 1; Redirect turns them into redirectGroup, or 0 when that is itself out of range.
    switch (key->overflow) {
    case GroupOverflow::Clamp:
        return group < 0 ? 0 : count - 1;
    case GroupOverflow::Redirect:
        return key->redirectGroup >= 0 && key->redirectGroup < count ? key->redirectGroup : 0;
    case GroupOverflow::Wrap:
        break;
    }
    // Wrap also handles negative groups: with two groups, 5 gives 1 and -1 gives ((-1 % 2) + 2) %
    // 2 = 1.
    return ((group % count) + count) % count;
}

int X11Keymap::levelShiftState(unsigned modifierMask) const {
    // Only exact masks count, so a level needing Lock, NumLock or Control besides Shift gives -1
    // and is skipped by place. With a level-three mask of 0x80, 0x80 gives ControlBit|AltBit = 6
    // and 0x81 gives 7.
    if (modifierMask == 0)
        return 0;
    if (modifierMask == ShiftMask)
        return ShiftBit;
    if (m_levelThreeMask != 0 && m_levelThreeKeycode != 0) {
        if (modifierMask == m_levelThreeMask)
            return ControlBit | AltBit;
        if (modifierMask == (m_levelThreeMask | ShiftMask))
            return ShiftBit | ControlBit | AltBit;
    }
    return -1;
}

std::optional<X11Keymap::Placement> X11Keymap::place(char32_t character, int group) const {
    if (character == 0)
        return std::nullopt;
    std::optional<Placement> best;
    // (keypad, number of modifiers, keycode): lower is better.
    std::tuple<int, int, int> bestRank;
    for (int keycode = m_min; keycode <= m_max; ++keycode) {
        const int g = effectiveGroup(keycode, group);
        if (g < 0)
            continue;
        for (const Level &level : m_keys[static_cast<size_t>(keycode)].groups[g]) {
            if (level.keysym == 0 || X11KeyTable::characterForKeysym(level.keysym) != character)
                continue;
            for (const unsigned mask : level.modifiers) {
                const int state = levelShiftState(mask);
                if (state < 0)
                    continue;
                // Tuples compare in order, so a keypad key loses to any other key whatever its
                // modifiers; then fewer state bits win (none 0, Shift 1, AltGr 2, AltGr+Shift 3).
                // A character unshifted on keycode 38 (0,0,38) beats it shifted on keycode 24
                // (0,1,24).
                const std::tuple<int, int, int> rank{
                    X11KeyTable::isKeypadKeysym(level.keysym) ? 1 : 0,
                    std::popcount(static_cast<unsigned>(state)), keycode};
                if (!best || rank < bestRank) {
                    best = Placement{keycode, static_cast<unsigned>(state)};
                    bestRank = rank;
                }
            }
        }
    }
    return best;
}

int X11Keymap::keycodeForKeysym(quint32 keysym, int group) const {
    if (keysym == 0)
        return 0;
    int best = 0;
    std::tuple<int, int, int> bestRank;
    for (int keycode = m_min; keycode <= m_max; ++keycode) {
        const Key &key = m_keys[static_cast<size_t>(keycode)];
        const int current = effectiveGroup(keycode, group);
        for (int g = 0; g < key.groups.size(); ++g) {
            const QList<Level> &levels = key.groups[g];
            for (int l = 0; l < levels.size(); ++l) {
                if (levels[l].keysym != keysym)
                    continue;
                // Every group is searched, not just the selected one, but a hit in the selected
                // group beats any other; then the lower level, then the lower keycode.
                const std::tuple<int, int, int> rank{g == current ? 0 : 1, l, keycode};
                if (best == 0 || rank < bestRank) {
                    best = keycode;
                    bestRank = rank;
                }
            }
        }
    }
    return best;
}

bool X11Keymap::hasLevelThreeSymbol(int keycode, int group) const {
    if (m_levelThreeMask == 0)
        return false;
    const int g = effectiveGroup(keycode, group);
    if (g < 0)
        return false;
    for (const Level &level : m_keys[static_cast<size_t>(keycode)].groups[g]) {
        if (level.keysym == 0)
            continue;
        for (const unsigned mask : level.modifiers) {
            // Only the group `group` selects is checked, and only levels selected by exactly AltGr
            // or AltGr with Shift.
            if (mask == m_levelThreeMask || mask == (m_levelThreeMask | ShiftMask))
                return true;
        }
    }
    return false;
}

void X11Keymap::buildVirtualKeys(int group) const {
    // The cache holds one group; asking for another group rebuilds both tables from scratch.
    if (m_virtualKeyGroup == group)
        return;
    m_virtualKeyOfKeycode.fill(0);
    m_keycodeOfVirtualKey.clear();
    for (int keycode = m_min; keycode <= m_max; ++keycode) {
        const Key &key = m_keys[static_cast<size_t>(keycode)];
        const int current = effectiveGroup(keycode, group);
        if (current < 0)
            continue;
        const auto firstLevelCode = [&](int g) -> unsigned {
            const QList<Level> &levels = key.groups[g];
            return levels.isEmpty() ? 0 : X11KeyTable::virtualKeyForKeysym(levels.first().keysym);
        };
        unsigned code = firstLevelCode(current);
        // When the first-level keysym of the selected group has no code, the other groups are
        // tried in index order, so a letter key whose selected group holds a Cyrillic letter still
        // gets the code of its Latin letter in group 0.
        for (int g = 0; code == 0 && g < key.groups.size(); ++g) {
            if (g != current)
                code = firstLevelCode(g);
        }
        // Keycodes are visited in ascending order, so when two keys share a code the lower keycode
        // keeps it and the other gets 0.
        if (code == 0 || m_keycodeOfVirtualKey.contains(code))
            continue;
        m_keycodeOfVirtualKey.insert(code, keycode);
        m_virtualKeyOfKeycode[static_cast<size_t>(keycode)] = code;
    }
    m_virtualKeyGroup = group;
}

unsigned X11Keymap::standardVirtualKey(int keycode, int group) const {
    // Checked before indexing the 256-entry array; keycodes outside the current range read 0 after
    // the build.
    if (keycode < 0 || keycode > 255)
        return 0;
    buildVirtualKeys(group);
    return m_virtualKeyOfKeycode[static_cast<size_t>(keycode)];
}

int X11Keymap::keycodeForStandardVirtualKey(unsigned virtualKey, int group) const {
    buildVirtualKeys(group);
    return m_keycodeOfVirtualKey.value(virtualKey, 0);
}

QList<int> X11Keymap::spareKeycodes() const {
    QList<int> spare;
    for (int keycode = m_max; keycode >= m_min; --keycode) {
        bool empty = true;
        // A key with no groups at all counts as spare too, since the loops never clear `empty`.
        for (const QList<Level> &levels : m_keys[static_cast<size_t>(keycode)].groups) {
            for (const Level &level : levels)
                empty = empty && level.keysym == 0;
        }
        if (empty)
            spare.append(keycode);
    }
    return spare;
}

quint32 X11Keymap::keysymAt(int keycode, int group, int level) const {
    const int g = effectiveGroup(keycode, group);
    if (g < 0)
        return 0;
    const QList<Level> &levels = m_keys[static_cast<size_t>(keycode)].groups[g];
    // A level past the end of the group's list, or a negative one, gives 0.
    return level >= 0 && level < levels.size() ? levels[level].keysym : 0;
}

} // namespace vb
