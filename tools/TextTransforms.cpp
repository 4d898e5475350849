#include "tools/TextTransforms.h"

namespace vb::TextTransforms {

namespace {

bool isSmall(QChar c) {
    return c >= u'a' && c <= u'z';
}

bool isCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

QChar upper(QChar c) {
    return isSmall(c) ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QChar lower(QChar c) {
    return isCapital(c) ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

bool isLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == u'\r' || c == u'\n';
}

template <typename Change> QString mapped(QStringView text, Change change) {
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar c : text)
        *out++ = change(c);
    return result;
}

} // namespace

QString upperCase(QStringView text) {
    return mapped(text, upper);
}

QString lowerCase(QStringView text) {
    return mapped(text, lower);
}

QString toggleCase(QStringView text) {
    return mapped(text, [](QChar c) { return isSmall(c) ? upper(c) : lower(c); });
}

QString mixedCase(QStringView text) {
    QString result = lowerCase(text);
    bool inWord = false;
    for (QChar &c : result) {
        if (!inWord && isSmall(c)) {
            c = upper(c);
            inWord = true;
        } else if (!isSmall(c)) {
            inWord = false;
        }
    }
    return result;
}

QList<Removal> reformatRemovals(QStringView text) {
    // Removing the character at a position brings the following ones one
    // place closer, so the pair looked at next is always the removed
    // character's successor and the original character after it: whether a
    // character goes depends only on it and its original successor.
    QList<Removal> removals;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        const bool goes = text[i + 1] == u' ' && (c == u' ' || isLineBreak(c));
        if (!goes)
            continue;
        if (!removals.isEmpty() && removals.last().start + removals.last().length == i)
            ++removals.last().length;
        else
            removals.append({i, 1});
    }
    return removals;
}

QString reformat(QStringView text) {
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (const Removal &removal : reformatRemovals(text)) {
        result.append(text.mid(from, removal.start - from));
        from = removal.start + removal.length;
    }
    result.append(text.mid(from));
    return result;
}

} // namespace vb::TextTransforms
