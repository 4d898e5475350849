/*
 * Rewrites every line break as CR LF, adds one after a final unbroken line, and encodes the result
 * as UTF-8.
 */
#include "tools/PlainTextFile.h"

namespace vb {

QByteArray PlainTextFile::encode(const QString &text) {
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    bool lineOpen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator) {
            // A CR followed by LF is one break, so skipping the LF turns "a\r\nb" into
            // "a\r\nb\r\n" rather than two breaks.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines += QStringLiteral("\r\n");
            lineOpen = false;
        } else {
            lines += c;
            lineOpen = true;
        }
    }
    if (lineOpen)
        lines += QStringLiteral("\r\n");
    return lines.toUtf8();
}

} // namespace vb
