#include "store/HotkeyText.h"

#include <cstdint>
#include <cstdlib>

// CLIPDATA.HotkeyChars as a damaged or foreign database may hold it. A chord
// read from it must be one that can be registered, and shown as some text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)vb::hotkeyDisplayText(text);
    if (!text.isEmpty())
        (void)vb::hotkeyModifierText(text.front());
    if (const std::optional<vb::HotkeyChord> chord = vb::parseHotkeyChars(text)) {
        if (chord->functionKey < 0 || chord->functionKey > 12)
            std::abort();
        if (chord->functionKey == 0 && chord->key.isNull())
            std::abort();
        if (chord->modifiers &
            ~(vb::HotkeyChord::Shift | vb::HotkeyChord::Ctrl | vb::HotkeyChord::Alt))
            std::abort();
        if (vb::hotkeyDisplayText(text).isEmpty())
            std::abort();
    }
    return 0;
}
