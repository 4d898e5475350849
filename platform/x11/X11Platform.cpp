/*
 * Builds every X11 service for the same display name, each opening its own connection, and hands
 * references to all nine to a Platform value.
 */
#include "platform/x11/X11Platform.h"

namespace vb {

X11Platform::X11Platform(const char *display)
    : m_clipboard(display)
    , m_hotkeys(display)
    , m_keyboard(display)
    , m_windows(display)
    , m_screen(display) {}

X11Platform::X11Platform(const char *display, const QString &settingsFile)
    : m_clipboard(display)
    , m_hotkeys(display)
    , m_keyboard(display)
    , m_windows(display)
    , m_settingsKey(settingsFile)
    , m_screen(display) {}

// Only the five services holding an X connection are checked; shell, settings key, sound and atoms
// are not.
bool X11Platform::isValid() const {
    return m_clipboard.isValid() && m_hotkeys.isValid() && m_keyboard.isValid() &&
           m_windows.isValid() && m_screen.isValid();
}

Platform X11Platform::platform() {
    return Platform{m_clipboard,   m_hotkeys, m_keyboard, m_windows, m_shell,
                    m_settingsKey, m_sound,   m_atoms,    m_screen};
}

} // namespace vb
