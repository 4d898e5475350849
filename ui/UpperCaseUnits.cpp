#include "ui/UpperCaseUnits.h"

namespace vb {

UpperCaseMap::UpperCaseMap()
    : m_firstPlane(0x10000, 0) {}

int UpperCaseMap::upper(char32_t codePoint, std::array<char16_t, 4> &units) {
    const auto mapped = [&units](const QString &upper) {
        const auto count = static_cast<int>(std::min<qsizetype>(upper.size(), 4));
        for (int unit = 0; unit < count; ++unit)
            units[static_cast<size_t>(unit)] = upper.at(unit).unicode();
        return count;
    };
    if (codePoint > 0xffff)
        return mapped(QString::fromUcs4(&codePoint, 1).toUpper());
    quint64 &entry = m_firstPlane[codePoint];
    if (entry == 0) {
        const QString upper = QString(QChar(static_cast<char16_t>(codePoint))).toUpper();
        // No character of the first plane upper-cases to more than three
        // units; keep any longer one unlooked-up (it is mapped every time).
        if (upper.size() > 3)
            return mapped(upper);
        entry = quint64(upper.size());
        for (qsizetype unit = 0; unit < upper.size(); ++unit)
            entry |= quint64(upper.at(unit).unicode()) << (2 + 16 * unit);
    }
    const int count = static_cast<int>(entry & 3);
    for (int unit = 0; unit < count; ++unit)
        units[static_cast<size_t>(unit)] = static_cast<char16_t>(entry >> (2 + 16 * unit));
    return count;
}

UpperCaseUnits::UpperCaseUnits(QUtf8StringView wellFormed, UpperCaseMap &map)
    : m_at(wellFormed.data())
    , m_end(wellFormed.data() + wellFormed.size())
    , m_map(&map) {}

UpperCaseUnits::UpperCaseUnits(QStringView upper)
    : m_upper(upper) {}

int UpperCaseUnits::next() {
    if (m_pendingAt < m_pendingCount)
        return m_pending[static_cast<size_t>(m_pendingAt++)];
    if (!m_map)
        return m_upperAt < m_upper.size() ? m_upper[m_upperAt++].unicode() : -1;
    if (m_at == m_end)
        return -1;
    const auto lead = static_cast<uchar>(*m_at++);
    if (lead < 0x80)
        return lead >= 'a' && lead <= 'z' ? lead - ('a' - 'A') : lead;
    // Well formed: the lead byte says how many continuation bytes follow.
    const int more = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
    char32_t codePoint = lead & (0x3f >> more);
    for (int i = 0; i < more && m_at != m_end; ++i)
        codePoint = (codePoint << 6) | (static_cast<uchar>(*m_at++) & 0x3f);
    m_pendingCount = m_map->upper(codePoint, m_pending);
    m_pendingAt = 1;
    return m_pending[0];
}

} // namespace vb
