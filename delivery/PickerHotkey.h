#pragma once

#include <QString>

#include <optional>

namespace vb {

class AtomTable;
class HotkeyService;
class Keyboard;
class SettingsStore;

// The paste-picker hotkey: registered from the settings `PastePicker` ("1":
// there is a picker) and `PPickerHK` (its shortcut text), under the atom of
// "ZARADIZURUDIDE". The program's own Ctrl+V is bracketed by
// unregisterHotkey() and registerHotkey(), since a picker hotkey
// of Ctrl+V would otherwise catch it.
//
// Registering always releases the hotkey registered before, so a picker
// switched off or given another key in the options takes effect at once.
// Failures (a combination another program holds, shortcut text that names no
// key, settings that cannot be read) are not reported: there is no picker
// then.
class PickerHotkey {
public:
    static const QString AtomName;

    // A key and its HotkeyModifier flags.
    struct Chord {
        unsigned modifiers = 0;
        unsigned virtualKey = 0;
        bool operator==(const Chord &) const = default;
    };
    // Shortcut text as the options dialog writes it: modifier names (Ctrl,
    // Shift, Alt, Meta) and one key joined by "+", letter case ignored;
    // "CTRL+V", "Ctrl+Shift+P", "F5", "Alt+Ins". The key is a letter, a digit,
    // F1 to F24, a named key, or a character the keyboard layout places.
    // Nothing for empty text, an unknown modifier or key.
    static std::optional<Chord> parseShortcut(const QString &text, Keyboard &keyboard);

    // Everything must outlive this object.
    PickerHotkey(SettingsStore &settings, HotkeyService &hotkeys, AtomTable &atoms,
                 Keyboard &keyboard);

    void registerHotkey();
    void unregisterHotkey();
    // Deletes the atom (when the program closes); the hotkey must be
    // unregistered already.
    void deleteAtom();

    // The atom the hotkey is registered with; 0 before the first
    // registration with the picker on.
    int hotkeyId() const { return m_atom; }
    bool isRegistered() const { return m_registered; }
    // The `PPickerHK` text of the last registration with the picker on.
    QString hotkeyText() const { return m_text; }

private:
    SettingsStore &m_settings;
    HotkeyService &m_hotkeys;
    AtomTable &m_atoms;
    Keyboard &m_keyboard;
    quint16 m_atom = 0;
    bool m_registered = false;
    QString m_text;
};

} // namespace vb
