/*
 * Upper-cases text one character at a time for UpperCaseUnits, and keeps each first-plane
 * character's result in UpperCaseMap. UpperCaseUnits::next handles ASCII inline and calls mapped
 * for every other unit; mapped joins a surrogate pair, asks the map and queues any extra units.
 * Characters above the first plane go through QString on every call, because they are not cached.
 */
#include "ui/UpperCaseUnits.h"

#include <algorithm>

namespace vb {

UpperCaseMap::UpperCaseMap()
    : m_firstPlane(0x10000, 0) {}

int UpperCaseMap::upper(char32_t codePoint, std::array<char16_t, 4> &units) {
    const auto mapped = [&units](const QString &upper) {
        // The result is cut to four units, the size of `units`; the count returned says how many
        // were written.
        const auto count = static_cast<int>(std::min<qsizetype>(upper.size(), 4));
        for (int unit = 0; unit < count; ++unit)
            units[static_cast<size_t>(unit)] = upper.at(unit).unicode();
        return count;
    };
    if (codePoint > 0xffff)
        return mapped(QString::fromUcs4(&codePoint, 1).toUpper());
    // The vector index is the code point itself, which is below 0x10000 at this point; the entry
    // is a reference, so the store below fills the cache.
    quint64 &entry = m_firstPlane[codePoint];
    if (entry == 0) {
        const QString upper = QString(QChar(static_cast<char16_t>(codePoint))).toUpper();
        // No character of the first plane upper-cases to more than three
        // units; any longer one would simply be mapped every time.
        if (upper.size() > 3)
            return mapped(upper);
        // The count goes in bits 0 and 1 and unit i starts at bit 2+16i; for example, a single
        // unit 0x0041 is stored as (0x41 << 2) | 1 = 0x105.
        entry = quint64(upper.size());
        for (qsizetype unit = 0; unit < upper.size(); ++unit)
            entry |= quint64(upper.at(unit).unicode()) << (2 + 16 * unit);
    }
    const int count = static_cast<int>(entry & 3);
    for (int unit = 0; unit < count; ++unit)
        units[static_cast<size_t>(unit)] = static_cast<char16_t>(entry >> (2 + 16 * unit));
    return count;
}

UpperCaseUnits::UpperCaseUnits(QStringView wellFormed, UpperCaseMap &map)
    : m_at(wellFormed.utf16())
    , m_end(wellFormed.utf16() + wellFormed.size())
    , m_map(&map) {}

UpperCaseUnits::UpperCaseUnits(QStringView upper)
    : m_at(upper.utf16())
    , m_end(upper.utf16() + upper.size()) {}

int UpperCaseUnits::mapped(char16_t unit) {
    char32_t codePoint = unit;
    // Well formed: a high surrogate has its low one after it.
    if (QChar::isHighSurrogate(unit) && m_at != m_end)
        codePoint = QChar::surrogateToUcs4(unit, *m_at++);
    m_pendingCount = m_map->upper(codePoint, m_pending);
    // m_pendingAt starts at 1 because unit 0 is returned now; next() hands out units 1 to count-1
    // before it reads more input.
    m_pendingAt = 1;
    return m_pending[0];
}

} // namespace vb
