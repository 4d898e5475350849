#pragma once

#include <QHash>
#include <QTextListFormat>

#include <optional>
#include <utility>
#include <vector>

namespace vb {

// An RTF document's list definitions (\listtable: \list groups with their \listlevel groups)
// and list overrides (\listoverridetable), which the paragraphs' \ls refer to.
class RtfListTable {
public:
    static constexpr int MaxLevels = 9;

    // A \list group: a definition with its \listid and up to MaxLevels levels.
    void beginList();
    void setListId(int id);
    void beginLevel();
    void setLevelNumberFormat(int format); // \levelnfc of the last level
    void setLevelBullet(char16_t bullet);  // the first character of the last level's \leveltext
    void endList();

    // A \listoverride group: the \ls number a paragraph uses for a \listid.
    void beginOverride();
    void setOverrideListId(int id);
    void setOverrideIndex(int index);
    void endOverride();

    // The list style of a paragraph with \ls`listOverride` and \ilvl`level`: from the list's
    // level definition, a bullet when the table does not say; nothing for a level without a
    // number or bullet.
    std::optional<QTextListFormat::Style> style(int listOverride, int level) const;
    // The list style of a bullet level: from its bullet character where that is a circle or a
    // square, otherwise a disc; without a known character, disc, circle and square by level.
    static QTextListFormat::Style bulletStyle(char16_t bullet, int level);

private:
    struct Level {
        int numberFormat = 0; // \levelnfc
        char16_t bullet = 0;  // the character of a bullet level's \leveltext; 0 when unknown
    };
    struct Definition {
        int id = 0;
        std::vector<Level> levels;
    };

    QHash<int, std::vector<Level>> m_lists; // \listid -> levels
    QHash<int, int> m_overrides;            // \ls -> \listid
    Definition m_currentList;
    std::pair<int, int> m_currentOverride; // \listid, \ls
};

} // namespace vb
