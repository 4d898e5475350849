#pragma once

#include "platform/AtomTable.h"
#include "platform/IniSettingsKey.h"
#include "platform/Platform.h"
#include "platform/x11/AlsaSoundPlayer.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Hotkeys.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11Screen.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XdgShell.h"

#include <QString>

namespace vb {

// The real desktop on X11: one of every platform service, each with its own
// connection to the X server. The program creates one after its
// QGuiApplication (the services read their connections from Qt's event
// loop) and hands platform() to its objects; the services live as long as
// this object.
class X11Platform {
public:
    // Connects to `display` (nullptr: $DISPLAY), with the user's own
    // settings key file.
    explicit X11Platform(const char *display = nullptr);
    // With another settings key file (tests).
    X11Platform(const char *display, const QString &settingsFile);
    X11Platform(const X11Platform &) = delete;
    X11Platform &operator=(const X11Platform &) = delete;

    // False when a service could not reach the X server (or an extension it
    // needs); the program cannot run on this desktop then.
    bool isValid() const;

    Platform platform();

    X11Clipboard &clipboard() { return m_clipboard; }
    X11Hotkeys &hotkeys() { return m_hotkeys; }
    X11Keyboard &keyboard() { return m_keyboard; }
    X11Windows &windows() { return m_windows; }
    XdgShell &shell() { return m_shell; }
    IniSettingsKey &settingsKey() { return m_settingsKey; }
    AlsaSoundPlayer &sound() { return m_sound; }
    AtomTable &atoms() { return m_atoms; }
    X11Screen &screen() { return m_screen; }

private:
    X11Clipboard m_clipboard;
    X11Hotkeys m_hotkeys;
    X11Keyboard m_keyboard;
    X11Windows m_windows;
    XdgShell m_shell;
    IniSettingsKey m_settingsKey;
    AlsaSoundPlayer m_sound;
    AtomTable m_atoms;
    X11Screen m_screen;
};

} // namespace vb
