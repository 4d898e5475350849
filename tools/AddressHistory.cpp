/*
 * Keeps a list of addresses in a text file, one per line, with each line written with a \r\n
 * ending. entries() reads the file each time it is called: it skips lines it cannot show and later
 * repeats, and keeps the newest kMaxEntries. add() reads the whole file to look for the address,
 * then appends it only if it was not found.
 */
#include "tools/AddressHistory.h"

#include <QFile>
#include <QSet>

namespace vb {

namespace {

// A line the list can show: UTF-8 text without control characters.
bool isListable(const QString &line) {
    // Rejects empty lines and lines over kMaxLineLength.
    if (line.isEmpty() || line.size() > AddressHistory::kMaxLineLength)
        return false;
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter ||
            c == QChar::Null)
            return false;
    }
    return true;
}

} // namespace

QStringList AddressHistory::entries() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    QSet<QString> seen;
    while (!file.atEnd()) {
        // A line far longer than any address is skipped without being held.
        QByteArray bytes = file.readLine(kMaxLineLength * 4 + 2);
        const bool complete = bytes.endsWith('\n') || file.atEnd();
        // The rest of an over-long line is read in 64 KiB pieces and thrown away until its line
        // break.
        while (!complete && !file.atEnd()) {
            const QByteArray rest = file.readLine(64 * 1024);
            if (rest.endsWith('\n'))
                break;
        }
        if (!complete)
            continue;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = QString::fromUtf8(bytes).trimmed();
        // A repeated line keeps the position of its first occurrence.
        if (!isListable(line) || seen.contains(line))
            continue;
        seen.insert(line);
        lines.append(line);
    }
    // The newest lines are at the end, so the first ones are dropped.
    if (lines.size() > kMaxEntries)
        lines = lines.mid(lines.size() - kMaxEntries);
    return lines;
}

bool AddressHistory::add(const QString &address) const {
    // A CR or LF would split the address across lines.
    if (address.isEmpty() || address.contains(u'\r') || address.contains(u'\n'))
        return false;
    QFile file(m_path);
    QByteArray text;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = file.readAll();
        file.close();
    }
    QByteArray needle = address.toUtf8();
    // With AtLineEnd, a match must end at a line break; otherwise the address found anywhere in
    // the file counts as present.
    if (m_match == Match::AtLineEnd)
        needle += "\r\n";
    if (text.contains(needle))
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A file whose last line has no line break gets one first.
    QByteArray line;
    if (!text.isEmpty() && !text.endsWith('\n'))
        line += "\r\n";
    line += address.toUtf8() + "\r\n";
    // Succeeds only if every byte was written.
    return file.write(line) == line.size();
}

} // namespace vb
