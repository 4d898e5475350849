#include "store/DocumentText.h"
#include "store/RtfReader.h"
#include "store/RtfWriter.h"

#include <QImage>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// RTF from any program's clipboard and from stored payloads. Besides not crashing: plainText()
// is the text the document gets (as DocumentText gives it, tables as rows of tab-separated
// cells), and what our writer makes of the document reads back to the same text (pictures
// aside: one whose data did not decode has nothing to write).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString plain = vb::RtfReader::plainText(bytes);

    QTextDocument document;
    if (!vb::RtfReader().read(bytes, document))
        return 0;
    const QString text = vb::DocumentText::plainText(document);
    if (plain != text)
        std::abort();

    QString written = vb::RtfReader::plainText(vb::RtfWriter::write(document));
    QString expected = text;
    written.remove(QChar::ObjectReplacementCharacter);
    expected.remove(QChar::ObjectReplacementCharacter);
    if (written != expected)
        std::abort();

    // The metafile path, with a renderer that always draws.
    vb::RtfReader withRenderer;
    withRenderer.setMetafileRenderer([](const QByteArray &) {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    });
    withRenderer.read(bytes, document);
    return 0;
}
