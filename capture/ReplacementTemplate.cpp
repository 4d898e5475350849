/*
 * Parses a replacement template in one left-to-right pass into a list of pieces. Adjacent literal
 * text merges into one piece, and each group reference becomes a numbered piece. expandInto first
 * sums the piece lengths against the limit and only then appends, so a template that is too long
 * leaves the output unchanged.
 */
#include "capture/ReplacementTemplate.h"

#include <limits>

namespace vb {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c) {
    // ASCII only: a non-ASCII letter ends a $word reference or prevents one from starting.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isWordStart(QChar c) {
    return isAsciiLetter(c) || c == u'_';
}

bool isWordChar(QChar c) {
    return isWordStart(c) || isAsciiDigit(c);
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The control character a backslash escape letter stands for, or 0.
char16_t controlEscape(QChar c) {
    // No escape letter maps to 0, so the caller can read 0 as "not a control escape".
    switch (c.unicode()) {
    case u'a':
        return 7;
    case u'b':
        return 8;
    case u'e':
        return 27;
    case u'f':
        return 12;
    case u'n':
        return 10;
    case u'r':
        return 13;
    case u't':
        return 9;
    case u'v':
        return 11;
    default:
        return 0;
    }
}

} // namespace

ReplacementTemplate::ReplacementTemplate(QStringView text, int captureCount,
                                         const GroupLookup &lookup) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'$') {
            const qsizetype after = i + 1;
            if (after < n && isAsciiDigit(text[after])) {
                qsizetype end = after;
                // Saturates: any number past the group count is kept as text.
                qint64 number = 0;
                while (end < n && isAsciiDigit(text[end])) {
                    // Accumulation stops once the value passes INT_MAX, so any longer run of
                    // digits stays above every capture count without overflowing the qint64.
                    if (number <= std::numeric_limits<int>::max())
                        number = number * 10 + (text[end].unicode() - u'0');
                    ++end;
                }
                // All the digits are taken together: with one group, "$12" is 12, which is too
                // high, so "$12" is kept as text rather than read as group 1 followed by "2".
                if (number <= captureCount)
                    appendGroup(int(number));
                else
                    appendLiteral(text.sliced(i, end - i));
                i = end;
                continue;
            }
            if (after < n && text[after] == u'<') {
                // Without a closing '>' this case does not apply; '<' cannot start a word, so a
                // literal "$" is emitted and the rest is read as plain text.
                const qsizetype close = text.indexOf(u'>', after + 1);
                if (close >= 0) {
                    const int group =
                        lookup ? lookup(text.sliced(after + 1, close - after - 1)) : -1;
                    if (group >= 0 && group <= captureCount)
                        appendGroup(group);
                    else
                        appendLiteral(text.sliced(i, close + 1 - i));
                    i = close + 1;
                    continue;
                }
            }
            if (after < n && isWordStart(text[after])) {
                qsizetype end = after + 1;
                while (end < n && isWordChar(text[end]))
                    ++end;
                i = end; // an unsupported reference produces nothing
                continue;
            }
            appendLiteral(u"$");
            i = after;
            continue;
        }
        if (c == u'\\') {
            const qsizetype after = i + 1;
            if (after >= n) {
                appendLiteral(u"\\");
                i = after;
                continue;
            }
            const QChar e = text[after];
            if (const char16_t control = controlEscape(e)) {
                // The view points at a local, but appendLiteral copies or appends its text before
                // the local goes out of scope.
                appendLiteral(QStringView(&control, 1));
                i = after + 1;
                continue;
            }
            if (e == u'x') {
                qsizetype end = after + 1;
                int code = 0;
                // At most two hex digits are read: "\x414" gives 'A' followed by "4", and "\xg"
                // gives code 0 followed by "g".
                while (end < n && end < after + 3 && hexValue(text[end]) >= 0) {
                    code = code * 16 + hexValue(text[end]);
                    ++end;
                }
                const char16_t unit = char16_t(code);
                appendLiteral(QStringView(&unit, 1));
                i = end;
                continue;
            }
            appendLiteral(text.sliced(after, 1));
            i = after + 1;
            continue;
        }
        qsizetype end = i + 1;
        // A plain run stops at the next '$' or backslash so that the branches above handle it.
        while (end < n && text[end] != u'$' && text[end] != u'\\')
            ++end;
        appendLiteral(text.sliced(i, end - i));
        i = end;
    }
}

void ReplacementTemplate::appendLiteral(QStringView text) {
    // A group piece has an empty literal and is never extended; literal text after it starts a new
    // piece.
    if (!m_pieces.empty() && m_pieces.back().group < 0)
        m_pieces.back().literal += text;
    else
        m_pieces.push_back(Piece{text.toString(), -1});
}

void ReplacementTemplate::appendGroup(int group) {
    m_pieces.push_back(Piece{QString(), group});
}

bool ReplacementTemplate::expandInto(QString &out, const GroupText &group,
                                     qsizetype maxLength) const {
    // Counting starts from out's current size, so the limit covers what is already in out; this
    // first pass leaves out untouched.
    qsizetype length = out.size();
    for (const Piece &piece : m_pieces) {
        length += piece.group < 0 ? piece.literal.size() : group(piece.group).size();
        if (length > maxLength)
            return false;
    }
    for (const Piece &piece : m_pieces) {
        if (piece.group < 0)
            out += piece.literal;
        else
            out += group(piece.group);
    }
    return true;
}

} // namespace vb
