/*
 * Holds the fixed catalogue of SETTINGS keys as a constexpr array, each entry with its default
 * text and its WrittenAtLoad rule. entries() gives the whole array, and find() and defaultOf()
 * look a key up by a linear, case-sensitive comparison of views.
 */
#include "store/SettingsCatalog.h"

#include <array>

namespace vb {

namespace {

using W = WrittenAtLoad;

// Defaults are held as the text they are read back as: flags as "1" or "0", AutoExpand and
// ExpandOnStart as "False", numbers as decimal text that SettingsStore::toInteger accepts. The
// keys the loader reads as integers all have a decimal default here, so a missing or empty one
// parses. RelayPaste and CaptureOff are the Normalised keys, DefCat40 and TrashCat40 the
// RebuildOnly ones.
constexpr std::array kEntries = {
    SettingDefinition{u"NumClips", u"10", W::Yes},
    SettingDefinition{u"NumBaks", u"3", W::Yes},
    SettingDefinition{u"DblClick", u"1", W::Yes},
    SettingDefinition{u"CommentSize", u"10", W::Yes},
    SettingDefinition{u"DefSize", u"10", W::Yes},
    SettingDefinition{u"SizeClipListFont", u"8", W::Yes},
    SettingDefinition{u"SizeCatFont", u"8", W::Yes},
    SettingDefinition{u"StartMin", u"0", W::Yes},
    SettingDefinition{u"WinStart", u"0", W::Yes},
    SettingDefinition{u"CloseButton", u"1", W::Yes},
    SettingDefinition{u"CommentFont", u"Arial", W::Yes},
    SettingDefinition{u"DefFont", u"Arial", W::Yes},
    SettingDefinition{u"ClipListFont", u"Arial", W::Yes},
    SettingDefinition{u"CatFont", u"Arial", W::Yes},
    SettingDefinition{u"WavFile", u"", W::No},
    SettingDefinition{u"PlayWav", u"0", W::No},
    SettingDefinition{u"IgnoreText", u"0", W::No},
    SettingDefinition{u"TextSize", u"20480", W::No},
    SettingDefinition{u"IgnoreImage", u"0", W::No},
    SettingDefinition{u"ImageSize", u"512000", W::No},
    SettingDefinition{u"SaveWhen", u"1", W::Yes},
    SettingDefinition{u"URLLaunch", u"0", W::Yes},
    SettingDefinition{u"URLColor", u"16711680", W::Yes},
    SettingDefinition{u"email", u"", W::No},
    SettingDefinition{u"smtpserver", u"", W::No},
    SettingDefinition{u"smtpuser", u"", W::No},
    SettingDefinition{u"smtppass", u"", W::No},
    SettingDefinition{u"delicious", u"", W::No},
    SettingDefinition{u"AutoExpand", u"False", W::No},
    SettingDefinition{u"CacheSize", u"100", W::Yes},
    SettingDefinition{u"&H001E", u"0", W::No},
    SettingDefinition{u"RelayPaste", u"0", W::Normalised},
    SettingDefinition{u"CaptureOff", u"0", W::Normalised},
    SettingDefinition{u"WordWrap", u"1", W::No},
    SettingDefinition{u"AltIE", u"", W::No},
    SettingDefinition{u"Backup", u"0", W::No},
    SettingDefinition{u"DisableURLs", u"0", W::No},
    SettingDefinition{u"PastePicker", u"0", W::No},
    SettingDefinition{u"PPickerHK", u"", W::No},
    SettingDefinition{u"ShowTrash", u"0", W::No},
    SettingDefinition{u"ImageScale", u"0", W::No},
    SettingDefinition{u"IgnoreHDROPS", u"0", W::No},
    SettingDefinition{u"ExpandOnStart", u"False", W::No},
    SettingDefinition{u"livespelling", u"", W::No},
    SettingDefinition{u"DefCat40", u"", W::RebuildOnly},
    SettingDefinition{u"TrashCat40", u"", W::RebuildOnly},
    // Window layout: the main window works out its own defaults.
    SettingDefinition{u"Top", u"", W::No},
    SettingDefinition{u"Left", u"", W::No},
    SettingDefinition{u"Height", u"", W::No},
    SettingDefinition{u"Width", u"", W::No},
    SettingDefinition{u"HSplit", u"", W::No},
    SettingDefinition{u"VSplit", u"", W::No},
    SettingDefinition{u"Col0", u"", W::No},
    SettingDefinition{u"Col1", u"", W::No},
    SettingDefinition{u"Col2", u"", W::No},
    SettingDefinition{u"Col3", u"", W::No},
    SettingDefinition{u"Col4", u"", W::No},
    SettingDefinition{u"Col5", u"", W::No},
    SettingDefinition{u"Col6", u"", W::No},
    SettingDefinition{u"BakFiles", u"", W::No},
    SettingDefinition{u"RuleSeq", u"", W::No},
};

} // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const SettingDefinition> SettingsCatalog::entries() {
    return kEntries;
}

// Linear scan in catalogue order; with a duplicate key only the first entry would be found.
const SettingDefinition *SettingsCatalog::find(QStringView key) {
    for (const SettingDefinition &entry : kEntries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

QStringView SettingsCatalog::defaultOf(QStringView key) {
    const SettingDefinition *entry = find(key);
    // An unknown key and a catalogued key with an empty default both give an empty view, so only
    // find() tells them apart.
    return entry ? entry->defaultValue : QStringView();
}

} // namespace vb
