#pragma once

#include <QByteArrayView>
#include <QString>

namespace vb {

// What the capture takes from an "HTML Format" block (header lines such as
// "StartHTML:0000000105" and "SourceURL:https://...", then the HTML; offsets
// in bytes). Tolerant of any input: a malformed block yields whatever could
// be read, never a failure.
struct CapturedHtml {
    // The text from byte offset StartHTML to the end of the data, trimmed of
    // blanks and control characters. StartHTML is the decimal digits of the
    // line that holds the first "StartHTML" (0 when it has none).
    QString notes;
    // The text after "SourceURL:" up to the next carriage return, trimmed;
    // empty when no carriage return follows.
    QString sourceUrl;

    // The block is read as UTF-8 text up to its first NUL byte.
    static CapturedHtml parse(QByteArrayView block);

    // Removes leading and trailing characters up to U+0020 (blanks and
    // control characters).
    static QString trimControls(const QString &text);
};

} // namespace vb
