#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

// The plain-text files Save As and Merge write: the text in the user's
// locale encoding (UTF-8 here, so no character is lost), each line ended by
// CR LF, the last one too, and no byte-order mark. Line breaks in any
// convention (CR LF, LF, CR, the paragraph and line separators) count as one
// break each; a text that ends with a break gets no empty line after it.
class PlainTextFile {
public:
    static QByteArray encode(const QString &text);
};

} // namespace vb
