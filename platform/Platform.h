#pragma once

namespace vb {

class AtomTable;
class Clipboard;
class HotkeyService;
class Keyboard;
class ScreenSource;
class SettingsKey;
class Shell;
class SoundPlayer;
class WindowSystem;

// The desktop as the program sees it: every service a backend provides.
// A backend (the real X11 desktop, or the simulated desktop of the tests)
// owns the services and hands this out; the program's objects take the
// parts they use through their constructors.
struct Platform {
    Clipboard &clipboard;
    HotkeyService &hotkeys;
    Keyboard &keyboard;
    WindowSystem &windows;
    Shell &shell;
    SettingsKey &settingsKey;
    SoundPlayer &sound;
    AtomTable &atoms;
    ScreenSource &screen;
};

} // namespace vb
