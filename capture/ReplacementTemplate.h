#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace vb {

// A replacement template, parsed once for the pattern it belongs to and
// then expanded for each match.
//
//   $n (one or more digits)  group n (0 the whole match; a group that took
//                            no part is empty); n above the group count
//                            keeps "$n" as written
//   $<name>                  the named group; an unknown name is kept as
//                            written
//   $word (letter or _ first, then letters, digits, _)   nothing
//   $ followed by anything else, or at the end            "$"
//   \a \b \e \f \n \r \t \v  the control characters 7 8 27 12 10 13 9 11
//   \x with up to two hex digits   that character (no digits: code 0)
//   \ followed by another character   that character; \ at the end: "\"
//   anything else            itself
class ReplacementTemplate {
public:
    // The group number for a name, or -1 when the pattern has no such group.
    using GroupLookup = std::function<int(QStringView name)>;
    // The text of group n of the current match; empty when it took no part.
    using GroupText = std::function<QStringView(int group)>;

    ReplacementTemplate(QStringView text, int captureCount, const GroupLookup &lookup);

    // Appends the expansion for one match to `out`, unless that would make
    // `out` longer than maxLength: then `out` is left as it is and the
    // result is false.
    bool expandInto(QString &out, const GroupText &group, qsizetype maxLength) const;

private:
    struct Piece {
        QString literal;
        int group = -1; // -1: a literal piece
    };

    void appendLiteral(QStringView text);
    void appendGroup(int group);

    std::vector<Piece> m_pieces;
};

} // namespace vb
