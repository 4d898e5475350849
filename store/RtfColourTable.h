#pragma once

#include <QByteArrayView>
#include <QRgb>

#include <optional>
#include <vector>

namespace vb {

// An RTF document's colour table (\colortbl): entries of \red, \green and \blue, each ended by a
// ';'. An entry without components is the automatic colour, which sets no colour.
class RtfColourTable {
public:
    enum class Component : unsigned char { Red, Green, Blue };

    // A \colortbl group opens: the entry being read starts afresh.
    void beginEntries() { m_current = Entry(); }
    void setComponent(Component component, int value);
    // The table's text: each ';' ends the entry being read.
    void readText(QByteArrayView bytes);

    // The colour of entry `index`; nothing for the automatic colour and entries not in the table.
    std::optional<QRgb> colour(int index) const;

private:
    struct Entry {
        QRgb rgb = 0;
        bool defined = false;
    };

    std::vector<Entry> m_entries;
    Entry m_current;
};

} // namespace vb
