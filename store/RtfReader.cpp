#include "store/RtfReader.h"

#include <QStringDecoder>

#include "store/RtfContentSink.h"
#include "store/RtfDocumentBuilder.h"
#include "store/RtfParser.h"
#include "store/RtfPicture.h"

#include <QTextDocument>

namespace vb {

namespace {

// Collects what QTextDocument::toPlainText() would return for the document the builder makes:
// paragraphs joined by '\n', line separators as '\n', no-break spaces as spaces, U+FFFC for a
// picture.
class PlainTextCollector : public RtfContentSink {
public:
    bool wantsFormats() const override { return false; }
    bool acceptsPicture(const RtfPicture &picture) const override {
        // As the builder without a metafile renderer.
        return picture.kind != RtfPicture::Kind::Metafile && picture.hasReadableImage();
    }
    void text(QStringView text, const RtfCharFormat &) override {
        startPendingParagraph();
        const qsizetype start = m_text.size();
        m_text.append(text);
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const char16_t ch = m_text.at(i).unicode();
            if (ch == 0x2028)
                m_text[i] = u'\n';
            else if (ch == 0x00A0)
                m_text[i] = u' ';
        }
    }
    void picture(const RtfPicture &, const RtfCharFormat &) override {
        startPendingParagraph();
        m_text.append(QChar::ObjectReplacementCharacter);
    }
    void endParagraph(const RtfParagraphFormat &, const RtfCharFormat &) override {
        startPendingParagraph();
        m_pendingParagraph = true;
    }

    QString take() { return std::move(m_text); }

private:
    void startPendingParagraph() {
        if (m_pendingParagraph)
            m_text.append(u'\n');
        m_pendingParagraph = false;
    }

    QString m_text;
    bool m_pendingParagraph = false;
};

} // namespace

void RtfReader::setMetafileRenderer(MetafileRenderer renderer) {
    m_renderer = std::move(renderer);
}

bool RtfReader::isRtf(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

bool RtfReader::read(QByteArrayView bytes, QTextDocument &document) const {
    if (!isRtf(bytes))
        return false;
    const bool undoRedo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    {
        RtfDocumentBuilder builder(document, m_renderer);
        RtfParser::parse(bytes, builder);
    }
    document.setUndoRedoEnabled(undoRedo);
    return true;
}

QString RtfReader::plainPayloadText(QByteArrayView bytes)
{
    // The 8-bit code page here is UTF-8; bytes that are not valid UTF-8 were
    // written under a single-byte code page and read as Latin-1 rather than
    // turned into replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), bytes.size());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString RtfReader::plainText(QByteArrayView bytes) {
    if (!isRtf(bytes))
        return plainPayloadText(bytes);
    PlainTextCollector collector;
    RtfParser::parse(bytes, collector);
    return collector.take();
}

} // namespace vb
