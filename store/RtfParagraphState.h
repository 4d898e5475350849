#pragma once

#include "store/RtfContentSink.h"
#include "store/RtfKeyword.h"

namespace vb {

class RtfListTable;
struct RtfToken;

// The paragraph formatting in force in an RTF group, as its control words set it: alignment,
// list membership (\ls and \ilvl, or the old \pn numbering) and table membership.
struct RtfParagraphState {
    // Numbering styles of the old paragraph numbering (\pn).
    enum class Numbering : unsigned char {
        None,
        Bullet,
        Decimal,
        LowerAlpha,
        UpperAlpha,
        LowerRoman,
        UpperRoman,
    };

    static constexpr int MaxTableDepth = 64;

    Qt::Alignment alignment = Qt::AlignLeft;
    int listOverride = 0; // \ls; 0 outside a list
    int listLevel = 0;
    int tableDepth = 0; // \intbl, \itap: 1 in a table, 2 in a table nested in its cell...
    Numbering numbering = Numbering::None;
    int numberingLevel = 0;

    // Applies a paragraph formatting word (\ls as the paragraph's list: in the list override
    // table the parser takes it as the override's number).
    void apply(RtfParagraphWord word, const RtfToken &token);
    // The format of a paragraph ending in this state, its list style from the list table.
    RtfParagraphFormat format(const RtfListTable &lists) const;
};

} // namespace vb
