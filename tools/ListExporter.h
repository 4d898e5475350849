#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vb {

class ListExportSource;

// "&Export Category List": writes the clip list's rows as shown to a file in
// one of three formats, chosen by the name's extension (any case):
//
// - ".txt", the list file: UTF-16 LE with a byte-order mark, CR LF lines;
//   "8,<rows>", one "cw <column>,<width>" line per column, then one
//   "<column>,<row>,<icon>,<text>" line per non-empty cell (data order), the
//   text cleaned of markup, its CR as a tab and its LF as a backspace.
// - ".csv", the delimited file: UTF-16 LE with a byte-order mark, CR LF
//   lines, no header; the cells in display order separated by tabs. A cell
//   holding a tab, a quote or a line break is quoted with its quotes
//   doubled, so readers get every cell back intact.
// - ".htm" / ".html": a UTF-8 table that declares its charset; cell texts
//   are escaped, link addresses quoted.
//
// The delimited and HTML files are written only for a list with rows. Any
// other extension writes nothing. Files are written whole or not at all.
class ListExporter {
public:
    enum class Format { ListFile, Delimited, Html, None };

    static QStringList filters();
    static Format formatFor(const QString &fileName);

    // The file's bytes; nothing when the format writes no file for `source`.
    static std::optional<QByteArray> encode(const ListExportSource &source, Format format);
    static QByteArray listFile(const ListExportSource &source);
    static QByteArray delimited(const ListExportSource &source);
    static QByteArray html(const ListExportSource &source);

    // Writes `source` to `fileName`. Nothing on success or when nothing is
    // to be written; otherwise the message to show.
    static std::optional<QString> write(const ListExportSource &source, const QString &fileName);

    // A cell's text for the list file: "<BR>" and "<HR>" (any case) become
    // CR LF, "<z>...</z>" is dropped, every other tag removed.
    static QString withoutMarkup(const QString &text);
};

} // namespace vb
