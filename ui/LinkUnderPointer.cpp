#include "ui/LinkUnderPointer.h"

namespace vb {

std::optional<LineLink> linkInLine(const QString &line) {
    // The first address written with "http://" or "https://".
    const qsizetype plain = line.indexOf(QLatin1String("http://"));
    const qsizetype secure = line.indexOf(QLatin1String("https://"));
    const qsizetype start = plain < 0 ? secure : (secure < 0 ? plain : qMin(plain, secure));
    if (start < 0)
        return std::nullopt;
    LineLink link;
    link.start = start;
    const qsizetype space = line.indexOf(u' ', start);
    if (space < 0) {
        link.url = line.mid(start);
        link.addressEnd = line.size();
    } else {
        // The space stays in the opened text; the launcher trims it.
        link.url = line.mid(start, space - start + 1);
        link.addressEnd = space;
    }
    return link;
}

} // namespace vb
