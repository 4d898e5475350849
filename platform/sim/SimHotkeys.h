#pragma once

#include "platform/HotkeyService.h"

#include <QHash>
#include <QList>

#include <optional>

namespace vb {

class SimMessageQueue;

// A key with HotkeyModifier flags.
struct SimHotkey {
    unsigned modifiers = 0;
    unsigned virtualKey = 0;

    bool operator==(const SimHotkey &) const = default;
};

// The simulated hotkey table. A press of a registered combination posts the
// hotkey message to the message queue; presses come from tests (press) and
// from the program's own synthetic key events (SimKeyboard), so a program
// that sends Ctrl+V while Ctrl+V is its own hotkey hears itself. Modifier
// flags other than Alt, Ctrl, Shift and Win are ignored.
class SimHotkeys final : public HotkeyService {
public:
    explicit SimHotkeys(SimMessageQueue &queue);

    void setHotkeyHandler(HotkeyHandler handler) override { m_handler = std::move(handler); }
    // Fails as well for a key the simulated keyboard does not have.
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    bool unregisterHotKey(int id) override;

    // Another program holds the combination: registering it fails.
    void holdByOtherProgram(unsigned modifiers, unsigned virtualKey);
    // The user presses the combination. When the program registered it, the
    // hotkey message is posted and everything pending is delivered; true
    // then, false when the combination is not the program's.
    bool press(unsigned modifiers, unsigned virtualKey);
    // Posts the hotkey message of a registered combination without
    // delivering it; false when the combination is not registered.
    bool post(unsigned modifiers, unsigned virtualKey);

    std::optional<SimHotkey> registration(int id) const;
    bool isRegistered(unsigned modifiers, unsigned virtualKey) const;
    qsizetype registeredCount() const { return m_registered.size(); }

private:
    std::optional<int> idOf(const SimHotkey &hotkey) const;

    SimMessageQueue &m_queue;
    HotkeyHandler m_handler;
    QHash<int, SimHotkey> m_registered;
    QList<SimHotkey> m_heldElsewhere;
};

} // namespace vb
