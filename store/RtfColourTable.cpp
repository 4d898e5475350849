/*
 * Builds the colour table one entry at a time. Components are set on the current entry, and each
 * ';' in the table's text stores that entry and starts a new one.
 */
#include "store/RtfColourTable.h"

#include <algorithm>

namespace vb {

void RtfColourTable::setComponent(Component component, int value) {
    // A value outside 0..255 is clamped, and the entry's other two components keep their values.
    // Setting any component marks the entry as defined, so it is no longer automatic.
    value = std::clamp(value, 0, 255);
    const QRgb rgb = m_current.rgb;
    switch (component) {
    case Component::Red:
        m_current.rgb = qRgb(value, qGreen(rgb), qBlue(rgb));
        break;
    case Component::Green:
        m_current.rgb = qRgb(qRed(rgb), value, qBlue(rgb));
        break;
    case Component::Blue:
        m_current.rgb = qRgb(qRed(rgb), qGreen(rgb), value);
        break;
    }
    m_current.defined = true;
}

void RtfColourTable::readText(QByteArrayView bytes) {
    for (char c : bytes) {
        if (c != ';')
            continue;
        m_entries.push_back(m_current);
        m_current = Entry();
    }
}

std::optional<QRgb> RtfColourTable::colour(int index) const {
    // Index 0 always gives nothing, even when the table's first entry has components.
    if (index <= 0 || size_t(index) >= m_entries.size() || !m_entries[size_t(index)].defined)
        return std::nullopt;
    return m_entries[size_t(index)].rgb;
}

} // namespace vb
