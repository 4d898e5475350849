#pragma once

#include <QString>

#include <array>
#include <vector>

namespace vb {

// The upper case of single characters as QString::toUpper gives it (one to
// three code units), looked up once per character and kept.
class UpperCaseMap {
public:
    UpperCaseMap();
    // Writes the upper case of `codePoint` to `units` and returns how many
    // code units it has.
    int upper(char32_t codePoint, std::array<char16_t, 4> &units);

private:
    // For each character of the first plane: 0 when not looked up yet, else
    // the unit count in the low two bits and up to three units above them.
    std::vector<quint64> m_firstPlane;
};

// The code units of a text's upper case, as QString::toUpper makes it, read
// one at a time without making the whole upper-cased text. For well-formed
// UTF-16 case mapping goes character by character, so the units equal those
// of the whole text's toUpper(); a text with an unpaired surrogate is left to
// QString (upper-case it and read the result). An upper-cased QString reads
// the same way.
class UpperCaseUnits {
public:
    UpperCaseUnits(QStringView wellFormed, UpperCaseMap &map);
    explicit UpperCaseUnits(QStringView upper);

    // The next code unit, or -1 after the last. Inline: it runs for every
    // code unit a sort reads.
    int next() {
        if (m_pendingAt < m_pendingCount)
            return m_pending[static_cast<size_t>(m_pendingAt++)];
        if (m_at == m_end)
            return -1;
        const char16_t unit = *m_at++;
        if (!m_map)
            return unit;
        if (unit < 0x80)
            return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit;
        return mapped(unit);
    }

private:
    // The first unit of a character beyond ASCII upper-cased; the rest wait
    // in m_pending.
    int mapped(char16_t unit);

    const char16_t *m_at = nullptr;
    const char16_t *m_end = nullptr;
    UpperCaseMap *m_map = nullptr;
    std::array<char16_t, 4> m_pending{};
    int m_pendingCount = 0;
    int m_pendingAt = 0;
};

} // namespace vb
