/*
 * Turns the control words seen in an RTF group into character state, and that state into a
 * resolved format. apply() keeps the font and colours as table numbers. format() looks them up in
 * the font and colour tables, and uses the default font when no \f has set one.
 */
#include "store/RtfCharacterState.h"

#include "store/RtfColourTable.h"
#include "store/RtfFontTable.h"
#include "store/RtfTokenizer.h"

#include <algorithm>

namespace vb {

// A word with no parameter, or with any nonzero one, turns its property on: \b and \b1 set bold,
// and \b0 clears it.
void RtfCharacterState::apply(RtfCharacterWord word, const RtfToken &token) {
    const int param = token.parameter;
    const bool on = !token.hasParameter || param != 0;
    switch (word) {
    // \plain resets every property to its default: font -1, size 0, both colours 0, and no styles.
    case RtfCharacterWord::Plain:
        *this = RtfCharacterState();
        break;
    case RtfCharacterWord::Bold:
        bold = on;
        break;
    case RtfCharacterWord::Italic:
        italic = on;
        break;
    case RtfCharacterWord::Underline:
        underline = on;
        break;
    case RtfCharacterWord::UnderlineNone:
        underline = false;
        break;
    case RtfCharacterWord::StrikeOut:
        strikeOut = on;
        break;
    case RtfCharacterWord::Font:
        // A bare \f without a number leaves the font as it was.
        if (token.hasParameter)
            font = param;
        break;
    case RtfCharacterWord::FontSize:
        // \fs with no number gives 24 half-points. A number is held to 0..3276, so \fs-4 gives 0,
        // which counts as unset, and \fs9999 gives 3276.
        halfPoints = token.hasParameter ? std::clamp(param, 0, 3276) : 24;
        break;
    case RtfCharacterWord::Foreground:
        // A negative index becomes 0, the automatic colour, which format() resolves to no colour
        // at all.
        foreground = std::max(param, 0);
        break;
    case RtfCharacterWord::Background:
        background = std::max(param, 0);
        break;
    case RtfCharacterWord::Super:
        vertical = RtfCharFormat::Vertical::Super;
        break;
    case RtfCharacterWord::Sub:
        vertical = RtfCharFormat::Vertical::Sub;
        break;
    case RtfCharacterWord::NoSuperSub:
        vertical = RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Up:
        vertical = on ? RtfCharFormat::Vertical::Super : RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Down:
        vertical = on ? RtfCharFormat::Vertical::Sub : RtfCharFormat::Vertical::Normal;
        break;
    case RtfCharacterWord::Hidden:
        hidden = on;
        break;
    }
}

RtfCharFormat RtfCharacterState::format(const RtfFontTable &fonts, const RtfColourTable &colours,
                                        int defaultFont) const {
    RtfCharFormat result;
    // An unset font (-1) takes defaultFont; when that is also -1, no family is set.
    const int family = font >= 0 ? font : defaultFont;
    if (family >= 0)
        result.family = fonts.family(family);
    result.halfPoints = halfPoints;
    // colour() gives nothing for index 0 or for an index past the table, so hasForeground and
    // hasBackground stay false in those cases.
    if (const std::optional<QRgb> colour = colours.colour(foreground)) {
        result.hasForeground = true;
        result.foreground = *colour;
    }
    if (const std::optional<QRgb> colour = colours.colour(background)) {
        result.hasBackground = true;
        result.background = *colour;
    }
    result.bold = bold;
    result.italic = italic;
    result.underline = underline;
    result.strikeOut = strikeOut;
    result.vertical = vertical;
    return result;
}

} // namespace vb
