/*
 * Writes the viewer's picture or text to a file, choosing the encoding from the lowercased
 * extension of the name: PNG, JPEG, BMP or the picture's own form for pictures, RTF or plain text
 * for text. The bytes are built first; OutputFile then writes them, and its message, if any, is
 * passed back.
 */
#include "tools/ClipSaver.h"

#include "store/BmpCodec.h"
#include "store/DocumentText.h"
#include "store/RtfWriter.h"
#include "tools/OutputFile.h"
#include "tools/PlainTextFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

namespace vb {

namespace {

QString extensionOf(const QString &fileName) {
    // Only the part after the last dot counts, so "notes.tar.RTF" gives "rtf", and a name without
    // a dot has no extension.
    return QFileInfo(fileName).suffix().toLower();
}

QByteArray imageBytes(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A format Qt cannot write leaves the bytes empty, which savePicture() turns into a message.
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

// A JPEG has no transparency: transparent parts become white, as they look
// in the viewer.
QImage onWhite(const QImage &image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

QStringList ClipSaver::pictureFilters() {
    return {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("JPEG (*.jpg)"),
            QStringLiteral("All Files (*.*)")};
}

QStringList ClipSaver::textFilters() {
    return {QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("Text Files (*.txt)"),
            QStringLiteral("All Files (*.*)")};
}

bool ClipSaver::isRtfName(const QString &fileName) {
    return extensionOf(fileName) == QLatin1String("rtf");
}

ClipSaver::PictureFormat ClipSaver::pictureFormatFor(const QString &fileName) {
    const QString extension = extensionOf(fileName);
    if (extension == QLatin1String("png"))
        return PictureFormat::Png;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (extension == QLatin1String("bmp"))
        return PictureFormat::Bmp;
    // An unknown or missing extension, such as ".gif" or none at all, keeps the picture in its own
    // form.
    return PictureFormat::OwnForm;
}

QByteArray ClipSaver::encodePicture(const ShownPicture &picture, PictureFormat format) {
    switch (format) {
    case PictureFormat::Png:
        return imageBytes(picture.image, "PNG");
    case PictureFormat::Jpeg:
        return imageBytes(onWhite(picture.image), "JPG");
    case PictureFormat::Bmp:
        return BmpCodec::encode(picture.image);
    case PictureFormat::OwnForm:
        break;
    }
    // Own form means the metafile's stored bytes when there are any, otherwise the image as a
    // bitmap file.
    return picture.isMetafile() ? picture.metafile : BmpCodec::encode(picture.image);
}

std::optional<QString> ClipSaver::savePicture(const QString &fileName,
                                              const ShownPicture &picture) {
    const QByteArray bytes = encodePicture(picture, pictureFormatFor(fileName));
    // Empty bytes mean encoding failed; the message names only the file's last path part, not its
    // folder.
    if (bytes.isEmpty())
        return QStringLiteral("The picture cannot be written as \"%1\".")
            .arg(QFileInfo(fileName).fileName());
    return OutputFile::write(fileName, bytes);
}

std::optional<QString> ClipSaver::saveText(const QString &fileName, const QTextDocument &document) {
    // RTF keeps the editor's formatting; every other extension gets the document's plain text
    // only.
    if (isRtfName(fileName))
        return OutputFile::write(fileName, RtfWriter::write(document));
    return OutputFile::write(fileName, PlainTextFile::encode(DocumentText::plainText(document)));
}

} // namespace vb
