#include "ui/LinkUnderPointer.h"

namespace vb {

std::optional<LineLink> linkInLine(const QString &line) {
    const qsizetype start = line.indexOf(QLatin1String("http://"));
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
