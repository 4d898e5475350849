#pragma once

#include <QString>

class QTextDocument;

namespace vb {

// The plain text of a rich-text document as the program uses it (clip names, rules, the
// duplicate check, search): QTextDocument::toPlainText(), except that a table is one line per
// row with its cells separated by tabs, the tab-separated form a spreadsheet puts on the
// clipboard as text. Within a cell, paragraphs are separated by '\n'. A cell merged over several
// columns is one field; the rows below a cell merged over several rows get an empty field in
// its place. The empty paragraphs a document must keep before a table at its start and after a
// table at its end are not text.
class DocumentText {
public:
    static QString plainText(const QTextDocument &document);
};

} // namespace vb
