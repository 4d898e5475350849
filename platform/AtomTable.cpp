/*
 * Keeps two hashes that must change together: m_atoms maps a number to its name and count, and
 * m_byName maps the case-folded name back to the number. New numbers come from a rotating cursor
 * inside 0xC000..0xFFFF.
 */
#include "platform/AtomTable.h"

namespace vb {

quint16 AtomTable::addAtom(const QString &name) {
    if (name.isEmpty())
        return 0;
    // Case-folded so that "Foo" and "FOO" share one atom; the spelling added first is the one
    // stored.
    const QString key = name.toCaseFolded();
    if (const auto it = m_byName.constFind(key); it != m_byName.cend()) {
        ++m_atoms[*it].references;
        return *it;
    }
    // Find a free number, wrapping inside the string-atom range.
    if (m_atoms.size() >= 0x4000)
        return 0;
    while (m_atoms.contains(m_next))
        m_next = m_next == 0xFFFF ? quint16(0xC000) : quint16(m_next + 1);
    const quint16 atom = m_next;
    m_next = m_next == 0xFFFF ? quint16(0xC000) : quint16(m_next + 1);
    m_atoms.insert(atom, Entry{name, 1});
    m_byName.insert(key, atom);
    return atom;
}

bool AtomTable::deleteAtom(quint16 atom) {
    auto it = m_atoms.find(atom);
    if (it == m_atoms.end())
        return false;
    if (--it->references == 0) {
        // The stored name is folded again to find its entry in the reverse hash.
        m_byName.remove(it->name.toCaseFolded());
        m_atoms.erase(it);
    }
    return true;
}

QString AtomTable::atomName(quint16 atom) const {
    return m_atoms.value(atom).name;
}

int AtomTable::referenceCount(quint16 atom) const {
    return m_atoms.value(atom).references;
}

} // namespace vb
