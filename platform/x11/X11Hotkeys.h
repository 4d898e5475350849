#pragma once

#include "platform/HotkeyService.h"
#include "platform/x11/XcbConnection.h"

#include <QHash>
#include <QList>

#include <memory>

class QSocketNotifier;
struct _XCBKeySymbols;

namespace vb {

// System-wide hotkeys on X11: a passive key grab on the root window for each
// registered combination, made once for every state of NumLock and CapsLock
// so the hotkey works whichever of them is on. Presses arrive as root
// KeyPress events on this service's own connection, read from Qt's event
// loop, and go to the handler with the id they were registered with; a key
// held down repeats, and every repeat is a press, as on Windows. The grabs
// follow keyboard mapping changes.
class X11Hotkeys final : public HotkeyService {
public:
    // Connects to `display` (nullptr: $DISPLAY).
    explicit X11Hotkeys(const char *display = nullptr);
    ~X11Hotkeys() override;

    // False when no X server could be reached; registering then fails.
    bool isValid() const { return m_connection.isValid(); }

    void setHotkeyHandler(HotkeyHandler handler) override;
    // False also when another client holds the combination in any of the
    // lock-key states (the grabs already made are then undone).
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;

private:
    struct KeySymbolsFree {
        void operator()(_XCBKeySymbols *symbols) const;
    };
    struct Hotkey {
        unsigned modifiers = 0; // HotkeyModifier flags
        unsigned virtualKey = 0;
        quint8 keycode = 0;        // 0 while the key is not on the keyboard
        quint16 grabbedMask = 0;   // X modifiers of the grabs, without lock keys
        QList<quint16> lockStates; // lock-key masks grabbed in addition
    };

    void readModifierMapping();
    quint8 keycodeFor(unsigned virtualKey);
    bool modifierMaskFor(unsigned modifiers, quint16 *mask) const;
    QList<quint16> lockStateMasks() const;
    bool grab(Hotkey &hotkey);
    void ungrab(Hotkey &hotkey);
    bool isTaken(quint8 keycode, quint16 mask, int exceptId) const;
    void processEvents();
    void scheduleProcessEvents();
    void regrabAll();

    XcbConnection m_connection;
    std::unique_ptr<_XCBKeySymbols, KeySymbolsFree> m_keySymbols;
    std::unique_ptr<QSocketNotifier> m_notifier;
    HotkeyHandler m_handler;
    QHash<int, Hotkey> m_hotkeys;
    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0;
    quint16 m_superMask = 0;
    bool m_processScheduled = false;
};

} // namespace vb
