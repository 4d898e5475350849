#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <functional>

class QTextDocument;

namespace vb {

// Reads RTF documents, from our own writer and from other word processors, into a
// QTextDocument or straight into plain text. Hostile input (it arrives from any program's
// clipboard) never crashes, hangs or allocates beyond a bound proportional to its size (a
// table's grid, which rows of differing boundaries multiply, is capped on its own).
//
// What a document becomes: paragraphs with their alignment; runs with font family, point size,
// colours, bold, italic, underline, strike-out and super/subscript; bullets and numbered lists
// as QTextLists (the literal \listtext bullet is dropped); tabs and line breaks; pictures as
// image resources; tables as QTextTables with their cells' text and formatting, fixed column
// widths in points and merged cells (see RtfTableAssembler for the grid). The character
// properties a document leaves at their defaults stay unset in the QTextCharFormat
// (no \fs means the document's default size, not RTF's 12 pt); a \deff font applies to runs
// without \f.
class RtfReader {
public:
    // Renders an embedded enhanced metafile (\emfblip) to a picture; empty QImage when it cannot.
    using MetafileRenderer = std::function<QImage(const QByteArray &emfBytes)>;

    // Optional; without it EMF pictures are skipped.
    void setMetafileRenderer(MetafileRenderer renderer);

    // True when the bytes are an RTF document ("{\rtf" after optional leading whitespace).
    static bool isRtf(QByteArrayView bytes);

    // Replaces the document's content (and its resources) with the RTF document, without an
    // undo step. Returns false, leaving the document as it was, when the bytes are not RTF (the
    // caller then loads them as plain text).
    bool read(QByteArrayView bytes, QTextDocument &document) const;

    // The document's plain text without building a QTextDocument: the same text as read()
    // without a metafile renderer followed by DocumentText::plainText() (paragraphs joined by
    // '\n', a table row per line with its cells separated by tabs, U+FFFC for each picture).
    // Not-RTF input: plainPayloadText().
    static QString plainText(QByteArrayView bytes);
    // The text of a payload that is not RTF: UTF-8, or Latin-1 when the bytes
    // are not valid UTF-8; line breaks of any convention become '\n'.
    static QString plainPayloadText(QByteArrayView bytes);

private:
    MetafileRenderer m_renderer;
};

} // namespace vb
