#pragma once

#include "store/RtfReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTextDocument>

namespace vb {

// The program's hidden rich-text editor: a document without a view that
// converts between clipboard text, rich-text payloads and plain text. Used
// by the capture to build payloads, and by every reader of a text clip.
class EditCache {
public:
    EditCache();

    QTextDocument &document() { return m_document; }
    const QTextDocument &document() const { return m_document; }

    // Pictures embedded as enhanced metafiles are drawn through this (by
    // default the program's own metafile renderer).
    void setMetafileRenderer(RtfReader::MetafileRenderer renderer);

    void clear();

    // Copied plain text: everything up to its first NUL, all in one format
    // (the given font family and point size, black). Line breaks in any
    // convention (CR LF, LF, CR) become paragraphs.
    void setCapturedText(const QString &text, const QString &fontFamily, int pointSize);
    // Unformatted text in the editor's default format: file lists, text
    // rewritten by a rule, appended text.
    void setPlainText(const QString &text);
    // Copied rich text, taken through the editor so the payload is our own
    // re-serialisation. Returns false, leaving the editor as it was, when
    // the bytes are not RTF.
    bool setRichText(QByteArrayView rtf);

    // A stored payload of a text clip: an RTF document, or anything else as
    // UTF-8 plain text (older files may hold plain file lists).
    void loadPayload(QByteArrayView payload);
    // The whole content as an RTF document: what a text clip stores.
    QByteArray payload() const;

    // The content as plain text, paragraphs separated by '\n', a table's rows as lines of
    // tab-separated cells (DocumentText).
    QString plainText() const;
    // The non-empty lines of the content: the paths of a file-list clip.
    QStringList lines() const;

private:
    QTextDocument m_document;
    RtfReader m_reader;
};

} // namespace vb
