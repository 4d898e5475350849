#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vb {

// The case changes and the Reformat rule of the clip editor, on plain text.
// Only the 26 ASCII letters ever change case: accented letters, letters of
// other scripts, the German sharp s and every other character stay as they
// are, so a change never alters a text's length or its other characters.
namespace TextTransforms {

QString upperCase(QStringView text);
QString lowerCase(QStringView text);
// Each a-z becomes its capital and each A-Z its small letter.
QString toggleCase(QStringView text);
// Lower case, then a capital at the start of every run of the letters a-z:
// any other character (blank, digit, apostrophe, hyphen, accented letter)
// ends a run. "o'neil" becomes "O'Neil", "3rd" becomes "3Rd".
QString mixedCase(QStringView text);

// A run of characters Reformat removes: `length` characters from `start`.
struct Removal {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Removal &) const = default;
};

// What Reformat removes from `text`, in ascending order, as runs: from the
// second character on, a blank followed by a blank, or a line break (U+2029,
// CR or LF) followed by a blank, goes; the next pair is then looked at from
// the same place. The effect: indented continuation lines join the line
// before, and runs of blanks after the first character shrink to one. The
// first character is never looked at; tabs and other characters stay.
QList<Removal> reformatRemovals(QStringView text);
// `text` with the removals applied.
QString reformat(QStringView text);

} // namespace TextTransforms

} // namespace vb
