#include "store/EmfRenderer.h"

#include "store/BmpCodec.h"
#include "store/EmfHeader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace vb {
namespace {

constexpr int kMaxSide = 16384;
constexpr qint64 kMaxArea = qint64(1) << 25;

// The converter writes its output into a malloc'ed buffer we own.
struct FreeDeleter {
    void operator()(char *p) const { std::free(p); }
};
using CBuffer = std::unique_ptr<char, FreeDeleter>;

// The converter keeps a record counter in a function-level static.
QMutex &converterMutex() {
    static QMutex mutex;
    return mutex;
}

quint32 u32(const char *p) {
    return qFromLittleEndian<quint32>(p);
}
void putU32(char *p, quint32 v) {
    qToLittleEndian(v, p);
}

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiJpeg = 4;
constexpr quint32 kBiPng = 5;

// Records carrying device-independent bitmaps: the size of the fixed part
// and where each bitmap's (offBmi, cbBmi, offBits, cbBits) fields are.
struct BitmapSlots {
    quint32 fixedSize = 0;
    int count = 0;
    quint32 fields[2] = {0, 0};
};

std::optional<BitmapSlots> bitmapSlots(quint32 type) {
    switch (type) {
    case 76: // BITBLT
        return BitmapSlots{100, 1, {84, 0}};
    case 77:  // STRETCHBLT
    case 114: // ALPHABLEND
    case 116: // TRANSPARENTBLT
        return BitmapSlots{108, 1, {84, 0}};
    case 78: // MASKBLT
        return BitmapSlots{128, 2, {84, 112}};
    case 79: // PLGBLT
        return BitmapSlots{140, 2, {96, 124}};
    case 80: // SETDIBITSTODEVICE
        return BitmapSlots{76, 1, {48, 0}};
    case 81: // STRETCHDIBITS
        return BitmapSlots{80, 1, {48, 0}};
    case 93: // CREATEMONOBRUSH
    case 94: // CREATEDIBPATTERNBRUSHPT
        return BitmapSlots{32, 1, {16, 0}};
    default:
        return std::nullopt;
    }
}

// The converter reads uncompressed bitmaps with a plain information
// header reliably, passes JPEG and PNG through, and mishandles the rest
// (its RLE decoders fail or misplace rows).
bool converterReadsBitmap(QByteArrayView bmi) {
    const quint32 headerSize = u32(bmi.data());
    const quint32 bitCount = qFromLittleEndian<quint16>(bmi.data() + 14);
    const quint32 compression = u32(bmi.data() + 16);
    if (compression == kBiJpeg || compression == kBiPng)
        return true;
    return headerSize == 40 && compression == kBiRgb &&
           (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32);
}

// Decodes a bitmap with our own reader and writes it again with a plain
// 40-byte header, uncompressed: 24-bit, or 32-bit with the alpha in the
// fourth byte when the picture has alpha. False when our reader refuses it.
bool rewriteBitmap(QByteArrayView bmi, QByteArrayView bits, QByteArray &newBmi,
                   QByteArray &newBits) {
    constexpr qsizetype kFileHeader = 14;
    constexpr qsizetype kInfoHeader = 40;
    QByteArray file(kFileHeader, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putU32(file.data() + 10, quint32(kFileHeader + bmi.size()));
    file.append(bmi);
    file.append(bits);
    const QImage image = BmpCodec::decode(file);
    if (image.isNull())
        return false;
    const bool alpha = image.hasAlphaChannel();
    // 24-bit files have an information header and no colour table; 32-bit
    // ones a V5 header whose masks are the BI_RGB layout plus alpha.
    const QByteArray plain = BmpCodec::encode(
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888));
    if (plain.size() < kFileHeader + kInfoHeader)
        return false;
    const quint32 headerSize = u32(plain.constData() + kFileHeader);
    newBmi = plain.sliced(kFileHeader, kInfoHeader);
    putU32(newBmi.data(), quint32(kInfoHeader));
    putU32(newBmi.data() + 16, kBiRgb);
    newBits = plain.sliced(kFileHeader + headerSize);
    return true;
}

// A copy of a checked metafile the converter can draw: bitmaps it would
// mishandle are rewritten as plain uncompressed ones, and records holding a
// bitmap our reader refuses are left out. The payload itself is never
// changed; this copy only feeds the converter.
QByteArray prepareForConverter(QByteArrayView emf, quint32 totalBytes) {
    QByteArray out;
    out.reserve(totalBytes);
    quint32 records = 0;
    qsizetype offset = 0;
    while (offset < qsizetype(totalBytes)) {
        const char *rec = emf.data() + offset;
        const quint32 type = u32(rec);
        const quint32 size = u32(rec + 4);
        const QByteArrayView record(rec, size);
        offset += size;
        const std::optional<BitmapSlots> slots = bitmapSlots(type);
        bool rewrite = false;
        if (slots) {
            for (int i = 0; i < slots->count; ++i) {
                const quint32 cbBmi = u32(rec + slots->fields[i] + 4);
                if (cbBmi &&
                    !converterReadsBitmap(record.sliced(u32(rec + slots->fields[i]), cbBmi)))
                    rewrite = true;
            }
        }
        if (!rewrite) {
            out.append(record);
        } else {
            QByteArray rebuilt(record.first(slots->fixedSize).toByteArray());
            bool dropped = false;
            for (int i = 0; i < slots->count && !dropped; ++i) {
                const quint32 field = slots->fields[i];
                const quint32 offBmi = u32(rec + field);
                const quint32 cbBmi = u32(rec + field + 4);
                const quint32 offBits = u32(rec + field + 8);
                const quint32 cbBits = u32(rec + field + 12);
                // An absent bitmap (both sizes 0) may carry any offsets.
                if (cbBmi == 0 && cbBits == 0)
                    continue;
                QByteArray bmi = record.sliced(offBmi, cbBmi).toByteArray();
                QByteArray bits = record.sliced(offBits, cbBits).toByteArray();
                if (!converterReadsBitmap(bmi))
                    dropped = !rewriteBitmap(record.sliced(offBmi, cbBmi),
                                             record.sliced(offBits, cbBits), bmi, bits);
                putU32(rebuilt.data() + field, quint32(rebuilt.size()));
                putU32(rebuilt.data() + field + 4, quint32(bmi.size()));
                rebuilt.append(bmi);
                putU32(rebuilt.data() + field + 8, quint32(rebuilt.size()));
                putU32(rebuilt.data() + field + 12, quint32(bits.size()));
                rebuilt.append(bits);
                while (rebuilt.size() % 4)
                    rebuilt.append('\0');
            }
            if (dropped)
                continue;
            putU32(rebuilt.data() + 4, quint32(rebuilt.size()));
            out.append(rebuilt);
        }
        ++records;
        if (type == kEmrEof)
            break;
    }
    Q_ASSERT(u32(out.constData()) == kEmrHeader);
    putU32(out.data() + 48, quint32(out.size()));
    putU32(out.data() + 52, records);
    return out;
}

} // namespace

QSize EmfRenderer::boundedSize(QSize size) {
    if (size.isEmpty())
        return {};
    double scale = 1.0;
    const qint64 area = qint64(size.width()) * size.height();
    if (area > kMaxArea)
        scale = std::sqrt(double(kMaxArea) / double(area));
    scale = std::min({scale, double(kMaxSide) / size.width(), double(kMaxSide) / size.height()});
    if (scale >= 1.0)
        return size;
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

QByteArray EmfRenderer::toSvg(const QByteArray &emf, QSize size) {
    if (!EmfHeader::isWellFormed(emf) || size.isEmpty())
        return {};
    // Only the bytes up to the header's total size were checked. The
    // converter gets a private copy, as it takes a non-const pointer.
    QByteArray input = prepareForConverter(emf, EmfHeader(emf).totalBytes());

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    // EMF+ records ride in comments next to their plain EMF equivalents
    // (every producer we take metafiles from writes both); drawing the
    // plain records keeps the converter away from its EMF+ parser.
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();

    char *out = nullptr;
    size_t outLength = 0;
    int ok = 0;
    {
        QMutexLocker lock(&converterMutex());
        ok = emf2svg(input.data(), size_t(input.size()), &out, &outLength, &options);
    }
    const CBuffer owned(out);
    if (ok != 1 || !owned || outLength == 0)
        return {};
    return QByteArray(owned.get(), qsizetype(outLength));
}

QImage EmfRenderer::render(const QByteArray &emf, QSize size) {
    if (size.isEmpty())
        size = EmfHeader(emf).pixelSize();
    size = boundedSize(size);
    if (size.isEmpty())
        return {};
    const QByteArray svg = toSvg(emf, size);
    if (svg.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};

    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

} // namespace vb
