/*
 * Turns a read-only view of the clip list into file bytes and writes them with OutputFile. write()
 * picks the format from the extension, encode() decides whether a file is made at all, and
 * listFile(), delimited() and html() each walk the source's rows and columns into one string
 * before converting it. Every line ends in CR LF.
 */
#include "tools/ListExporter.h"

#include "tools/ListExportSource.h"
#include "tools/OutputFile.h"

#include <QFileInfo>
#include <QtEndian>

namespace vb {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The mark FF FE is followed by each UTF-16 code unit in little-endian order, so "A" becomes FF FE
// 41 00.
QByteArray utf16WithMark(const QString &text) {
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

QString hexColour(const QColor &colour) {
    // Each channel is two upper-case hex digits, zero-padded, and alpha is ignored: red 255, green
    // 128, blue 0 gives "FF8000".
    return QStringLiteral("%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString alignmentAttribute(Qt::Alignment alignment) {
    // Right wins over centre when both flags are set; left, or no horizontal flag, adds no
    // attribute.
    if (alignment & Qt::AlignRight)
        return QStringLiteral(" align=\"right\"");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral(" align=\"center\"");
    return {};
}

QString delimitedCell(const QString &text) {
    // Only a tab, quote or line break forces quoting, because tabs separate cells and CR LF ends
    // rows.
    const bool needsQuotes =
        text.contains(u'\t') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before wrapping, so a"b becomes "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString htmlCellText(const QString &text) {
    // Text holding "://" becomes a link unless it also holds "</", in which case it is escaped as
    // plain text.
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme < 0 || text.contains(QStringLiteral("</")))
        return text.toHtmlEscaped();
    const QString shown = text.mid(scheme + 3, 255);
    return QStringLiteral("<A HREF=\"%1\">%2</A>").arg(text.toHtmlEscaped(), shown.toHtmlEscaped());
}

} // namespace

QStringList ListExporter::filters() {
    return {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)"),
            QStringLiteral("HTML File (*.htm)"), QStringLiteral("All Files (*.*)")};
}

ListExporter::Format ListExporter::formatFor(const QString &fileName) {
    // The suffix after the last dot is lowercased, so "List.HTML" is Html; an unknown extension
    // gives None.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("txt"))
        return Format::ListFile;
    if (extension == QLatin1String("csv"))
        return Format::Delimited;
    if (extension == QLatin1String("htm") || extension == QLatin1String("html"))
        return Format::Html;
    return Format::None;
}

QString ListExporter::withoutMarkup(const QString &text) {
    if (!text.contains(u'<'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'<') {
            out += text[i++];
            continue;
        }
        // An unclosed '<' is copied, with the rest of the text, as it stands.
        const qsizetype close = text.indexOf(u'>', i);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString tag = text.mid(i, close - i + 1);
        // The whole tag must match, so "<br/>" or "<BR class=x>" is removed like any other tag
        // rather than becoming a line break.
        if (tag.compare(QLatin1String("<BR>"), Qt::CaseInsensitive) == 0 ||
            tag.compare(QLatin1String("<HR>"), Qt::CaseInsensitive) == 0) {
            out += kCrLf;
        } else if (tag.compare(QLatin1String("<z>"), Qt::CaseInsensitive) == 0) {
            // Everything from "<z>" through the next "</z>" is skipped; without a closing "</z>"
            // the rest of the text is dropped.
            const qsizetype end = text.indexOf(QLatin1String("</z>"), close, Qt::CaseInsensitive);
            if (end < 0)
                break;
            i = end + 4;
            continue;
        }
        i = close + 1;
    }
    return out;
}

QByteArray ListExporter::listFile(const ListExportSource &source) {
    const int columns = source.columnCount();
    const int rows = source.rowCount();
    QString text;
    text.reserve(64 + rows * 120);
    // The first line holds the column count and the row count, for example "3,2" for three columns
    // and two rows.
    text += QStringLiteral("%1,%2").arg(columns).arg(rows) + kCrLf;
    for (int column = 0; column < columns; ++column)
        text += QStringLiteral("cw %1,%2").arg(column).arg(source.width(column)) + kCrLf;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QString cell = source.cell(row, column);
            // An empty cell writes no line at all.
            if (cell.isEmpty())
                continue;
            QString clean = withoutMarkup(cell);
            // After markup is removed, CR becomes a tab and LF a backspace so each cell stays on
            // one file line: "a\r\nb" becomes "a\t\bb".
            if (clean.contains(u'\r') || clean.contains(u'\n')) {
                clean.replace(u'\r', u'\t');
                clean.replace(u'\n', u'\b');
            }
            // Columns here are in data order; only column 0 carries the row's icon index, every
            // other column writes -1.
            text += QString::number(column) + u',' + QString::number(row) + u',' +
                    QString::number(column == 0 ? source.iconIndex(row) : -1) + u',' + clean +
                    kCrLf;
        }
    }
    return utf16WithMark(text);
}

QByteArray ListExporter::delimited(const ListExportSource &source) {
    // Cells are written in display order, each fetched by its data position.
    const QList<int> order = source.displayOrder();
    const int rows = source.rowCount();
    QString text;
    text.reserve(rows * 120);
    for (int row = 0; row < rows; ++row) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i > 0)
                text += u'\t';
            text += delimitedCell(source.cell(row, order[i]));
        }
        text += kCrLf;
    }
    return utf16WithMark(text);
}

QByteArray ListExporter::html(const ListExportSource &source) {
    const int columns = source.columnCount();
    const int rows = source.rowCount();
    QString text;
    text.reserve(256 + rows * 400);
    text += QStringLiteral("<meta charset=\"utf-8\">") + kCrLf;
    text += QStringLiteral("<table border=\"1\" cellspacing=\"0\" width=\"100%\">") + kCrLf;
    text += QStringLiteral("<tr>") + kCrLf;
    const QString headerBackground =
        QStringLiteral(" BGCOLOR=\"#%1\"").arg(hexColour(source.headerBackground()));
    for (int column = 0; column < columns; ++column) {
        const QString caption = source.caption(column);
        text += QStringLiteral("<td nowrap") + alignmentAttribute(source.alignment(column)) +
                headerBackground + QStringLiteral("><B>") +
                (caption.isEmpty() ? QStringLiteral("<BR>") : caption.toHtmlEscaped()) +
                QStringLiteral("</B></td>") + kCrLf;
    }
    text += QStringLiteral("</tr>") + kCrLf;
    for (int row = 0; row < rows; ++row) {
        text += QStringLiteral("<tr>") + kCrLf;
        for (int column = 0; column < columns; ++column) {
            const QString cell = source.cell(row, column);
            const ListCellStyle style = source.cellStyle(row, column);
            // Style tags open as font, bold, italic, underline and close below in reverse order,
            // so they nest properly.
            text += QStringLiteral("<td nowrap") + alignmentAttribute(source.alignment(column));
            if (style.background)
                text += QStringLiteral(" BGCOLOR=\"#%1\"").arg(hexColour(*style.background));
            text += u'>';
            if (style.foreground)
                text += QStringLiteral("<font color=\"#%1\">").arg(hexColour(*style.foreground));
            if (style.bold)
                text += QStringLiteral("<B>");
            if (style.italic)
                text += QStringLiteral("<I>");
            if (style.underline)
                text += QStringLiteral("<U>");
            // An empty cell gets a line break instead of no content; column 0 writes it in lower
            // case.
            if (cell.isEmpty())
                text += column == 0 ? QStringLiteral("<br>") : QStringLiteral("<BR>");
            else
                text += htmlCellText(cell);
            if (style.underline)
                text += QStringLiteral("</U>");
            if (style.italic)
                text += QStringLiteral("</I>");
            if (style.bold)
                text += QStringLiteral("</B>");
            if (style.foreground)
                text += QStringLiteral("</font>");
            text += QStringLiteral("</td>") + kCrLf;
        }
        text += QStringLiteral("</tr>") + kCrLf;
    }
    text += QStringLiteral("</table><p>") + kCrLf;
    // The HTML text is encoded as UTF-8 without a byte-order mark, matching the charset it
    // declares.
    return text.toUtf8();
}

std::optional<QByteArray> ListExporter::encode(const ListExportSource &source, Format format) {
    switch (format) {
    case Format::ListFile:
        return listFile(source);
    case Format::Delimited:
        // With no rows, the delimited and HTML formats produce nothing, while the list file above
        // is still made from its header and width lines.
        if (source.rowCount() == 0)
            return std::nullopt;
        return delimited(source);
    case Format::Html:
        if (source.rowCount() == 0)
            return std::nullopt;
        return html(source);
    case Format::None:
        break;
    }
    return std::nullopt;
}

std::optional<QString> ListExporter::write(const ListExportSource &source,
                                           const QString &fileName) {
    const Format format = formatFor(fileName);
    const std::optional<QByteArray> bytes = encode(source, format);
    // Nothing to encode, from no rows or an unknown extension, is not an error: no file is written
    // and no message returned.
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> failure = OutputFile::write(fileName, *bytes);
    // An HTML write failure is reported as "Cannot create file" plus the name; the other formats
    // pass on OutputFile's own message.
    if (failure && format == Format::Html)
        return QStringLiteral("Cannot create file ") + fileName;
    return failure;
}

} // namespace vb
