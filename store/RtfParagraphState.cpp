/*
 * Tracks the paragraph formatting one RTF group has in force and turns it into the format of a
 * finished paragraph. apply() takes each paragraph control word the parser routes here and updates
 * the fields, clamping the numbers. format() reads the fields, together with the document's list
 * table, into an RtfParagraphFormat. The parser copies a state into each new group, and closing a
 * \pn group copies the numbering fields back to the enclosing group.
 */
#include "store/RtfParagraphState.h"

#include "store/RtfListTable.h"
#include "store/RtfTokenizer.h"

#include <algorithm>

namespace vb {

void RtfParagraphState::apply(RtfParagraphWord word, const RtfToken &token) {
    const int param = token.parameter;
    // A toggle word counts as on when it has no parameter or a non-zero one, so "\intbl" and
    // "\intbl1" are on and "\intbl0" is off.
    const bool on = !token.hasParameter || param != 0;
    switch (word) {
    case RtfParagraphWord::ParagraphDefault:
        *this = RtfParagraphState();
        break;
    case RtfParagraphWord::AlignLeft:
        alignment = Qt::AlignLeft;
        break;
    case RtfParagraphWord::AlignCenter:
        alignment = Qt::AlignHCenter;
        break;
    case RtfParagraphWord::AlignRight:
        alignment = Qt::AlignRight;
        break;
    case RtfParagraphWord::AlignJustify:
        alignment = Qt::AlignJustify;
        break;
    case RtfParagraphWord::ListOverrideIndex:
        // Negative \ls values become 0, which format() treats as no list.
        listOverride = std::max(param, 0);
        break;
    case RtfParagraphWord::ListLevelIndex:
        // The level is clamped to the list table's level range: \ilvl12 becomes 8 and \ilvl-1
        // becomes 0.
        listLevel = std::clamp(param, 0, RtfListTable::MaxLevels - 1);
        break;
    case RtfParagraphWord::InTable:
        // \intbl keeps a deeper \itap already set instead of lowering it to 1. \intbl0 leaves
        // every table.
        tableDepth = on ? std::max(tableDepth, 1) : 0;
        break;
    case RtfParagraphWord::TableDepth:
        tableDepth = std::clamp(param, 0, MaxTableDepth);
        break;
    case RtfParagraphWord::NumberingBullet:
        numbering = Numbering::Bullet;
        break;
    case RtfParagraphWord::NumberingBody:
        // \pnlvlbody means numbered text. It replaces a bullet or no numbering with decimal but
        // keeps a style already chosen, such as upper Roman.
        if (numbering == Numbering::None || numbering == Numbering::Bullet)
            numbering = Numbering::Decimal;
        break;
    case RtfParagraphWord::NumberingLevel:
        // \pnlvl counts from 1 and the stored level from 0, so \pnlvl3 gives level 2 and \pnlvl0
        // gives 0.
        numberingLevel = std::clamp(param - 1, 0, RtfListTable::MaxLevels - 1);
        if (numbering == Numbering::None || numbering == Numbering::Bullet)
            numbering = Numbering::Decimal;
        break;
    case RtfParagraphWord::NumberingDecimal:
    case RtfParagraphWord::NumberingLowerAlpha:
    case RtfParagraphWord::NumberingUpperAlpha:
    case RtfParagraphWord::NumberingLowerRoman:
    case RtfParagraphWord::NumberingUpperRoman:
        // Once \pnlvlblt has made the paragraph a bullet, a style word in the same \pn does not
        // turn it into a numbered list.
        if (numbering != Numbering::Bullet) {
            numbering = word == RtfParagraphWord::NumberingDecimal      ? Numbering::Decimal
                        : word == RtfParagraphWord::NumberingLowerAlpha ? Numbering::LowerAlpha
                        : word == RtfParagraphWord::NumberingUpperAlpha ? Numbering::UpperAlpha
                        : word == RtfParagraphWord::NumberingLowerRoman ? Numbering::LowerRoman
                                                                        : Numbering::UpperRoman;
        }
        break;
    }
}

RtfParagraphFormat RtfParagraphState::format(const RtfListTable &lists) const {
    RtfParagraphFormat result;
    result.alignment = alignment;
    // A positive \ls takes priority over any old-style \pn numbering in the same state.
    if (listOverride > 0) {
        const std::optional<QTextListFormat::Style> style = lists.style(listOverride, listLevel);
        // The list table said the level shows neither a number nor a bullet, so the paragraph is
        // returned as a plain aligned paragraph.
        if (!style)
            return result;
        result.listStyle = *style;
        result.listKey = listOverride;
        result.listLevel = listLevel;
        return result;
    }
    // After the switch, the list key is -1 - numbering: Bullet gives -2, Decimal -3, UpperRoman
    // -7. These keys are always negative, so they never equal the key of an \ls list.
    switch (numbering) {
    case Numbering::None:
        return result;
    case Numbering::Bullet:
        result.listStyle = QTextListFormat::ListDisc;
        break;
    case Numbering::Decimal:
        result.listStyle = QTextListFormat::ListDecimal;
        break;
    case Numbering::LowerAlpha:
        result.listStyle = QTextListFormat::ListLowerAlpha;
        break;
    case Numbering::UpperAlpha:
        result.listStyle = QTextListFormat::ListUpperAlpha;
        break;
    case Numbering::LowerRoman:
        result.listStyle = QTextListFormat::ListLowerRoman;
        break;
    case Numbering::UpperRoman:
        result.listStyle = QTextListFormat::ListUpperRoman;
        break;
    }
    // Old-style numbering has no list identity: one list per style.
    result.listKey = -1 - int(numbering);
    result.listLevel = numberingLevel;
    return result;
}

} // namespace vb
