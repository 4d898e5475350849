/*
 * Builds the names and texts a capture stores for a clip and the one-line form a stored name is
 * shown in. Text names are cut to MaxNameLength by leftWhole, image names come from pixel sizes,
 * and file lists are joined as CR LF terminated paths. fileListName is derived from fileListText's
 * output. Every function is a static transform of its argument and shares no state.
 */
#include "store/ClipNaming.h"

namespace vb {

namespace {

QString leftWhole(const QString &text, qsizetype count) {
    if (text.size() <= count)
        return text;
    // Backs off one unit when the cut would end on a high surrogate: with a count of 200 and a
    // pair at units 199 and 200, the name keeps 199 units.
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

} // namespace

QString ClipNaming::textUpToNul(const QString &text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString ClipNaming::textName(const QString &text) {
    return leftWhole(text, MaxNameLength);
}

QString ClipNaming::displayName(const QString &name) {
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        switch (c.unicode()) {
        case u'\r':
            // CR LF yields a single blank: the LF is skipped here and the CR falls through to the
            // blank below, while a lone CR also gives one blank.
            if (i + 1 < name.size() && name.at(i + 1) == u'\n')
                ++i;
            [[fallthrough]];
        case u'\n':
        case u'\t':
        case u'\v':
        case u'\f':
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            shown += u' ';
            break;
        default:
            shown += c;
            break;
        }
    }
    // Only leading characters that Qt counts as space are dropped, which can be more than the
    // characters replaced above; trailing blanks stay.
    qsizetype lead = 0;
    while (lead < shown.size() && shown.at(lead).isSpace())
        ++lead;
    return shown.mid(lead);
}

QString ClipNaming::imageName(QSize pixels) {
    return QStringLiteral("Image %1 x %2").arg(pixels.width()).arg(pixels.height());
}

QString ClipNaming::fileListText(const QStringList &paths) {
    QString text;
    for (const QString &path : paths)
        text += path + QStringLiteral("\r\n");
    return text;
}

QString ClipNaming::fileListName(const QStringList &paths) {
    // Cuts by UTF-16 units rather than through leftWhole; a surrogate half left at the cut is
    // outside U+0020..U+007E and becomes a blank anyway, as do the CR LF separators, so paths a
    // and b are named "a  b  ".
    QString name = fileListText(paths).left(MaxNameLength);
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            c = u' ';
    }
    return name;
}

} // namespace vb
