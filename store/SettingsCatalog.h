#pragma once

#include <QStringView>

#include <span>

namespace vb {

// When the load step writes a key's default back into the SETTINGS table.
enum class WrittenAtLoad {
    No,         // read only; a missing key stays missing
    Yes,        // a missing or empty value is replaced by the default
    Normalised, // always rewritten, as "1" when the stored value is "1", else "0"
    RebuildOnly // written only when the category tree is rebuilt
};

// One key of the SETTINGS table. An empty default means "no value"; keys
// whose default is worked out elsewhere (window geometry) have none here.
struct SettingDefinition {
    QStringView key;
    QStringView defaultValue;
    WrittenAtLoad writtenAtLoad;
};

// Every key the program keeps in the SETTINGS table, one row per key, in
// catalogue order. Flags are "1" for on; the program writes "0" for off.
class SettingsCatalog {
public:
    static std::span<const SettingDefinition> entries();
    // The key's row, or null for a key the program does not use. Keys are
    // case-sensitive.
    static const SettingDefinition *find(QStringView key);
    // The default of a catalogued key; empty for an unknown key.
    static QStringView defaultOf(QStringView key);
};

} // namespace vb
