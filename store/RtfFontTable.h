#pragma once

#include <QHash>
#include <QString>

namespace vb {

// An RTF document's font table (\fonttbl): per font number its family name and code page. The
// parser decodes a name's text (it may hold \' escapes in the font's own code page) into the
// entry being read.
class RtfFontTable {
public:
    // Longer names are cut: the parser adds no character beyond this length.
    static constexpr int MaxNameLength = 256;

    // \f in the font table: starts entry `index`, replacing an earlier entry of that number.
    void beginEntry(int index);
    // The font table closed: no entry is being read.
    void endEntries() { m_current = -1; }

    // The entry being read, -1 when none.
    int currentIndex() const { return m_current; }
    // Whether the entry being read still takes characters of its name.
    bool isReadingName() const;
    // The name of the entry being read; null when none is.
    QString *currentName();
    // The name is complete (its ';', or the next entry): white space around it is dropped.
    void completeName();
    // \fcharset, \cpg: the code page of the entry being read.
    void setCodePage(int codePage);

    // The family of font `index`; empty when the table has no such font.
    QString family(int index) const;
    // The code page of font `index`; 0 when it has none of its own.
    int codePage(int index) const;

private:
    struct Entry {
        QString name;
        int codePage = 0; // 0: the document's ANSI code page
        bool nameComplete = false;
    };

    QHash<int, Entry> m_entries;
    int m_current = -1;
};

} // namespace vb
