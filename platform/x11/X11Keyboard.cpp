#include "platform/x11/X11Keyboard.h"

#include "platform/PlatformTypes.h"
#include "platform/x11/X11KeyTable.h"
#include "platform/x11/XlibErrorTrap.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace vb {

namespace {

struct XkbDescFree {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};
struct ModifierKeymapFree {
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

bool isControlKey(unsigned code) {
    return code == vk::Control || code == vk::LControl || code == vk::RControl;
}

bool isAltKey(unsigned code) {
    return code == vk::Menu || code == vk::LMenu || code == vk::RMenu;
}

bool isModifierKey(unsigned code) {
    return isControlKey(code) || isAltKey(code) || code == vk::Shift || code == vk::LShift ||
           code == vk::RShift || code == vk::LWin || code == 0x5C;
}

// A pause between lending a keysym and pressing its key, for the keymap
// change to be on its way to the receiving program first.
constexpr unsigned long kRemapSettleMs = 15;

} // namespace

void X11Keyboard::DisplayCloser::operator()(_XDisplay *display) const {
    XCloseDisplay(display);
}

X11Keyboard::X11Keyboard(const char *display) {
    Display *connection = XOpenDisplay(display);
    if (!connection)
        return;
    m_display.reset(connection);
    int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    if (!XkbQueryExtension(connection, &opcode, &m_xkbEventBase, &errorBase, &major, &minor) ||
        !XTestQueryExtension(connection, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)) {
        m_display.reset();
        return;
    }
    m_restoreTimer = std::make_unique<QTimer>();
    m_restoreTimer->setSingleShot(true);
    QObject::connect(m_restoreTimer.get(), &QTimer::timeout, m_restoreTimer.get(),
                     [this] { restoreLentKeys(); });
    // Keymap and layout changes mark the cached keymap stale.
    XkbSelectEvents(connection, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
}

X11Keyboard::~X11Keyboard() {
    if (!m_display)
        return;
    restoreLentKeys();
    // Keys this service still holds would stay down for the whole desktop.
    XlibErrorTrap trap(m_display.get());
    for (auto it = m_pressed.cbegin(); it != m_pressed.cend(); ++it)
        XTestFakeKeyEvent(m_display.get(), static_cast<unsigned>(it.key()), False, CurrentTime);
    if (!m_levelThreeKeys.isEmpty() && m_keymap.levelThreeKeycode() != 0)
        XTestFakeKeyEvent(m_display.get(), static_cast<unsigned>(m_keymap.levelThreeKeycode()),
                          False, CurrentTime);
}

void X11Keyboard::refreshKeymap() {
    Display *display = m_display.get();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        m_keymapDirty = true;
    }
    if (!m_keymapDirty)
        return;
    std::unique_ptr<XkbDescRec, XkbDescFree> xkb(
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd));
    if (!xkb || !xkb->map)
        return;
    X11Keymap keymap;
    keymap.setKeycodeRange(xkb->min_key_code, xkb->max_key_code);
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        X11Keymap::Key key;
        const int groups = XkbKeyNumGroups(xkb.get(), keycode);
        const unsigned info = XkbKeyGroupInfo(xkb.get(), keycode);
        if (XkbOutOfRangeGroupInfo(info) == XkbClampIntoRange)
            key.overflow = X11Keymap::GroupOverflow::Clamp;
        else if (XkbOutOfRangeGroupInfo(info) == XkbRedirectIntoRange)
            key.overflow = X11Keymap::GroupOverflow::Redirect;
        key.redirectGroup = static_cast<int>(XkbOutOfRangeGroupNumber(info));
        for (int group = 0; group < groups; ++group) {
            const XkbKeyTypePtr type = XkbKeyKeyType(xkb.get(), keycode, group);
            const int width = XkbKeyGroupWidth(xkb.get(), keycode, group);
            QList<X11Keymap::Level> levels(width);
            for (int level = 0; level < width; ++level)
                levels[level].keysym =
                    static_cast<quint32>(XkbKeySymEntry(xkb.get(), keycode, level, group));
            if (width > 0)
                levels[0].modifiers.append(0);
            for (int entry = 0; type && entry < type->map_count; ++entry) {
                const XkbKTMapEntryRec &map = type->map[entry];
                if (map.active && map.level < width && map.mods.mask != 0)
                    levels[map.level].modifiers.append(map.mods.mask);
            }
            key.groups.append(levels);
        }
        keymap.setKey(keycode, std::move(key));
    }
    // The AltGr key: the first key with the level-three shift that the
    // modifier map binds to a real modifier.
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const unsigned mask = xkb->map->modmap ? xkb->map->modmap[keycode] : 0;
        if (mask == 0)
            continue;
        bool levelThree = false;
        const int groups = XkbKeyNumGroups(xkb.get(), keycode);
        for (int group = 0; group < groups && !levelThree; ++group)
            levelThree = XkbKeySymEntry(xkb.get(), keycode, 0, group) == XK_ISO_Level3_Shift;
        if (levelThree) {
            keymap.setLevelThree(keycode, mask);
            break;
        }
    }
    m_keymap = std::move(keymap);
    m_keymapDirty = false;
}

int X11Keyboard::currentGroup() {
    XkbStateRec state{};
    if (XkbGetState(m_display.get(), XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.group;
}

int X11Keyboard::keycodeForVirtualKey(unsigned virtualKey, int group) {
    if (const auto it = m_keycodeOfSpareCode.constFind(virtualKey);
        it != m_keycodeOfSpareCode.cend())
        return *it;
    if (const int keycode = m_keymap.keycodeForStandardVirtualKey(virtualKey, group))
        return keycode;
    // Codes no key's first level carries (the generic Shift/Control/Menu,
    // keys whose keysym sits on a higher level): any key with the keysym.
    quint32 keysym = X11KeyTable::keysymForVirtualKey(virtualKey);
    int keycode = m_keymap.keycodeForKeysym(keysym, group);
    if (keycode == 0 && keysym == XK_Alt_L)
        keycode = m_keymap.keycodeForKeysym(XK_Meta_L, group);
    return keycode;
}

unsigned X11Keyboard::virtualKeyForKeycode(int keycode, int group) {
    if (const unsigned code = m_keymap.standardVirtualKey(keycode, group))
        return code;
    if (const auto it = m_spareCodeOfKeycode.constFind(keycode); it != m_spareCodeOfKeycode.cend())
        return *it;
    const QList<unsigned> &spare = X11KeyTable::spareVirtualKeys();
    const unsigned code = spare[m_nextSpareCode];
    m_nextSpareCode = (m_nextSpareCode + 1) % static_cast<int>(spare.size());
    if (const auto old = m_keycodeOfSpareCode.constFind(code); old != m_keycodeOfSpareCode.cend())
        m_spareCodeOfKeycode.remove(*old);
    m_keycodeOfSpareCode.insert(code, keycode);
    m_spareCodeOfKeycode.insert(keycode, code);
    return code;
}

void X11Keyboard::fakeKey(int keycode, bool press) {
    XTestFakeKeyEvent(m_display.get(), static_cast<unsigned>(keycode), press ? True : False,
                      CurrentTime);
}

bool X11Keyboard::isHeld(bool (*matches)(unsigned)) const {
    for (auto it = m_pressed.cbegin(); it != m_pressed.cend(); ++it) {
        if (matches(*it) && !m_liftedModifiers.contains(it.key()))
            return true;
    }
    return false;
}

void X11Keyboard::keybdEvent(unsigned virtualKey, unsigned scanCode, bool keyUp) {
    if (!m_display)
        return;
    refreshKeymap();
    const int group = currentGroup();
    int keycode = keycodeForVirtualKey(virtualKey, group);
    if (keycode == 0 && scanCode != 0 &&
        scanCode + 8 <= static_cast<unsigned>(m_keymap.maxKeycode()))
        keycode = static_cast<int>(scanCode) + 8;
    if (keycode < m_keymap.minKeycode() || keycode > m_keymap.maxKeycode())
        return;

    if (!keyUp) {
        const bool altGr = !isModifierKey(virtualKey) && m_keymap.levelThreeKeycode() != 0 &&
                           isHeld(&isControlKey) && isHeld(&isAltKey) &&
                           m_keymap.hasLevelThreeSymbol(keycode, group);
        if (altGr) {
            if (m_levelThreeKeys.isEmpty()) {
                for (auto it = m_pressed.cbegin(); it != m_pressed.cend(); ++it) {
                    if (isControlKey(*it) || isAltKey(*it)) {
                        fakeKey(it.key(), false);
                        m_liftedModifiers.append(it.key());
                    }
                }
                fakeKey(m_keymap.levelThreeKeycode(), true);
            }
            if (!m_levelThreeKeys.contains(keycode))
                m_levelThreeKeys.append(keycode);
        }
        fakeKey(keycode, true);
        m_pressed.insert(keycode, virtualKey);
    } else if (m_levelThreeKeys.contains(keycode)) {
        fakeKey(keycode, false);
        m_pressed.remove(keycode);
        m_levelThreeKeys.removeAll(keycode);
        if (m_levelThreeKeys.isEmpty()) {
            fakeKey(m_keymap.levelThreeKeycode(), false);
            for (const int modifier : std::as_const(m_liftedModifiers))
                fakeKey(modifier, true);
            m_liftedModifiers.clear();
        }
    } else if (m_liftedModifiers.contains(keycode)) {
        // Released while lifted for AltGr: it is up already.
        m_liftedModifiers.removeAll(keycode);
        m_pressed.remove(keycode);
    } else {
        fakeKey(keycode, false);
        m_pressed.remove(keycode);
    }
    XFlush(m_display.get());
}

short X11Keyboard::vkKeyScan(char16_t character) {
    if (!m_display)
        return -1;
    refreshKeymap();
    const int group = currentGroup();
    const std::optional<X11Keymap::Placement> placement = m_keymap.place(character, group);
    if (!placement)
        return -1;
    const unsigned code = virtualKeyForKeycode(placement->keycode, group);
    return static_cast<short>((placement->shiftState << 8) | code);
}

unsigned X11Keyboard::mapVirtualKey(unsigned virtualKey) {
    if (!m_display)
        return 0;
    refreshKeymap();
    const int keycode = keycodeForVirtualKey(virtualKey, currentGroup());
    return keycode >= 8 ? static_cast<unsigned>(keycode - 8) : 0;
}

bool X11Keyboard::canTypeUnmappedCharacters() const {
    return m_display != nullptr;
}

void X11Keyboard::lendKeysym(int keycode, quint32 keysym) {
    std::array<KeySym, 2> keysyms{keysym, keysym}; // unshifted and shifted alike
    XlibErrorTrap trap(m_display.get());
    XChangeKeyboardMapping(m_display.get(), keycode, 2, keysyms.data(), 1);
    m_keymapDirty = true;
}

void X11Keyboard::dropLostLentKeys() {
    // A new keymap (another layout chosen) replaces our loans; the keycodes
    // are no longer ours to give back.
    m_lent.removeIf(
        [&](const LentKey &key) { return m_keymap.keysymAt(key.keycode, 0, 0) != key.keysym; });
}

void X11Keyboard::restoreLentKeys() {
    if (!m_display || m_lent.isEmpty())
        return;
    refreshKeymap();
    dropLostLentKeys();
    for (const LentKey &key : std::as_const(m_lent))
        lendKeysym(key.keycode, NoSymbol);
    m_lent.clear();
}

void X11Keyboard::typeUnmappedCharacter(char32_t character) {
    if (!m_display)
        return;
    const quint32 keysym = X11KeyTable::keysymForCharacter(character);
    if (keysym == 0)
        return;
    refreshKeymap();
    dropLostLentKeys();
    auto lent = std::find_if(m_lent.begin(), m_lent.end(),
                             [&](const LentKey &key) { return key.keysym == keysym; });
    if (lent == m_lent.end()) {
        int keycode = 0;
        for (const int spare : m_keymap.spareKeycodes()) {
            const bool taken = std::any_of(m_lent.cbegin(), m_lent.cend(), [&](const LentKey &key) {
                return key.keycode == spare;
            });
            if (!taken) {
                keycode = spare;
                break;
            }
        }
        if (keycode != 0) {
            m_lent.append(LentKey{keysym, keycode, 0});
            lent = std::prev(m_lent.end());
        } else if (!m_lent.isEmpty()) {
            lent = std::min_element(
                m_lent.begin(), m_lent.end(),
                [](const LentKey &a, const LentKey &b) { return a.lastUse < b.lastUse; });
            lent->keysym = keysym;
        } else {
            return;
        }
        lendKeysym(lent->keycode, keysym);
        QThread::msleep(kRemapSettleMs);
    }
    lent->lastUse = ++m_lentUses;
    fakeKey(lent->keycode, true);
    fakeKey(lent->keycode, false);
    XFlush(m_display.get());
    m_restoreTimer->start(RestoreAfterIdleMs);
}

// The modifier keys down now that the program did not press (CapsLock left
// out: it locks rather than being held).
QList<int> X11Keyboard::heldModifierKeys() {
    Display *display = m_display.get();
    QList<int> held;
    std::array<char, 32> keys{};
    XQueryKeymap(display, keys.data());
    std::unique_ptr<XModifierKeymap, ModifierKeymapFree> modifiers(XGetModifierMapping(display));
    if (!modifiers)
        return held;
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == LockMapIndex)
            continue;
        for (int i = 0; i < modifiers->max_keypermod; ++i) {
            const int keycode = modifiers->modifiermap[modifier * modifiers->max_keypermod + i];
            if (keycode == 0 || m_pressed.contains(keycode) || held.contains(keycode))
                continue;
            if (keys[static_cast<size_t>(keycode / 8)] & (1 << (keycode % 8)))
                held.append(keycode);
        }
    }
    return held;
}

void X11Keyboard::beginTyping() {
    if (!m_display)
        return;
    Display *display = m_display.get();
    XlibErrorTrap trap(display);
    for (const int keycode : heldModifierKeys())
        fakeKey(keycode, false);
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask)) {
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        m_capsLockTurnedOff = true;
    }
}

bool X11Keyboard::waitForModifiersReleased(std::chrono::milliseconds timeout) {
    if (!m_display)
        return true;
    XlibErrorTrap trap(m_display.get());
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (heldModifierKeys().isEmpty())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // A person lets go within a few hundred milliseconds; asking every
        // 5 ms costs nothing noticeable.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void X11Keyboard::endTyping() {
    if (!m_display || !m_capsLockTurnedOff)
        return;
    XlibErrorTrap trap(m_display.get());
    XkbLockModifiers(m_display.get(), XkbUseCoreKbd, LockMask, LockMask);
    m_capsLockTurnedOff = false;
}

void X11Keyboard::flush() {
    if (m_display)
        XSync(m_display.get(), False);
    QCoreApplication::processEvents();
}

} // namespace vb
