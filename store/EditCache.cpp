/*
 * Keeps one QTextDocument as the working copy of a text clip. It is filled from captured text,
 * plain text, RTF or a stored payload, and read back as an RTF payload, plain text or lines. Each
 * setter replaces the whole content, and the RTF reader writes straight into the same document.
 */
#include "store/EditCache.h"

#include "store/ClipNaming.h"
#include "store/DocumentText.h"
#include "store/EmfRenderer.h"
#include "store/RtfWriter.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace vb {

namespace {

// CR LF is replaced first so it becomes one line feed, not two: "a\r\nb" gives "a\nb", not
// "a\n\nb".
QString withLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

EditCache::EditCache() {
    m_document.setUndoRedoEnabled(false);
    m_reader.setMetafileRenderer([](const QByteArray &emf) { return EmfRenderer::render(emf); });
}

void EditCache::setMetafileRenderer(RtfReader::MetafileRenderer renderer) {
    m_reader.setMetafileRenderer(std::move(renderer));
}

void EditCache::clear() {
    m_document.clear();
}

void EditCache::setCapturedText(const QString &text, const QString &fontFamily, int pointSize) {
    m_document.clear();
    QTextCharFormat format;
    format.setFontFamilies({fontFamily});
    format.setFontPointSize(pointSize);
    format.setForeground(QColor(Qt::black));
    QTextCursor cursor(&m_document);
    // The block's char format carries the format into empty paragraphs too.
    cursor.setBlockCharFormat(format);
    // The text is cut at its first NUL before line endings are unified.
    cursor.insertText(withLineFeeds(ClipNaming::textUpToNul(text)), format);
}

void EditCache::setPlainText(const QString &text) {
    m_document.setPlainText(withLineFeeds(text));
}

bool EditCache::setRichText(QByteArrayView rtf) {
    return m_reader.read(rtf, m_document);
}

void EditCache::loadPayload(QByteArrayView payload) {
    // A failed read leaves the previous content, which setPlainText then replaces.
    if (!m_reader.read(payload, m_document))
        m_document.setPlainText(RtfReader::plainPayloadText(payload));
}

QByteArray EditCache::payload() const {
    return RtfWriter::write(m_document);
}

QString EditCache::plainText() const {
    return DocumentText::plainText(m_document);
}

QStringList EditCache::lines() const {
    QStringList lines = plainText().split(u'\n');
    // Drops blank paragraphs and the empty piece after a trailing '\n': "a\n\nb\n" gives ["a",
    // "b"].
    lines.removeAll(QString());
    return lines;
}

} // namespace vb
