/*
 * Turns the picker settings into one registered global hotkey. parseShortcut() splits text such as
 * "Ctrl+Shift+P" at its last "+": modifierOf() reads each name before it, and keyOf() reads the
 * key after it. registerHotkey() reads the settings, adds the atom on first use and registers the
 * parsed chord under it. The atom outlives unregistering and is freed only by deleteAtom(), so
 * each re-registration reuses the same number.
 */
#include "delivery/PickerHotkey.h"

#include "platform/AtomTable.h"
#include "platform/HotkeyService.h"
#include "platform/Keyboard.h"
#include "platform/PlatformTypes.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"

#include <array>

namespace vb {

namespace {

using namespace Qt::StringLiterals;

struct NamedKey {
    QLatin1StringView name; // lower case
    unsigned virtualKey;
};

// Named keys with their aliases, compared against names that the caller has already lowered.
constexpr std::array kNamedKeys = {
    NamedKey{"ins"_L1, vk::Insert},     NamedKey{"insert"_L1, vk::Insert},
    NamedKey{"del"_L1, vk::Delete},     NamedKey{"delete"_L1, vk::Delete},
    NamedKey{"home"_L1, vk::Home},      NamedKey{"end"_L1, vk::End},
    NamedKey{"pgup"_L1, vk::Prior},     NamedKey{"pageup"_L1, vk::Prior},
    NamedKey{"pgdown"_L1, vk::Next},    NamedKey{"pagedown"_L1, vk::Next},
    NamedKey{"up"_L1, vk::Up},          NamedKey{"down"_L1, vk::Down},
    NamedKey{"left"_L1, vk::Left},      NamedKey{"right"_L1, vk::Right},
    NamedKey{"space"_L1, vk::Space},    NamedKey{"tab"_L1, vk::Tab},
    NamedKey{"esc"_L1, vk::Escape},     NamedKey{"escape"_L1, vk::Escape},
    NamedKey{"return"_L1, vk::Return},  NamedKey{"enter"_L1, vk::Return},
    NamedKey{"backspace"_L1, vk::Back}, NamedKey{"pause"_L1, vk::Pause},
};

// Names arrive trimmed and in lower case. Any other name yields nothing, which rejects the whole
// shortcut.
std::optional<unsigned> modifierOf(const QString &name) {
    if (name == u"ctrl" || name == u"control")
        return ModControl;
    if (name == u"shift")
        return ModShift;
    if (name == u"alt")
        return ModAlt;
    if (name == u"meta" || name == u"win" || name == u"super")
        return ModWin;
    return std::nullopt;
}

std::optional<unsigned> keyOf(const QString &name, Keyboard &keyboard) {
    if (name.size() == 1) {
        const QChar c = name.at(0);
        // Letters and digits map to their upper-case code unit, so "p" gives 0x50, the same as
        // "P".
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            return c.toUpper().unicode();
        // Any other single character is asked of the layout. Only the low byte, the key, is kept;
        // the shift state is dropped, and modifiers come only from the text.
        const unsigned key = unsigned(keyboard.vkKeyScan(c.unicode())) & 0xFF;
        // The low byte 0xFF is the layout's answer for a missing key; 0 is rejected as well.
        if (key == 0xFF || key == 0)
            return std::nullopt;
        return key;
    }
    // "f5" reads 5 and gives vk::F1 + 4. A lone "f" has size 1 and was taken above as a letter.
    // "fx" fails toInt() and falls through to the named keys.
    if (name.size() >= 2 && name.at(0) == u'f') {
        bool isNumber = false;
        const int number = name.mid(1).toInt(&isNumber);
        if (isNumber && number >= 1 && number <= 24)
            return vk::F1 + unsigned(number - 1);
    }
    for (const NamedKey &key : kNamedKeys) {
        if (name == key.name)
            return key.virtualKey;
    }
    return std::nullopt;
}

} // namespace

const QString PickerHotkey::AtomName = u"ZARADIZURUDIDE"_s;

std::optional<PickerHotkey::Chord> PickerHotkey::parseShortcut(const QString &text,
                                                               Keyboard &keyboard) {
    QString rest = text.trimmed().toLower();
    if (rest.isEmpty())
        return std::nullopt;
    // "Ctrl++": the key is the plus sign itself.
    QString keyName;
    // "ctrl++" ends in "++", so chopping 2 leaves "ctrl". A lone "+" is chopped to nothing and has
    // no modifiers.
    if (rest == u"+" || rest.endsWith(u"++")) {
        keyName = u"+"_s;
        rest.chop(rest == u"+" ? 1 : 2);
    } else {
        // Without any "+", lastIndexOf() gives -1: keyName becomes the whole text and rest becomes
        // empty.
        const qsizetype plus = rest.lastIndexOf(u'+');
        keyName = rest.mid(plus + 1).trimmed();
        rest.truncate(plus < 0 ? 0 : plus);
    }
    Chord chord;
    if (!rest.isEmpty()) {
        // Repeated modifiers simply OR together. An empty part, as in "ctrl++v" (key "v", rest
        // "ctrl+"), matches no modifier and rejects the text.
        for (const QString &part : rest.split(u'+')) {
            const std::optional<unsigned> modifier = modifierOf(part.trimmed());
            if (!modifier)
                return std::nullopt;
            chord.modifiers |= *modifier;
        }
    }
    const std::optional<unsigned> key = keyOf(keyName, keyboard);
    if (!key)
        return std::nullopt;
    chord.virtualKey = *key;
    return chord;
}

PickerHotkey::PickerHotkey(SettingsStore &settings, HotkeyService &hotkeys, AtomTable &atoms,
                           Keyboard &keyboard)
    : m_settings(settings)
    , m_hotkeys(hotkeys)
    , m_atoms(atoms)
    , m_keyboard(keyboard) {}

void PickerHotkey::registerHotkey() {
    // The earlier registration is dropped first, even when the settings now say off or cannot be
    // read.
    unregisterHotkey();
    QString on;
    try {
        // The shortcut is read only when the picker is on, so m_text keeps the text from the last
        // registration with it on.
        on = m_settings.get(u"PastePicker"_s);
        if (on == u"1")
            m_text = m_settings.get(u"PPickerHK"_s);
    } catch (const StoreError &) {
        return; // unreadable settings: no picker
    }
    if (on != u"1")
        return;
    // The atom is added once and kept across re-registrations.
    if (m_atom == 0)
        m_atom = m_atoms.addAtom(AtomName);
    // A text that does not parse leaves m_registered false, as unregisterHotkey() set it. The
    // result of registerHotKey() is stored so that unregistering undoes only a registration that
    // succeeded.
    if (const std::optional<Chord> chord = parseShortcut(m_text, m_keyboard))
        m_registered = m_hotkeys.registerHotKey(m_atom, chord->modifiers, chord->virtualKey);
}

void PickerHotkey::unregisterHotkey() {
    if (m_registered)
        m_hotkeys.unregisterHotKey(m_atom);
    m_registered = false;
}

void PickerHotkey::deleteAtom() {
    // m_atom 0 means no atom was added; deleting drops the single reference that addAtom() took.
    if (m_atom != 0)
        m_atoms.deleteAtom(m_atom);
    m_atom = 0;
}

} // namespace vb
