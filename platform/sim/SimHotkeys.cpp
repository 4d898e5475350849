/*
 * Keeps the program's hotkey registrations by id; when a registered combination is pressed, it
 * posts a task that calls the handler with that id. Registration, lookup and posting all mask the
 * modifiers with kModifierMask first, so other flag bits never affect a match.
 */
#include "platform/sim/SimHotkeys.h"

#include "platform/PlatformTypes.h"
#include "platform/sim/SimMessageQueue.h"
#include "platform/sim/SimUsLayout.h"

namespace vb {

namespace {

constexpr unsigned kModifierMask = ModAlt | ModControl | ModShift | ModWin;

} // namespace

SimHotkeys::SimHotkeys(SimMessageQueue &queue)
    : m_queue(queue) {}

// Rejects a reused id, a combination already registered under another id, one another program
// holds, and a key with no scan code; e.g. registering Ctrl+V under id 1 and then id 2 fails the
// second time.
bool SimHotkeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    const SimHotkey hotkey{modifiers & kModifierMask, virtualKey};
    if (m_registered.contains(id) || idOf(hotkey) || m_heldElsewhere.contains(hotkey) ||
        SimUsLayout::scanCode(virtualKey) == 0)
        return false;
    m_registered.insert(id, hotkey);
    return true;
}

bool SimHotkeys::unregisterHotKey(int id) {
    return m_registered.remove(id);
}

void SimHotkeys::holdByOtherProgram(unsigned modifiers, unsigned virtualKey) {
    m_heldElsewhere.append({modifiers & kModifierMask, virtualKey});
}

bool SimHotkeys::press(unsigned modifiers, unsigned virtualKey) {
    const bool posted = post(modifiers, virtualKey);
    m_queue.deliverPending();
    return posted;
}

bool SimHotkeys::post(unsigned modifiers, unsigned virtualKey) {
    const std::optional<int> id = idOf({modifiers & kModifierMask, virtualKey});
    if (!id)
        return false;
    // The handler is read when the task runs, so a handler set between post and delivery still
    // gets the id.
    m_queue.post([this, id = *id] {
        if (m_handler)
            m_handler(id);
    });
    return true;
}

std::optional<SimHotkey> SimHotkeys::registration(int id) const {
    const auto it = m_registered.constFind(id);
    return it == m_registered.cend() ? std::nullopt : std::optional<SimHotkey>(*it);
}

bool SimHotkeys::isRegistered(unsigned modifiers, unsigned virtualKey) const {
    return idOf({modifiers & kModifierMask, virtualKey}).has_value();
}

// A linear search; registerHotKey keeps combinations unique, so at most one id matches.
std::optional<int> SimHotkeys::idOf(const SimHotkey &hotkey) const {
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it) {
        if (*it == hotkey)
            return it.key();
    }
    return std::nullopt;
}

} // namespace vb
