#pragma once

#include <QString>

#include <optional>

namespace vb {

// A web address found on one line of the clip editor.
struct LineLink {
    // The address as it is opened: from "http://" to the end of the line,
    // or up to and including the first space after it.
    QString url;
    // Column of the "h" of "http://".
    qsizetype start = 0;
    // Columns [start, addressEnd) are the address itself; a trailing space
    // taken into `url` is not part of it, so the hand pointer does not show
    // over it.
    qsizetype addressEnd = 0;

    bool covers(qsizetype column) const { return column >= start && column < addressEnd; }
    bool operator==(const LineLink &) const = default;
};

// The first "http://" or "https://" address on a line (case-sensitive, as typed), or
// nothing when the line holds none.
std::optional<LineLink> linkInLine(const QString &line);

} // namespace vb
