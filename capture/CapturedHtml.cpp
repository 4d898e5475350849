/*
 * Reads the header of an HTML clipboard block: parse() cuts it at the first NUL, reads the
 * StartHTML digits to slice out the notes text, and takes the text after SourceURL as the address,
 * both trimmed by trimControls().
 */
#include "capture/CapturedHtml.h"

#include <limits>

namespace vb {

QString CapturedHtml::trimControls(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Both loops stop where begin meets end, so an all-blank text yields an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

CapturedHtml CapturedHtml::parse(QByteArrayView block) {
    CapturedHtml result;
    const qsizetype nul = block.indexOf('\0');
    if (nul >= 0)
        block = block.first(nul);

    // StartHTML: the digits of its line, the line feed included.
    qsizetype startHtml = 0;
    const qsizetype key = block.indexOf("StartHTML");
    if (key >= 0) {
        qsizetype lineEnd = block.indexOf('\n', key);
        lineEnd = lineEnd < 0 ? block.size() : lineEnd + 1;
        // Every digit on the line is taken, so "StartHTML:0000000105" gives 105.
        for (qsizetype i = key; i < lineEnd; ++i) {
            const char c = block.at(i);
            if (c < '0' || c > '9')
                continue;
            // An absurd offset points past the end: no notes, no overflow.
            if (startHtml > (std::numeric_limits<qsizetype>::max() - 9) / 10) {
                startHtml = std::numeric_limits<qsizetype>::max();
                continue;
            }
            startHtml = startHtml * 10 + (c - '0');
        }
    }
    // Without a StartHTML line the offset stays 0 and the whole block, header included, becomes
    // the notes.
    if (startHtml < block.size())
        result.notes = trimControls(QString::fromUtf8(block.sliced(startHtml)));

    constexpr QByteArrayView sourceKey("SourceURL:");
    const qsizetype source = block.indexOf(sourceKey);
    if (source >= 0) {
        const qsizetype from = source + sourceKey.size();
        const qsizetype cr = block.indexOf('\r', from);
        // A line ended by LF alone gives no address.
        if (cr >= 0)
            result.sourceUrl = trimControls(QString::fromUtf8(block.sliced(from, cr - from)));
    }
    return result;
}

} // namespace vb
