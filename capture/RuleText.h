#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vb {

// Text helpers shared by the rules and their editor.

// Upper-cases the ASCII letters a to z and nothing else: rule comparisons
// fold only those, so "é" and "É" stay different.
QString asciiUpper(QStringView text);

// The text without leading and trailing blanks and control characters
// (every code point up to U+0020). Other white space, such as U+00A0, stays.
QString trimBlanks(QStringView text);

// Splits a multi-line value (the rule order, search and replacement lists)
// into lines. CR LF, LF and CR each end a line; a break at the very end does
// not start a further empty line, so joinLines() and splitLines() round-trip
// every list, empty lines included.
QStringList splitLines(QStringView text);
// Each line followed by CR LF; the empty list gives the empty text.
QString joinLines(const QStringList &lines);

} // namespace vb
