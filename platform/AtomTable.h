#pragma once

#include <QHash>
#include <QString>

namespace vb {

// The process's local atom table: a name gets a small non-zero number with a
// reference count. Adding a name again returns the same atom and counts up;
// deleting counts down and frees the atom at zero. Names compare ignoring
// letter case, as atoms do.
class AtomTable {
public:
    // The atom for name; 0 for an empty name.
    quint16 addAtom(const QString &name);
    // Counts down; returns false when the atom is not in the table.
    bool deleteAtom(quint16 atom);
    // The atom's name, empty when the atom is not in the table.
    QString atomName(quint16 atom) const;
    int referenceCount(quint16 atom) const;

private:
    struct Entry {
        QString name;
        int references = 0;
    };
    QHash<quint16, Entry> m_atoms;
    QHash<QString, quint16> m_byName; // case-folded name -> atom
    quint16 m_next = 0xC000;          // local atoms from strings live at 0xC000..0xFFFF
};

} // namespace vb
