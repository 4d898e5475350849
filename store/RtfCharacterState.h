#pragma once

#include "store/RtfContentSink.h"
#include "store/RtfKeyword.h"

namespace vb {

class RtfColourTable;
class RtfFontTable;
struct RtfToken;

// The character formatting in force in an RTF group, as its control words set it: font and
// colours by their table numbers, resolved when text is handed over.
struct RtfCharacterState {
    int font = -1; // -1: the document's default font
    int halfPoints = 0;
    int foreground = 0; // colour table index; 0 is the automatic colour
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;
    RtfCharFormat::Vertical vertical = RtfCharFormat::Vertical::Normal;

    bool operator==(const RtfCharacterState &) const = default;

    // Applies a character formatting word (\f as a font number: in the font table the parser
    // takes it as the start of an entry).
    void apply(RtfCharacterWord word, const RtfToken &token);
    // The format with the font's family and the colours looked up; `defaultFont` (\deff, -1 for
    // none) stands for an unset font.
    RtfCharFormat format(const RtfFontTable &fonts, const RtfColourTable &colours,
                         int defaultFont) const;
};

} // namespace vb
