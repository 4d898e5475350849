/*
 * Collects an RTF document's list definitions and list overrides while the parser reads their
 * groups, then answers which list style a paragraph's \ls and \ilvl give. beginList, setListId,
 * beginLevel, setLevelNumberFormat and setLevelBullet fill m_currentList, and endList commits it.
 * beginOverride, setOverrideListId and setOverrideIndex fill m_currentOverride, and endOverride
 * commits it. style() follows \ls to \listid to level.
 */
#include "store/RtfListTable.h"

namespace vb {

void RtfListTable::beginList() {
    m_currentList = Definition();
}

void RtfListTable::setListId(int id) {
    m_currentList.id = id;
}

void RtfListTable::beginLevel() {
    // Levels past MaxLevels are dropped. Their \levelnfc and \leveltext then go to the last kept
    // level, where setLevelBullet ignores a second bullet.
    if (m_currentList.levels.size() < MaxLevels)
        m_currentList.levels.emplace_back();
}

void RtfListTable::setLevelNumberFormat(int format) {
    if (!m_currentList.levels.empty())
        m_currentList.levels.back().numberFormat = format;
}

void RtfListTable::setLevelBullet(char16_t bullet) {
    // Only the first character offered is kept, since levelText passes every printable byte of
    // \leveltext.
    if (!m_currentList.levels.empty() && m_currentList.levels.back().bullet == 0)
        m_currentList.levels.back().bullet = bullet;
}

void RtfListTable::endList() {
    // A list without a \listid, or with \listid0, is dropped. A later list with the same id
    // replaces an earlier one in the hash.
    if (m_currentList.id != 0)
        m_lists.insert(m_currentList.id, std::move(m_currentList.levels));
    m_currentList = Definition();
}

void RtfListTable::beginOverride() {
    m_currentOverride = {};
}

void RtfListTable::setOverrideListId(int id) {
    m_currentOverride.first = id;
}

void RtfListTable::setOverrideIndex(int index) {
    m_currentOverride.second = index;
}

void RtfListTable::endOverride() {
    // An override without \ls, or with \ls0, is dropped. \ls0 is also what RtfParagraphState
    // treats as "not in a list".
    if (m_currentOverride.second != 0)
        m_overrides.insert(m_currentOverride.second, m_currentOverride.first);
    m_currentOverride = {};
}

std::optional<QTextListFormat::Style> RtfListTable::style(int listOverride, int level) const {
    // The default Level: format 23, with no known bullet character. An unknown \ls, an unknown
    // \listid or a level beyond the list's defined levels all keep this default.
    Level definition{23, 0}; // a bullet when the list table does not say otherwise
    const auto list = m_overrides.constFind(listOverride);
    if (list != m_overrides.cend()) {
        const auto levels = m_lists.constFind(*list);
        if (levels != m_lists.cend() && level < int(levels->size()))
            definition = (*levels)[size_t(level)];
    }
    // Example: \levelnfc4 gives ListLowerAlpha, \levelnfc0 falls to the default ListDecimal, and
    // an unlisted format such as 22 is also shown as decimal.
    switch (definition.numberFormat) {
    case 23:
        return bulletStyle(definition.bullet, level);
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 255:
        return std::nullopt; // a list level without a number or bullet
    default:
        return QTextListFormat::ListDecimal;
    }
}

// Word processors write U+F0A7, a square in a symbol font, and 'o' in a text font for a circle.
QTextListFormat::Style RtfListTable::bulletStyle(char16_t bullet, int level) {
    switch (bullet) {
    case 0:
        // With no known character the shape cycles with the level. Level 0 is a disc, level 1 a
        // circle, level 2 a square, and level 4 is 4 % 3 = 1, a circle.
        return level % 3 == 0   ? QTextListFormat::ListDisc
               : level % 3 == 1 ? QTextListFormat::ListCircle
                                : QTextListFormat::ListSquare;
    case u'o':
    case 0x25CB:
    case 0x25E6:
        return QTextListFormat::ListCircle;
    case 0x25A0:
    case 0x25AA:
    case 0x25FE:
    case 0xF0A7:
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListDisc;
    }
}

} // namespace vb
