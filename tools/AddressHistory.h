#pragma once

#include <QString>
#include <QStringList>

namespace vb {

// A text file of addresses used before, one a line, in the order first used:
// "_emails" (e-mail recipients) and "_history" (pages the web tab visited)
// in the data directory. New lines end in CR LF.
//
// The file is outside input (it may be edited, damaged or huge): entries()
// leaves out lines that are too long or are not text, and keeps the newest
// kMaxEntries. A missing or unreadable file is an empty history.
class AddressHistory {
public:
    // How add() decides that an address is already in the file.
    enum class Match {
        // Anywhere in the file's text, even inside a longer address.
        Anywhere,
        // Followed by CR LF anywhere in the file's text: the end of a line.
        AtLineEnd,
    };

    static constexpr qsizetype kMaxLineLength = 2048;
    static constexpr qsizetype kMaxEntries = 1000;

    AddressHistory(QString path, Match match)
        : m_path(std::move(path))
        , m_match(match) {}

    QString path() const { return m_path; }

    // The addresses for a drop-down list, oldest first, each once.
    QStringList entries() const;
    // Appends `address` as a new line (creating the file) unless the file
    // holds it already. An empty address, or one holding a line break, is
    // never written. True when a line was added.
    bool add(const QString &address) const;

private:
    QString m_path;
    Match m_match;
};

} // namespace vb
