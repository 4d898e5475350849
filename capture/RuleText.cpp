/*
 * Text helpers for the rules: upper-casing only a to z, trimming every code point up to U+0020,
 * and splitting and joining line lists in CR LF form.
 */
#include "capture/RuleText.h"

namespace vb {

QString asciiUpper(QStringView text) {
    QString result = text.toString();
    for (QChar &c : result) {
        // Every other code unit, non-ASCII letters and surrogates included, is left as it is.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin).toString();
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.append(text.sliced(start, i - start).toString());
        ++i;
        // A CR directly followed by LF counts as one break, so "a\r\nb" gives two lines, not
        // three.
        if (c == u'\r' && i < text.size() && text[i] == u'\n')
            ++i;
        start = i;
    }
    // Text after the last break forms the final line; "a\r\n" gives just "a".
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    return lines;
}

QString joinLines(const QStringList &lines) {
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n";
    return text;
}

} // namespace vb
