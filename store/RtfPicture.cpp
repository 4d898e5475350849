#include "store/RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace vb {

namespace {

constexpr int kTwipsPerPixel = 15; // 1440 twips per inch at 96 pixels per inch
constexpr qint64 kMaxPixels = qint64(64) * 1024 * 1024;
constexpr double kMaxDisplayPixels = 100000;

quint32 readLe32(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 readLe16(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

qint64 RtfPicture::pixelLimit(qsizetype dataSize) {
    return std::min<qint64>(kMaxPixels, qint64(dataSize) * 1024 + 65536);
}

const char *RtfPicture::readerFormat() const {
    switch (kind) {
    case Kind::Png:
        return "png";
    case Kind::Jpeg:
        return "jpeg";
    case Kind::Dib:
        return "bmp";
    default:
        return nullptr;
    }
}

QByteArray RtfPicture::readerBytes() const {
    if (kind != Kind::Dib)
        return data;
    // A DIB is a bitmap file without its 14-byte file header; the header's one real field is the
    // offset of the pixel bits, which follow the info header, the colour masks and the palette.
    const qsizetype size = data.size();
    if (size < 12)
        return {};
    const quint32 headerSize = readLe32(data, 0);
    if (headerSize < 12 || headerSize > quint32(size))
        return {};
    qint64 tableBytes = 0;
    if (headerSize == 12) {
        const int bits = readLe16(data, 10);
        if (bits <= 8)
            tableBytes = qint64(3) << bits;
    } else {
        if (headerSize < 36)
            return {};
        const int bits = readLe16(data, 14);
        const quint32 compression = readLe32(data, 16);
        const quint32 used = readLe32(data, 32);
        qint64 colours = used;
        if (colours == 0 && bits <= 8)
            colours = qint64(1) << bits;
        tableBytes = colours * 4;
        if (headerSize == 40 && compression == 3) // BI_BITFIELDS: three masks after the header
            tableBytes += 12;
        else if (headerSize == 40 && compression == 6) // BI_ALPHABITFIELDS: four masks
            tableBytes += 16;
    }
    const qint64 bitsOffset = 14 + qint64(headerSize) + tableBytes;
    if (bitsOffset > 14 + qint64(size))
        return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + size), file.data() + 2);
    qToLittleEndian<quint32>(quint32(bitsOffset), file.data() + 10);
    file.append(data);
    return file;
}

bool RtfPicture::hasReadableImage() const {
    const char *format = readerFormat();
    if (!format)
        return false;
    QByteArray bytes = readerBytes();
    if (bytes.isEmpty())
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the declared format: content sniffing would let a "PNG" be an SVG or a PPM.
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    return size.width() > 0 && size.height() > 0 &&
           qint64(size.width()) * size.height() <= pixelLimit(data.size());
}

bool RtfPicture::hasMetafileHeader() const {
    // The header record: type 1 (EMR_HEADER), its size, bounds and frame, then " EMF" at 40.
    return kind == Kind::Metafile && data.size() >= 88 && readLe32(data, 0) == 1 &&
           readLe32(data, 4) >= 88 && data.mid(40, 4) == " EMF";
}

QImage RtfPicture::decodeImage() const {
    if (!hasReadableImage())
        return {};
    QByteArray bytes = readerBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QSizeF RtfPicture::displaySize(QSize naturalSize) const {
    const auto scaled = [](double length, int percent) {
        return std::clamp(length * std::clamp(percent, 1, 10000) / 100.0, 1.0, kMaxDisplayPixels);
    };
    // Twips and pixels are both bounded so no product below can overflow or reach infinity.
    const double width = goalWidth > 0 ? std::min(goalWidth, 10000000) / double(kTwipsPerPixel)
                                       : std::max(naturalSize.width(), 0);
    const double height = goalHeight > 0 ? std::min(goalHeight, 10000000) / double(kTwipsPerPixel)
                                         : std::max(naturalSize.height(), 0);
    if (width <= 0 || height <= 0)
        return {};
    return {scaled(width, scaleX), scaled(height, scaleY)};
}

} // namespace vb
