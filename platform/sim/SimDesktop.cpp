/*
 * Builds the desktop, giving the clipboard, hotkeys and keyboard the shared queue and windows;
 * platform() bundles references to every service.
 */
#include "platform/sim/SimDesktop.h"

namespace vb {

SimDesktop::SimDesktop()
    : m_clipboard(m_queue, m_windows)
    , m_hotkeys(m_queue)
    , m_keyboard(m_queue, m_windows, m_clipboard, m_hotkeys) {}

Platform SimDesktop::platform() {
    return Platform{m_clipboard,   m_hotkeys, m_keyboard, m_windows, m_shell,
                    m_settingsKey, m_sound,   m_atoms,    m_screen};
}

} // namespace vb
