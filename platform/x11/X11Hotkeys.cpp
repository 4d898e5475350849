#include "platform/x11/X11Hotkeys.h"

#include "platform/PlatformTypes.h"
#include "platform/x11/X11KeyTable.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

namespace vb {

namespace {

constexpr quint16 kModifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                  XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

} // namespace

void X11Hotkeys::KeySymbolsFree::operator()(_XCBKeySymbols *symbols) const {
    xcb_key_symbols_free(symbols);
}

X11Hotkeys::X11Hotkeys(const char *display)
    : m_connection(display) {
    if (!m_connection.isValid())
        return;
    m_keySymbols.reset(xcb_key_symbols_alloc(m_connection.get()));
    readModifierMapping();
    m_notifier =
        std::make_unique<QSocketNotifier>(m_connection.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { processEvents(); });
}

X11Hotkeys::~X11Hotkeys() {
    if (!m_connection.isValid())
        return;
    for (Hotkey &hotkey : m_hotkeys)
        ungrab(hotkey);
    m_connection.flush();
}

void X11Hotkeys::setHotkeyHandler(HotkeyHandler handler) {
    m_handler = std::move(handler);
}

void X11Hotkeys::readModifierMapping() {
    m_numLockMask = m_altMask = m_superMask = 0;
    xcb_connection_t *connection = m_connection.get();
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply || !m_keySymbols)
        return;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    const auto maskOf = [&](std::initializer_list<xcb_keysym_t> keysyms) -> quint16 {
        for (const xcb_keysym_t keysym : keysyms) {
            XcbReply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(m_keySymbols.get(), keysym));
            for (const xcb_keycode_t *k = found.get(); k && *k != XCB_NO_SYMBOL; ++k) {
                for (int modifier = 0; modifier < 8; ++modifier) {
                    for (int i = 0; i < perModifier; ++i) {
                        if (keycodes[modifier * perModifier + i] == *k)
                            return static_cast<quint16>(1u << modifier);
                    }
                }
            }
        }
        return 0;
    };
    m_numLockMask = maskOf({XK_Num_Lock});
    m_altMask = maskOf({XK_Alt_L, XK_Alt_R, XK_Meta_L});
    m_superMask = maskOf({XK_Super_L, XK_Super_R});
}

quint8 X11Hotkeys::keycodeFor(unsigned virtualKey) {
    const quint32 keysym = X11KeyTable::keysymForVirtualKey(virtualKey);
    if (keysym == 0 || !m_keySymbols)
        return 0;
    // Lowest column first: the key whose unshifted symbol it is.
    XcbReply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(m_keySymbols.get(), keysym));
    return found && *found != XCB_NO_SYMBOL ? *found : 0;
}

bool X11Hotkeys::modifierMaskFor(unsigned modifiers, quint16 *mask) const {
    quint16 result = 0;
    if (modifiers & ModShift)
        result |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ModControl)
        result |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModAlt) {
        if (m_altMask == 0)
            return false;
        result |= m_altMask;
    }
    if (modifiers & ModWin) {
        if (m_superMask == 0)
            return false;
        result |= m_superMask;
    }
    *mask = result;
    return true;
}

QList<quint16> X11Hotkeys::lockStateMasks() const {
    QList<quint16> masks{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask != 0) {
        masks.append(m_numLockMask);
        masks.append(static_cast<quint16>(m_numLockMask | XCB_MOD_MASK_LOCK));
    }
    return masks;
}

bool X11Hotkeys::grab(Hotkey &hotkey) {
    xcb_connection_t *connection = m_connection.get();
    const QList<quint16> locks = lockStateMasks();
    QList<xcb_void_cookie_t> cookies;
    for (const quint16 lock : locks)
        cookies.append(xcb_grab_key_checked(
            connection, 0, m_connection.root(), static_cast<quint16>(hotkey.grabbedMask | lock),
            hotkey.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QList<quint16> granted;
    bool refused = false;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookies[i]));
        if (error)
            refused = true;
        else
            granted.append(locks[i]);
    }
    hotkey.lockStates = granted;
    if (refused)
        ungrab(hotkey);
    scheduleProcessEvents();
    return !refused;
}

void X11Hotkeys::ungrab(Hotkey &hotkey) {
    for (const quint16 lock : std::as_const(hotkey.lockStates))
        xcb_ungrab_key(m_connection.get(), hotkey.keycode, m_connection.root(),
                       static_cast<quint16>(hotkey.grabbedMask | lock));
    hotkey.lockStates.clear();
    // Released means released for everyone once this returns: another
    // program may grab the combination right after.
    m_connection.sync();
}

bool X11Hotkeys::isTaken(quint8 keycode, quint16 mask, int exceptId) const {
    for (auto it = m_hotkeys.cbegin(); it != m_hotkeys.cend(); ++it) {
        if (it.key() != exceptId && it->keycode == keycode && it->grabbedMask == mask &&
            !it->lockStates.isEmpty())
            return true;
    }
    return false;
}

bool X11Hotkeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    if (!m_connection.isValid() || m_hotkeys.contains(id))
        return false;
    Hotkey hotkey;
    hotkey.modifiers = modifiers;
    hotkey.virtualKey = virtualKey;
    hotkey.keycode = keycodeFor(virtualKey);
    if (hotkey.keycode == 0 || !modifierMaskFor(modifiers, &hotkey.grabbedMask))
        return false;
    // A second grab of our own would silently replace the first.
    if (isTaken(hotkey.keycode, hotkey.grabbedMask, id))
        return false;
    if (!grab(hotkey))
        return false;
    m_hotkeys.insert(id, hotkey);
    return true;
}

bool X11Hotkeys::unregisterHotKey(int id) {
    const auto it = m_hotkeys.find(id);
    if (it == m_hotkeys.end())
        return false;
    ungrab(*it);
    m_hotkeys.erase(it);
    return true;
}

void X11Hotkeys::regrabAll() {
    for (auto it = m_hotkeys.begin(); it != m_hotkeys.end(); ++it) {
        Hotkey &hotkey = *it;
        const quint8 keycode = keycodeFor(hotkey.virtualKey);
        quint16 mask = 0;
        const bool maskOk = modifierMaskFor(hotkey.modifiers, &mask);
        if (keycode == hotkey.keycode && maskOk && mask == hotkey.grabbedMask &&
            hotkey.lockStates == lockStateMasks())
            continue;
        ungrab(hotkey);
        hotkey.keycode = maskOk ? keycode : 0;
        hotkey.grabbedMask = mask;
        // A key that left the keyboard, or a combination someone else took
        // meanwhile, stays registered without grabs until the next change.
        if (hotkey.keycode != 0 && !isTaken(hotkey.keycode, mask, it.key()))
            grab(hotkey);
    }
}

void X11Hotkeys::scheduleProcessEvents() {
    // Replies read while waiting for a request may have queued events inside
    // xcb, where the socket notifier cannot see them.
    if (m_processScheduled || !m_notifier)
        return;
    m_processScheduled = true;
    QTimer::singleShot(0, m_notifier.get(), [this] { processEvents(); });
}

void X11Hotkeys::processEvents() {
    m_processScheduled = false;
    xcb_connection_t *connection = m_connection.get();
    if (!connection)
        return;
    QList<int> pressed;
    bool mappingChanged = false;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(connection)) {
        XcbReply<xcb_generic_event_t> event(raw);
        const quint8 type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(raw);
            const quint16 state = key->state & kModifierBits & ~(m_numLockMask | XCB_MOD_MASK_LOCK);
            for (auto it = m_hotkeys.cbegin(); it != m_hotkeys.cend(); ++it) {
                if (it->keycode == key->detail && it->grabbedMask == state &&
                    !it->lockStates.isEmpty()) {
                    pressed.append(it.key());
                    break;
                }
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(raw);
            if (m_keySymbols)
                xcb_refresh_keyboard_mapping(m_keySymbols.get(), mapping);
            mappingChanged = true;
        }
    }
    if (xcb_connection_has_error(connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    if (mappingChanged) {
        readModifierMapping();
        regrabAll();
    }
    for (const int id : std::as_const(pressed)) {
        // The handler may unregister hotkeys or run a nested event loop.
        if (HotkeyHandler handler = m_handler; handler && m_hotkeys.contains(id))
            handler(id);
    }
}

} // namespace vb
