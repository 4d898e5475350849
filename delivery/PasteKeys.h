#pragma once

#include <QString>

#include <chrono>

namespace vb {

class Clipboard;
class Keyboard;
class WindowSystem;

// The keystroke that makes the window in front paste, and where that
// keystroke takes its text from. Most programs paste the clipboard with
// Ctrl+V, but terminal emulators keep Ctrl+V for the program running in them:
// xterm and its relatives paste the primary selection with Shift+Insert, the
// VTE family, Konsole, alacritty and kitty paste the clipboard with
// Ctrl+Shift+V. Every paste the program sends (RelayPaste, the hotkey paste,
// the paste picker, a rule's paste) goes through paste(), so a terminal gets
// the clip as well.
//
// The decision is a table of window classes (WM_CLASS on X11), compared
// ignoring letter case; a class not in it pastes with Ctrl+V.
class PasteKeys {
public:
    enum class Method {
        CtrlV,              // the clipboard, with Ctrl+V
        CtrlShiftV,         // the clipboard, with Ctrl+Shift+V
        ShiftInsertPrimary, // the primary selection, with Shift+Insert
    };

    // How long reading the clipboard's text for the primary selection may take.
    static constexpr std::chrono::milliseconds ReadDeadline{1000};

    static Method methodForClass(const QString &windowClass);
    // The method's keystrokes in the escape-code language of
    // KeystrokeSender::sendKeyCodes(), with an Alt release in front when
    // `releaseAlt` (a hotkey's Alt may still be down). Modifiers are pressed
    // through escape codes, so nothing else adds a Shift or Ctrl of its own
    // to the letter.
    static QString keysFor(Method method, bool releaseAlt);

    // The services must outlive this object.
    PasteKeys(Clipboard &clipboard, WindowSystem &windows, Keyboard &keyboard);

    // Makes the foreground window paste what the clipboard holds: chooses
    // the method from its class and sends its keys. For the primary-selection
    // method the clipboard's plain text is read (bounded by ReadDeadline) and
    // offered on the primary selection first; when there is no text, or the
    // selection cannot be taken, the keys are still sent and the terminal
    // pastes what the primary selection held before. Returns the method used.
    Method paste(bool releaseAlt = false);

private:
    Clipboard &m_clipboard;
    WindowSystem &m_windows;
    Keyboard &m_keyboard;
};

} // namespace vb
