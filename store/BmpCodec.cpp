/*
 * Converts between QImage and the Windows bitmap format, both as a whole BMP file and as a bare
 * device-independent bitmap without the 14-byte file header. Decoding runs parseHeader, which
 * validates the information header into a DibHeader, then decodeDibAt, which reads any separate
 * bit masks and the colour table, finds the pixels and hands them to decodeRle or
 * decodeUncompressed. Channel scales masked colour fields to 8 bits, and coverIndices pads
 * palettes so every pixel index has a colour. Encoding picks one output layout from the image's
 * format, sizes the whole file up front and fills a zero-initialised buffer through Writer,
 * writing rows bottom-up.
 */
#include "store/BmpCodec.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace vb {
namespace {

constexpr qsizetype kFileHeaderSize = 14;
constexpr quint32 kCoreHeaderSize = 12;
constexpr quint32 kInfoHeaderSize = 40;
constexpr quint32 kV5HeaderSize = 124;

enum Compression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiAlphaBitfields = 6,
};

// Uncompressed pictures are bounded by their data; this cap only keeps a
// single picture from exceeding what a clipboard sensibly carries.
constexpr qint64 kMaxPixels = qint64(1) << 28;
// RLE data does not bound the picture (one escape code ends the bitmap and
// leaves the rest blank), so RLE pictures get a fixed, smaller cap.
constexpr qint64 kMaxRlePixels = qint64(1) << 26;

constexpr quint32 kLcsSrgb = 0x73524742; // 'sRGB'
constexpr quint32 kLcsGmImages = 4;

quint16 u16(const uchar *p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar *p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 i32(const uchar *p) {
    return qFromLittleEndian<qint32>(p);
}

// Bit masks of a 16- or 32-bit pixel. A zero mask means the channel is absent, and equality with
// the constants below selects the fast paths in decodeUncompressed.
struct Masks {
    quint32 red = 0;
    quint32 green = 0;
    quint32 blue = 0;
    quint32 alpha = 0;

    bool operator==(const Masks &) const = default;
};

// These are the layouts implied when no masks are stored: 16-bit BiRgb is 5-5-5, and 32-bit is
// 8-8-8 with the top byte unused. The 8888 set is what encode writes for pictures with alpha.
constexpr Masks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr Masks kMasks565{0xF800, 0x07E0, 0x001F, 0};
constexpr Masks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
constexpr Masks kMasks8888{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// What the information header says, checked for consistency.
struct DibHeader {
    quint32 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // always positive; see topDown
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = BiRgb;
    quint32 colorsUsed = 0;
    // 3 for the 12-byte core header and 4 otherwise; it is the step through the colour table.
    int paletteEntrySize = 4;
    qint32 xPelsPerMeter = 0;
    qint32 yPelsPerMeter = 0;
    Masks masks;
};

// Accepts the eight header lengths the parser knows how to lay out; any other size, including a
// longer header, is rejected.
bool isKnownHeaderSize(quint32 size) {
    switch (size) {
    case kCoreHeaderSize:
    case 16: // OS/2 2.x, shortened
    case kInfoHeaderSize:
    case 52:  // V2: RGB masks
    case 56:  // V3: RGBA masks
    case 64:  // OS/2 2.x, full
    case 108: // V4
    case kV5HeaderSize:
        return true;
    default:
        return false;
    }
}

std::optional<DibHeader> parseHeader(QByteArrayView dib) {
    if (dib.size() < 4)
        return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(dib.data());
    DibHeader h;
    h.headerSize = u32(d);
    // The header must fit inside the data, so the fixed-offset reads below stay within headerSize
    // bytes.
    if (!isKnownHeaderSize(h.headerSize) || dib.size() < qsizetype(h.headerSize))
        return std::nullopt;

    if (h.headerSize == kCoreHeaderSize) {
        // Unsigned 16-bit dimensions, always bottom-up, 3-byte palette entries.
        h.width = u16(d + 4);
        h.height = u16(d + 6);
        h.bitCount = u16(d + 10);
        h.paletteEntrySize = 3;
    } else {
        h.width = i32(d + 4);
        const qint32 height = i32(d + 8);
        if (height == std::numeric_limits<qint32>::min())
            return std::nullopt;
        // A negative height marks rows stored top-down, and the magnitude is kept in height.
        // Example: -20 gives height 20 with topDown true.
        h.topDown = height < 0;
        h.height = height < 0 ? -qint64(height) : qint64(height);
        h.bitCount = u16(d + 14);
        // Compression, resolution and colour count exist only from the 40-byte layout on; shorter
        // headers keep BiRgb and zeros.
        if (h.headerSize >= kInfoHeaderSize) {
            h.compression = u32(d + 16);
            h.xPelsPerMeter = i32(d + 24);
            h.yPelsPerMeter = i32(d + 28);
            h.colorsUsed = u32(d + 32);
        }
        const bool os2 = h.headerSize == 16 || h.headerSize == 64;
        // OS/2 reuses 3 and 4 for Huffman and RLE24, neither of which we read.
        if (os2 && h.compression > BiRle4)
            return std::nullopt;
        // Masks inside the header come from the 52-byte layout on. OS/2 headers are skipped here
        // because their bytes past 40 are not masks.
        if (h.headerSize >= 52 && !os2) {
            h.masks.red = u32(d + 40);
            h.masks.green = u32(d + 44);
            h.masks.blue = u32(d + 48);
            if (h.headerSize >= 56)
                h.masks.alpha = u32(d + 52);
        }
    }
    // This also rejects a negative width read from the signed field.
    if (h.width <= 0 || h.height <= 0)
        return std::nullopt;

    // Each compression allows only the depths it can describe. RLE needs its exact depth and
    // bottom-up rows. Bitfields need 16 or 32 bits and at least a 40-byte header. Plain RGB at 16
    // or 32 bits replaces any stored masks with the default layouts.
    switch (h.compression) {
    case BiRgb:
        switch (h.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 24:
            break;
        case 16:
            h.masks = kMasks555;
            break;
        case 32:
            h.masks = kMasks888;
            break;
        default:
            return std::nullopt;
        }
        break;
    case BiRle8:
        if (h.bitCount != 8 || h.topDown)
            return std::nullopt;
        break;
    case BiRle4:
        if (h.bitCount != 4 || h.topDown)
            return std::nullopt;
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        if (h.bitCount != 16 && h.bitCount != 32)
            return std::nullopt;
        if (h.headerSize < kInfoHeaderSize)
            return std::nullopt;
        break;
    default:
        return std::nullopt; // JPEG, PNG, CMYK variants
    }
    // A 16-bit pixel is read from two bytes, so mask bits above bit 15 could never match and are
    // cleared.
    if (h.bitCount == 16) {
        h.masks.red &= 0xFFFF;
        h.masks.green &= 0xFFFF;
        h.masks.blue &= 0xFFFF;
        h.masks.alpha &= 0xFFFF;
    }
    return h;
}

// One colour channel described by a bit mask, scaled to 8 bits.
class Channel {
public:
    // m_max is the channel's largest raw value after shifting. Example: mask 0x07E0 gives shift 5
    // and max 63.
    explicit Channel(quint32 mask)
        : m_mask(mask)
        , m_shift(mask ? std::countr_zero(mask) : 0)
        , m_max(mask >> m_shift) {}

    bool present() const { return m_mask != 0; }

    // Scales the raw value to 0..255 with rounding. With max 31, raw 16 gives (16*255+15)/31 =
    // 132. Channels that are already 8 bits wide skip the division.
    uint value(quint32 pixel) const {
        if (!m_mask)
            return 0;
        const quint64 v = (pixel & m_mask) >> m_shift;
        if (m_max == 255)
            return uint(v);
        return uint((v * 255 + m_max / 2) / m_max);
    }

private:
    quint32 m_mask;
    int m_shift;
    quint64 m_max;
};

// Rows are padded to 4 bytes. Example: width 5 at 24 bits is 120 bits, giving (120+31)/32*4 = 16
// bytes.
qint64 strideFor(qint64 width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// Pads the colour table so every index that occurs has a colour.
void coverIndices(QImage &image, QList<QRgb> table, int maxIndex) {
    // Missing entries are padded with black; the table is a by-value copy, so the caller's palette
    // is unchanged.
    while (table.size() <= maxIndex)
        table.append(qRgb(0, 0, 0));
    image.setColorTable(table);
}

QImage decodeUncompressed(const DibHeader &h, QByteArrayView pixels, const QList<QRgb> &palette) {
    const qint64 stride = strideFor(h.width, h.bitCount);
    // Checks that height rows of stride bytes fit in the data by dividing rather than multiplying,
    // so a huge height cannot overflow the product.
    if (stride > pixels.size() || h.height > pixels.size() / stride)
        return {};
    // The cap also keeps width and height within int range for the casts below.
    if (h.width * h.height > kMaxPixels)
        return {};

    const int width = int(h.width);
    const int height = int(h.height);
    const auto *base = reinterpret_cast<const uchar *>(pixels.data());
    // Maps an output row to its source row; bottom-up data stores the last picture row first.
    auto sourceRow = [&](int y) { return base + (h.topDown ? y : height - 1 - y) * stride; };

    if (h.bitCount == 1) {
        QImage image(width, height, QImage::Format_Mono);
        if (image.isNull())
            return {};
        // Format_Mono is most-significant-bit first like BMP, so each row is copied byte for byte.
        const qsizetype rowBytes = (width + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), sourceRow(y), size_t(rowBytes));
        // Only two entries apply to a 1-bit picture; a shorter palette is padded with black.
        QList<QRgb> table = palette.mid(0, 2);
        coverIndices(image, table, 1);
        return image;
    }

    if (h.bitCount <= 8) {
        QImage image(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            return {};
        // maxIndex tracks the largest index used, so coverIndices can give indices beyond a short
        // palette a colour.
        int maxIndex = 0;
        const int bits = h.bitCount;
        const int perByte = 8 / bits;
        // Example at 4 bits: perByte is 2, and pixel x=3 takes shift 8-4*2 = 0, the low nibble of
        // byte 1.
        const uint valueMask = (1u << bits) - 1;
        for (int y = 0; y < height; ++y) {
            const uchar *src = sourceRow(y);
            uchar *dst = image.scanLine(y);
            if (bits == 8) {
                std::memcpy(dst, src, size_t(width));
                maxIndex = std::max(maxIndex, int(*std::max_element(dst, dst + width)));
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                const uchar index = uchar((src[x / perByte] >> shift) & valueMask);
                dst[x] = index;
                maxIndex = std::max(maxIndex, int(index));
            }
        }
        coverIndices(image, palette, maxIndex);
        return image;
    }

    if (h.bitCount == 24) {
        QImage image(width, height, QImage::Format_RGB888);
        if (image.isNull())
            return {};
        for (int y = 0; y < height; ++y) {
            const uchar *src = sourceRow(y);
            uchar *dst = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                // BMP stores blue, green, red, while Format_RGB888 wants red first, so the outer
                // bytes swap.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        return image;
    }

    // 16 and 32 bits, described by masks.
    const bool maskedAlpha =
        h.masks.alpha != 0 && (h.compression == BiBitfields || h.compression == BiAlphaBitfields);
    // Alpha counts only when bitfield compression supplied its mask. Exact 555 or 565 layouts
    // without alpha keep their pixels unchanged in Qt's matching 16-bit formats.
    if (h.bitCount == 16 && !maskedAlpha && (h.masks == kMasks565 || h.masks == kMasks555)) {
        QImage image(width, height,
                     h.masks == kMasks565 ? QImage::Format_RGB16 : QImage::Format_RGB555);
        if (image.isNull())
            return {};
        for (int y = 0; y < height; ++y) {
            const uchar *src = sourceRow(y);
            auto *dst = reinterpret_cast<quint16 *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                dst[x] = u16(src + 2 * x);
        }
        return image;
    }

    // Every other mask layout goes through per-channel scaling into 32-bit pixels.
    QImage image(width, height, maskedAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const Channel red(h.masks.red), green(h.masks.green), blue(h.masks.blue);
    const Channel alpha(maskedAlpha ? h.masks.alpha : 0);
    // The fast path covers masks that already match QRgb's byte order; it copies pixels as they
    // are and only forces opaque alpha when alpha is not in use.
    const bool fastPath = h.bitCount == 32 && (h.masks == kMasks888 || h.masks == kMasks8888);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uchar *src = sourceRow(y);
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 pixel = h.bitCount == 32 ? u32(src + 4 * x) : u16(src + 2 * x);
            if (fastPath) {
                dst[x] = maskedAlpha ? pixel : (pixel | 0xFF000000u);
            } else {
                const uint a = maskedAlpha ? alpha.value(pixel) : 255;
                dst[x] = qRgba(int(red.value(pixel)), int(green.value(pixel)),
                               int(blue.value(pixel)), int(a));
            }
            anyAlpha = anyAlpha || qAlpha(dst[x]) != 0;
        }
    }
    if (maskedAlpha && !anyAlpha) {
        // An alpha mask over all-zero alpha: the writer never filled the
        // alpha bytes. Showing the picture fully transparent would lose it.
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= 0xFF000000u;
        }
        // All pixels are now opaque, so the format changes in place to RGB32 without conversion.
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

QImage decodeRle(const DibHeader &h, QByteArrayView data, const QList<QRgb> &palette) {
    // The cap also keeps width and height within int range for the casts below.
    if (h.width * h.height > kMaxRlePixels)
        return {};
    const int width = int(h.width);
    const int height = int(h.height);
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    // Pixels the stream skips (delta, end of line, end of bitmap) keep
    // index 0, the background.
    image.fill(0);

    const bool rle8 = h.compression == BiRle8;
    const auto *d = reinterpret_cast<const uchar *>(data.data());
    const qsizetype n = data.size();
    qsizetype pos = 0;
    qint64 x = 0;
    qint64 y = 0; // counted from the bottom row
    int maxIndex = 0;
    // Writes one pixel at the current position and advances x. Positions outside the picture,
    // which a delta or a long run can reach, are not written but still advance x.
    auto put = [&](uchar index) {
        if (x < width && y < height) {
            image.scanLine(height - 1 - int(y))[x] = index;
            maxIndex = std::max(maxIndex, int(index));
        }
        ++x;
    };

    // Each step reads a count byte and a code byte. Decoding stops past the top row or when fewer
    // than two bytes remain, and every pixel not reached keeps index 0.
    while (y < height && pos + 1 < n) {
        const uchar count = d[pos];
        const uchar code = d[pos + 1];
        pos += 2;
        // Example at RLE4: count 5 with code 0x1A gives indices 1, 10, 1, 10, 1.
        if (count > 0) {
            // Encoded run: one index (RLE8) or two alternating ones (RLE4).
            for (int i = 0; i < count && x < width; ++i)
                put(rle8 ? code : uchar(i % 2 == 0 ? code >> 4 : code & 0x0F));
            continue;
        }
        if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            break;
        } else if (code == 2) { // delta
            // A delta whose two offset bytes are cut off ends decoding.
            if (pos + 1 >= n)
                break;
            x += d[pos];
            y += d[pos + 1];
            pos += 2;
        } else { // absolute run of `code` pixels, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte, so 5 pixels use 3 bytes. An odd byte count is
            // followed by one padding byte, which keeps runs on 16-bit boundaries.
            const qsizetype bytes = rle8 ? code : (code + 1) / 2;
            if (pos + bytes > n)
                break;
            for (int i = 0; i < code; ++i) {
                const uchar b = d[pos + (rle8 ? i : i / 2)];
                put(rle8 ? b : uchar(i % 2 == 0 ? b >> 4 : b & 0x0F));
            }
            pos += bytes + (bytes & 1);
        }
    }
    coverIndices(image, palette, maxIndex);
    return image;
}

// pixelOffset: where the pixels start within `dib`, or -1 for right after
// the colour table.
QImage decodeDibAt(QByteArrayView dib, qint64 pixelOffset) {
    const std::optional<DibHeader> parsed = parseHeader(dib);
    if (!parsed)
        return {};
    DibHeader h = *parsed;
    const auto *d = reinterpret_cast<const uchar *>(dib.data());

    // Tables follow the information header. With a 40-byte header, bitfield masks come after it as
    // 3 or 4 separate words and fill the masks that parseHeader left empty.
    qint64 pos = h.headerSize;
    if (h.headerSize == kInfoHeaderSize &&
        (h.compression == BiBitfields || h.compression == BiAlphaBitfields)) {
        const int count = h.compression == BiBitfields ? 3 : 4;
        if (pos + 4 * count > dib.size())
            return {};
        h.masks.red = u32(d + pos);
        h.masks.green = u32(d + pos + 4);
        h.masks.blue = u32(d + pos + 8);
        h.masks.alpha = count == 4 ? u32(d + pos + 12) : 0;
        if (h.bitCount == 16) {
            h.masks.red &= 0xFFFF;
            h.masks.green &= 0xFFFF;
            h.masks.blue &= 0xFFFF;
            h.masks.alpha &= 0xFFFF;
        }
        pos += 4 * count;
    }
    const qint64 headerEnd = pos;

    // The colour table: required below 16 bits, optional (and unused) above.
    const qint64 tableEntries =
        h.colorsUsed ? qint64(h.colorsUsed) : (h.bitCount <= 8 ? (qint64(1) << h.bitCount) : 0);
    // tableEntries is the table size the file reserves: colorsUsed, or else 2^bitCount below 16
    // bits. At most 2^bitCount entries are read, but the whole reserved size is skipped to find
    // the pixels. Example: 8 bits with colorsUsed 0 gives 256 entries of 4 bytes, 1024 bytes.
    QList<QRgb> palette;
    if (h.bitCount <= 8) {
        const qint64 used = std::min(tableEntries, qint64(1) << h.bitCount);
        if (pos + used * h.paletteEntrySize > dib.size())
            return {};
        palette.reserve(used);
        for (qint64 i = 0; i < used; ++i) {
            const uchar *e = d + pos + i * h.paletteEntrySize;
            // Entries are stored blue, green, red, followed by a reserved byte in 4-byte entries.
            palette.append(qRgb(e[2], e[1], e[0]));
        }
    }
    const qint64 tableEnd = pos + tableEntries * h.paletteEntrySize;
    if (pixelOffset < 0)
        pixelOffset = tableEnd;
    // An explicit offset may neither point into the header or masks nor lie past the end of the
    // data.
    if (pixelOffset < headerEnd || pixelOffset > dib.size())
        return {};
    const QByteArrayView pixels = dib.sliced(pixelOffset);

    QImage image = (h.compression == BiRle8 || h.compression == BiRle4)
                       ? decodeRle(h, pixels, palette)
                       : decodeUncompressed(h, pixels, palette);
    if (image.isNull())
        return {};
    // Non-positive resolutions leave QImage's default in place.
    if (h.xPelsPerMeter > 0)
        image.setDotsPerMeterX(h.xPelsPerMeter);
    if (h.yPelsPerMeter > 0)
        image.setDotsPerMeterY(h.yPelsPerMeter);
    return image;
}

// ---- encoding ----

enum class Layout { Mono, Indexed8, Rgb555, Rgb565, Rgb24, Argb32 };

// 256 grey levels, so Grayscale8 pixels can be written unchanged as 8-bit palette indices.
QList<QRgb> greyTable() {
    QList<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    return table;
}

// Writes little-endian fields in sequence into a buffer already sized for the whole file.
// Positions are not checked against the buffer: encode computes the total from the same layout and
// asserts that the header ends exactly at the pixel offset.
class Writer {
public:
    explicit Writer(QByteArray &out)
        : m_out(reinterpret_cast<uchar *>(out.data())) {}
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void i32(qint32 v) { put(v); }
    void bytes(const void *src, qsizetype n) {
        std::memcpy(m_out + m_pos, src, size_t(n));
        m_pos += n;
    }
    void skip(qsizetype n) { m_pos += n; } // the buffer starts zero-filled
    qsizetype pos() const { return m_pos; }
    uchar *here() { return m_out + m_pos; }

private:
    template <typename T> void put(T v) {
        qToLittleEndian(v, m_out + m_pos);
        m_pos += qsizetype(sizeof(T));
    }

    uchar *m_out;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray BmpCodec::encode(const QImage &image) {
    if (image.isNull())
        return {};

    QImage src = image;
    QList<QRgb> table;
    Layout layout = Layout::Rgb24;
    // Any alpha channel forces 32-bit ARGB with a V5 header. Otherwise a format with a matching
    // BMP layout keeps it, and everything else becomes 24-bit RGB.
    if (src.hasAlphaChannel()) {
        layout = Layout::Argb32;
        src = src.convertToFormat(QImage::Format_ARGB32);
    } else {
        switch (src.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            layout = Layout::Mono;
            src = src.convertToFormat(QImage::Format_Mono);
            table = src.colorTable().mid(0, 2);
            // A short mono colour table is completed with black for index 0 and white for index 1.
            while (table.size() < 2)
                table.append(table.isEmpty() ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            break;
        case QImage::Format_Indexed8:
            // An indexed image with no colours, or more than 256, falls back to 24-bit RGB.
            if (src.colorCount() > 0 && src.colorCount() <= 256) {
                layout = Layout::Indexed8;
                table = src.colorTable();
            }
            break;
        case QImage::Format_Grayscale8:
            layout = Layout::Indexed8;
            table = greyTable();
            break;
        case QImage::Format_RGB16:
            layout = Layout::Rgb565;
            break;
        case QImage::Format_RGB555:
            layout = Layout::Rgb555;
            break;
        default:
            break;
        }
        if (layout == Layout::Rgb24)
            src = src.convertToFormat(QImage::Format_RGB888);
    }
    if (src.isNull())
        return {};

    int bitCount = 24;
    quint32 compression = BiRgb;
    quint32 headerSize = kInfoHeaderSize;
    qsizetype maskBytes = 0;
    switch (layout) {
    case Layout::Mono:
        bitCount = 1;
        break;
    case Layout::Indexed8:
        bitCount = 8;
        break;
    case Layout::Rgb555:
        bitCount = 16; // the default 16-bit layout needs no masks
        break;
    case Layout::Rgb565:
        bitCount = 16;
        // 565 is not the default 16-bit layout, so it is stated by three mask words after the
        // 40-byte header.
        compression = BiBitfields;
        maskBytes = 12;
        break;
    case Layout::Rgb24:
        break;
    case Layout::Argb32:
        bitCount = 32;
        compression = BiBitfields;
        // The V5 header carries the four masks itself, so no separate mask words follow it.
        headerSize = kV5HeaderSize;
        break;
    }

    const int width = src.width();
    const int height = src.height();
    const qint64 stride = strideFor(width, bitCount);
    // Example: a 10x10 Indexed8 picture with 256 colours has stride 12, and its pixels start at 14
    // + 40 + 1024 = 1078, for a total of 1078 + 120 = 1198 bytes.
    const qint64 pixelOffset = kFileHeaderSize + headerSize + maskBytes + 4 * table.size();
    const qint64 imageBytes = stride * height;
    const qint64 total = pixelOffset + imageBytes;
    if (total > std::numeric_limits<quint32>::max())
        return {}; // the file header cannot state the size

    QByteArray out(total, '\0');
    Writer w(out);
    w.bytes("BM", 2);
    w.u32(quint32(total));
    w.u32(0); // two reserved words
    w.u32(quint32(pixelOffset));

    w.u32(headerSize);
    w.i32(width);
    w.i32(height); // positive: rows bottom-up
    w.u16(1);
    w.u16(quint16(bitCount));
    w.u32(compression);
    w.u32(quint32(imageBytes));
    w.i32(src.dotsPerMeterX());
    w.i32(src.dotsPerMeterY());
    w.u32(quint32(table.size()));
    w.u32(0); // all colours important
    // The V5 tail holds the masks and the sRGB colour-space tag, then end points and gamma left
    // zero, kLcsGmImages in the intent field, and an empty profile reference.
    if (layout == Layout::Argb32) {
        w.u32(kMasks8888.red);
        w.u32(kMasks8888.green);
        w.u32(kMasks8888.blue);
        w.u32(kMasks8888.alpha);
        w.u32(kLcsSrgb);
        w.skip(36 + 12); // colour-space end points and gamma, unused for sRGB
        w.u32(kLcsGmImages);
        w.skip(12); // no profile, reserved
    } else if (layout == Layout::Rgb565) {
        w.u32(kMasks565.red);
        w.u32(kMasks565.green);
        w.u32(kMasks565.blue);
    }
    for (QRgb c : std::as_const(table)) {
        // Palette entries are written as blue, green, red and a zero byte, the same order
        // decodeDibAt reads.
        const uchar entry[4] = {uchar(qBlue(c)), uchar(qGreen(c)), uchar(qRed(c)), 0};
        w.bytes(entry, 4);
    }
    Q_ASSERT(w.pos() == pixelOffset);

    // Rows are written last picture row first to match the positive height. Padding bytes past
    // each row stay zero from the buffer.
    for (int y = height - 1; y >= 0; --y) {
        const uchar *row = src.constScanLine(y);
        uchar *dst = w.here();
        switch (layout) {
        case Layout::Mono:
            std::memcpy(dst, row, size_t((width + 7) / 8));
            break;
        case Layout::Indexed8:
            std::memcpy(dst, row, size_t(width));
            break;
        case Layout::Rgb555:
        case Layout::Rgb565: {
            const auto *px = reinterpret_cast<const quint16 *>(row);
            for (int x = 0; x < width; ++x)
                qToLittleEndian(px[x], dst + 2 * x);
            break;
        }
        case Layout::Rgb24:
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = row[3 * x + 2];
                dst[3 * x + 1] = row[3 * x + 1];
                dst[3 * x + 2] = row[3 * x];
            }
            break;
        case Layout::Argb32: {
            const auto *px = reinterpret_cast<const QRgb *>(row);
            for (int x = 0; x < width; ++x)
                qToLittleEndian(quint32(px[x]), dst + 4 * x);
            break;
        }
        }
        w.skip(stride);
    }
    return out;
}

QImage BmpCodec::decode(QByteArrayView file) {
    // The file header and the information header's size field must both be present, and the file
    // must start with BM.
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return {};
    const quint32 offBits = u32(reinterpret_cast<const uchar *>(file.data()) + 10);
    // An offset that points inside the file header is refused. Other offsets are rebased to count
    // from the information header.
    if (offBits != 0 && offBits < kFileHeaderSize)
        return {};
    // bfSize is not checked: some writers fill in the size of another
    // depth. A zero pixel offset means "right after the colour table".
    return decodeDibAt(file.sliced(kFileHeaderSize),
                       offBits ? qint64(offBits) - kFileHeaderSize : -1);
}

// For a bitmap without a file header, the pixels are taken to follow the colour table directly.
QImage BmpCodec::decodeDib(QByteArrayView dib) {
    return decodeDibAt(dib, -1);
}

} // namespace vb
