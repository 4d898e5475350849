/*
 * Builds the clip hotkey table from the store's hotkey rows, turning each HotkeyChars text into
 * modifiers and a virtual key registered under an atom of that text. m_entries keeps every row
 * taken while m_keys keeps only the registrations that succeeded, so virtualKeyOf gives 0 for an
 * entry that never fires. registerClipHotkeys begins with unregisterClipHotkeys, so a rebuild
 * releases the old hotkeys and atoms first.
 */
#include "delivery/HotKeyTable.h"

#include "platform/AtomTable.h"
#include "platform/HotkeyService.h"
#include "platform/Keyboard.h"
#include "platform/PlatformTypes.h"
#include "store/ClipStore.h"

namespace vb {

namespace {

// The modifiers of the digits 1 to 6.
constexpr unsigned kDigitModifiers[] = {
    ModControl | ModAlt,   // 1 CTRL-ALT
    ModShift | ModAlt,     // 2 SHIFT-ALT
    ModControl | ModShift, // 3 CTRL-SHIFT
    ModAlt,                // 4 ALT
    ModControl,            // 5 CTRL
    ModShift,              // 6 SHIFT
};

// Function key n is virtual key n + 111 (F1 = 112).
constexpr unsigned kFunctionKeyBase = 111;

} // namespace

HotKeyTable::HotKeyTable(ClipStore &store, HotkeyService &hotkeys, AtomTable &atoms,
                         Keyboard &keyboard)
    : m_store(store)
    , m_hotkeys(hotkeys)
    , m_atoms(atoms)
    , m_keyboard(keyboard) {}

void HotKeyTable::registerClipHotkeys() {
    unregisterClipHotkeys();
    m_store.forEachClipHotkey([this](const ClipStore::ClipHotkey &row) {
        // Returning only skips this row; the query runs on and every later row is skipped too.
        if (m_entries.size() >= Capacity)
            return;
        HotkeyEntry entry;
        entry.HotkeyId = m_atoms.addAtom(row.hotkeyChars);
        entry.ClipId = QString::number(row.clipId);
        entry.Action = qint32(row.action);
        // Appended before registering, so a failed registration still leaves its entry in the
        // table.
        m_entries.append(entry);
        registerEntry(entry, row.hotkeyChars);
    });
}

void HotKeyTable::registerEntry(const HotkeyEntry &entry, const QString &hotkeyChars) {
    // Examples: "x" is legacy, Ctrl+Alt with the key of x; "3a" picks index 2, Ctrl+Shift with the
    // key of a; "F5" gives 111 + 5 = 116 with no modifiers.
    const bool legacy = hotkeyChars.size() < 2;
    const QChar modifier = legacy ? u'1' : hotkeyChars.at(0);
    const QChar key = hotkeyChars.at(legacy ? 0 : 1);
    if (modifier >= u'1' && modifier <= u'6') {
        // Only the low byte of the scan result is used as the virtual key.
        const unsigned virtualKey = unsigned(m_keyboard.vkKeyScan(key.unicode())) & 0xFF;
        if (m_hotkeys.registerHotKey(entry.HotkeyId, kDigitModifiers[modifier.unicode() - u'1'],
                                     virtualKey))
            m_keys.insert(entry.HotkeyId, virtualKey);
    } else if (modifier == u'F') {
        bool isNumber = false;
        // All text after the F counts: "F12" gives 123, while "F0" or "Fx" registers nothing.
        const int number = hotkeyChars.mid(1).toInt(&isNumber);
        const unsigned virtualKey = kFunctionKeyBase + unsigned(number);
        if (isNumber && number > 0 && m_hotkeys.registerHotKey(entry.HotkeyId, 0, virtualKey))
            m_keys.insert(entry.HotkeyId, virtualKey);
    }
}

void HotKeyTable::unregisterClipHotkeys() {
    for (const HotkeyEntry &entry : std::as_const(m_entries)) {
        m_hotkeys.unregisterHotKey(entry.HotkeyId);
        // One delete for each entry's addAtom, also when entries share a HotkeyChars text.
        m_atoms.deleteAtom(quint16(entry.HotkeyId));
    }
    m_entries.clear();
    m_keys.clear();
}

const HotkeyEntry *HotKeyTable::find(int hotkeyId) const {
    for (const HotkeyEntry &entry : m_entries) {
        if (entry.HotkeyId == hotkeyId)
            return &entry;
    }
    return nullptr;
}

} // namespace vb
