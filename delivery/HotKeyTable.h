#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace vb {

class AtomTable;
class ClipStore;
class HotkeyService;
class Keyboard;

// One registered clip hotkey.
struct HotkeyEntry {
    // The atom of the clip's HotkeyChars text: the id the hotkey was
    // registered with and its presses arrive with.
    qint32 HotkeyId = 0;
    // The clip's ROWID in decimal.
    QString ClipId;
    // The clip's HotkeyAction: 0 copy only, 1 paste, 2 send keys.
    qint32 Action = 0;
};

// The process-wide table of clip hotkeys: at most 255 entries, numbered 1 to
// count(), rebuilt from CLIPDATA by registerClipHotkeys().
//
// A HotkeyChars text registers as its modifier digit says (1 Ctrl+Alt,
// 2 Shift+Alt, 3 Ctrl+Shift, 4 Alt, 5 Ctrl, 6 Shift) with the virtual key of
// its key character; "F<n>" as function key n alone; a single character as
// Ctrl+Alt with that key. Rows past the 255th are left out. An entry is made
// for every row taken, whether or not its hotkey could be registered (a
// combination another program holds, a modifier character outside the
// encoding, an "F" without a number): such an entry simply never fires.
// Clips sharing a HotkeyChars text share its atom; the first of them in
// query order is the one a press finds.
class HotKeyTable {
public:
    static constexpr int Capacity = 255;

    // Everything must outlive the table.
    HotKeyTable(ClipStore &store, HotkeyService &hotkeys, AtomTable &atoms, Keyboard &keyboard);

    // Unregisters the table, then registers every clip whose HotkeyChars is
    // neither NULL nor empty, in query order. A failing query step throws
    // StoreError; the entries made before it stay registered.
    void registerClipHotkeys();
    // For entries 1 to count in order: unregister the hotkey, delete its
    // atom. The table is empty afterwards.
    void unregisterClipHotkeys();

    int count() const { return int(m_entries.size()); }
    // Entry `number`, 1 to count().
    const HotkeyEntry &entry(int number) const { return m_entries.at(number - 1); }
    // The first entry registered under `hotkeyId`; null when none.
    const HotkeyEntry *find(int hotkeyId) const;
    // The virtual key `hotkeyId` was registered with; 0 when none.
    unsigned virtualKeyOf(int hotkeyId) const { return m_keys.value(hotkeyId); }

private:
    void registerEntry(const HotkeyEntry &entry, const QString &hotkeyChars);

    ClipStore &m_store;
    HotkeyService &m_hotkeys;
    AtomTable &m_atoms;
    Keyboard &m_keyboard;
    QList<HotkeyEntry> m_entries;
    QHash<int, unsigned> m_keys;
};

} // namespace vb
