/*
 * Keeps font entries by number while \fonttbl is read. beginEntry() makes an entry current. Name
 * text is gathered through currentName() until completeName() trims and closes it, and
 * setCodePage() records the entry's code page. family() and codePage() answer for any number,
 * giving an empty name and 0 when the number has no entry.
 */
#include "store/RtfFontTable.h"

namespace vb {

void RtfFontTable::beginEntry(int index) {
    m_current = index;
    // A repeated number starts its entry over, dropping the earlier name and code page.
    m_entries[index] = Entry();
}

bool RtfFontTable::isReadingName() const {
    return m_current >= 0 && !m_entries.value(m_current).nameComplete;
}

QString *RtfFontTable::currentName() {
    // Null until an entry begins, so text that comes before any entry has nowhere to go.
    return m_current >= 0 ? &m_entries[m_current].name : nullptr;
}

void RtfFontTable::completeName() {
    if (m_current < 0)
        return;
    const auto it = m_entries.find(m_current);
    // The name is trimmed only once: a later call finds nameComplete already set and returns.
    if (it == m_entries.end() || it->nameComplete)
        return;
    it->name = it->name.trimmed();
    it->nameComplete = true;
}

void RtfFontTable::setCodePage(int codePage) {
    if (m_current >= 0)
        m_entries[m_current].codePage = codePage;
}

QString RtfFontTable::family(int index) const {
    const auto it = m_entries.constFind(index);
    return it != m_entries.cend() ? it->name : QString();
}

int RtfFontTable::codePage(int index) const {
    const auto it = m_entries.constFind(index);
    return it != m_entries.cend() ? it->codePage : 0;
}

} // namespace vb
