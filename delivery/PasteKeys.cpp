/*
 * Decides how the foreground window is made to paste. Its window class is looked up in a fixed
 * table of terminals, which gives a paste method. keysFor() spells that method in
 * KeystrokeSender's escape codes. paste() ties these together, first copying the clipboard's text
 * to the primary selection when the method pastes from there.
 */
#include "delivery/PasteKeys.h"

#include "delivery/KeystrokeSender.h"
#include "platform/Clipboard.h"
#include "platform/WindowSystem.h"

#include <array>

namespace vb {

namespace {

using namespace Qt::StringLiterals;

// One table row: a lower-case class name and the way that class pastes.
struct TerminalClass {
    QLatin1StringView name; // lower case
    PasteKeys::Method method;
};

// Short aliases that keep the table rows short.
constexpr auto Primary = PasteKeys::Method::ShiftInsertPrimary;
constexpr auto ShiftV = PasteKeys::Method::CtrlShiftV;

// Window classes as the terminals set them (compared in lower case). The X
// Toolkit and rxvt families bind Shift+Insert to the primary selection; the
// others bind Ctrl+Shift+V to the clipboard.
constexpr std::array kTerminals = {
    TerminalClass{"xterm"_L1, Primary},
    TerminalClass{"uxterm"_L1, Primary},
    TerminalClass{"urxvt"_L1, Primary},
    TerminalClass{"rxvt"_L1, Primary},
    TerminalClass{"rxvt-unicode"_L1, Primary},
    TerminalClass{"st"_L1, Primary},
    TerminalClass{"st-256color"_L1, Primary},
    TerminalClass{"eterm"_L1, Primary},
    TerminalClass{"aterm"_L1, Primary},
    TerminalClass{"gnome-terminal"_L1, ShiftV},
    TerminalClass{"gnome-terminal-server"_L1, ShiftV},
    TerminalClass{"mate-terminal"_L1, ShiftV},
    TerminalClass{"xfce4-terminal"_L1, ShiftV},
    TerminalClass{"tilix"_L1, ShiftV},
    TerminalClass{"com.gexperts.tilix"_L1, ShiftV},
    TerminalClass{"terminator"_L1, ShiftV},
    TerminalClass{"guake"_L1, ShiftV},
    TerminalClass{"tilda"_L1, ShiftV},
    TerminalClass{"sakura"_L1, ShiftV},
    TerminalClass{"roxterm"_L1, ShiftV},
    TerminalClass{"lxterminal"_L1, ShiftV},
    TerminalClass{"kgx"_L1, ShiftV},
    TerminalClass{"org.gnome.console"_L1, ShiftV},
    TerminalClass{"org.gnome.ptyxis"_L1, ShiftV},
    TerminalClass{"konsole"_L1, ShiftV},
    TerminalClass{"yakuake"_L1, ShiftV},
    TerminalClass{"qterminal"_L1, ShiftV},
    TerminalClass{"alacritty"_L1, ShiftV},
    TerminalClass{"kitty"_L1, ShiftV},
    TerminalClass{"org.wezfurlong.wezterm"_L1, ShiftV},
    TerminalClass{"terminology"_L1, ShiftV},
};

} // namespace

PasteKeys::Method PasteKeys::methodForClass(const QString &windowClass) {
    // Trimmed and lowered, so " XTerm " matches "xterm". An empty or unknown class falls through
    // to CtrlV.
    const QString name = windowClass.trimmed().toLower();
    for (const TerminalClass &terminal : kTerminals) {
        if (name == terminal.name)
            return terminal.method;
    }
    return Method::CtrlV;
}

QString PasteKeys::keysFor(Method method, bool releaseAlt) {
    // In KeystrokeSender's escape codes: 250/251 Shift down/up, 252/253 Ctrl
    // down/up, 255 Alt up, 248 Insert.
    QString keys = releaseAlt ? u"\u00FF"_s : QString();
    switch (method) {
    case Method::CtrlV:
        keys += u"\u00FCv\u00FD"_s;
        break;
    case Method::CtrlShiftV:
        // Example: with releaseAlt this gives Alt up, Ctrl down, Shift down, v, Shift up, Ctrl up.
        keys += u"\u00FC\u00FAv\u00FB\u00FD"_s;
        break;
    case Method::ShiftInsertPrimary:
        // Shift down, Insert (248 is the ninth of the codes 240..249), Shift up.
        keys += u"\u00FA\u00F8\u00FB"_s;
        break;
    }
    return keys;
}

PasteKeys::PasteKeys(Clipboard &clipboard, WindowSystem &windows, Keyboard &keyboard)
    : m_clipboard(clipboard)
    , m_windows(windows)
    , m_keyboard(keyboard) {}

PasteKeys::Method PasteKeys::paste(bool releaseAlt) {
    // The class of the window in front at the moment of the call decides, so the target must
    // already be in front.
    const Method method = methodForClass(m_windows.windowClass(m_windows.foregroundWindow()));
    // The clipboard's text is copied over only when the backend has a primary selection; the keys
    // are sent either way.
    if (method == Method::ShiftInsertPrimary && m_clipboard.hasPrimarySelection()) {
        const ClipboardSnapshot snapshot =
            m_clipboard.snapshot({ClipboardFormat::UnicodeText}, ReadDeadline);
        if (snapshot.text)
            m_clipboard.setPrimaryText(*snapshot.text);
    }
    // A temporary sender is enough, because it keeps no state between calls.
    KeystrokeSender(m_keyboard).sendKeyCodes(keysFor(method, releaseAlt));
    return method;
}

} // namespace vb
