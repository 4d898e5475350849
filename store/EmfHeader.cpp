#include "store/EmfHeader.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace vb {
namespace {

// Record types whose contents are checked.
enum RecordType : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolyLineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrEof = 14,
    EmrCreatePalette = 49,
    EmrSetPaletteEntries = 50,
    EmrPolyDraw = 56,
    EmrComment = 70,
    EmrFillRgn = 71,
    EmrFrameRgn = 72,
    EmrInvertRgn = 73,
    EmrPaintRgn = 74,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrMaskBlt = 78,
    EmrPlgBlt = 79,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolyLineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrPolyDraw16 = 92,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrSmallTextOut = 108,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
    EmrGradientFill = 118,
};

constexpr quint32 kBaseHeaderSize = 88;
constexpr quint32 kHeaderWithPixelFormat = 100;
constexpr quint32 kHeaderWithMicrometers = 108;
constexpr quint32 kSignature = 0x464D4520; // " EMF"

constexpr quint32 kEtoNoRect = 0x100;
constexpr quint32 kEtoSmallChars = 0x200;
constexpr quint32 kEtoPdy = 0x2000;

// A picture larger than this many pixels in an embedded RLE bitmap is
// refused: its data does not bound its size.
constexpr qint64 kMaxRlePixels = qint64(1) << 26;

quint16 u16(const uchar *p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar *p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 i32(const uchar *p) {
    return qFromLittleEndian<qint32>(p);
}

QRect rectAt(const uchar *p) {
    return QRect(QPoint(i32(p), i32(p + 4)), QPoint(i32(p + 8), i32(p + 12)));
}

// Smallest size of each record type that has fixed fields, from the
// format's record layouts; a record shorter than this would make a reader
// take its fields from the next record. Types not listed need 8 bytes.
struct MinimumSize {
    quint32 type;
    quint32 size;
};
// clang-format off
constexpr MinimumSize kMinimumSizes[] = {
    {EmrHeader, kBaseHeaderSize},
    // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO; POLYPOLYLINE, POLYPOLYGON
    {2, 28}, {3, 28}, {4, 28}, {5, 28}, {6, 28}, {7, 32}, {8, 32},
    // window and viewport extents and origins, brush origin; EOF; SETPIXELV
    {9, 16}, {10, 16}, {11, 16}, {12, 16}, {13, 16}, {EmrEof, 20}, {15, 20},
    // SETMAPPERFLAGS, SETMAPMODE, SETBKMODE, SETPOLYFILLMODE, SETROP2, SETSTRETCHBLTMODE,
    // SETTEXTALIGN; SETCOLORADJUSTMENT; SETTEXTCOLOR, SETBKCOLOR; OFFSETCLIPRGN, MOVETOEX
    {16, 12}, {17, 12}, {18, 12}, {19, 12}, {20, 12}, {21, 12}, {22, 12},
    {23, 32}, {24, 12}, {25, 12}, {26, 16}, {27, 16},
    // EXCLUDECLIPRECT, INTERSECTCLIPRECT, SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX; RESTOREDC
    {29, 24}, {30, 24}, {31, 24}, {32, 24}, {34, 12},
    // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM, SELECTOBJECT, CREATEPEN, CREATEBRUSHINDIRECT,
    // DELETEOBJECT, ANGLEARC, ELLIPSE, RECTANGLE, ROUNDRECT, ARC, CHORD, PIE
    {35, 32}, {36, 36}, {37, 12}, {38, 28}, {39, 24}, {40, 12}, {41, 28},
    {42, 24}, {43, 24}, {44, 32}, {45, 40}, {46, 40}, {47, 40},
    // SELECTPALETTE, CREATEPALETTE, SETPALETTEENTRIES, RESIZEPALETTE, EXTFLOODFILL, LINETO,
    // ARCTO, POLYDRAW, SETARCDIRECTION, SETMITERLIMIT
    {48, 12}, {EmrCreatePalette, 16}, {EmrSetPaletteEntries, 20}, {51, 16}, {53, 24},
    {54, 16}, {55, 40}, {EmrPolyDraw, 28}, {57, 12}, {58, 12},
    // FILLPATH, STROKEANDFILLPATH, STROKEPATH, SELECTCLIPPATH, COMMENT
    {62, 24}, {63, 24}, {64, 24}, {67, 12}, {EmrComment, 12},
    // regions
    {EmrFillRgn, 32}, {EmrFrameRgn, 40}, {EmrInvertRgn, 28}, {EmrPaintRgn, 28},
    {EmrExtSelectClipRgn, 16},
    // bitmaps
    {EmrBitBlt, 100}, {EmrStretchBlt, 108}, {EmrMaskBlt, 128}, {EmrPlgBlt, 140},
    {EmrSetDiBitsToDevice, 76}, {EmrStretchDiBits, 80},
    // EXTCREATEFONTINDIRECTW (a handle and a LOGFONTW), EXTTEXTOUTA/W
    {82, 104}, {EmrExtTextOutA, 76}, {EmrExtTextOutW, 76},
    // the poly and polypoly records with 16-bit points
    {85, 28}, {86, 28}, {87, 28}, {88, 28}, {89, 28},
    {EmrPolyPolyline16, 32}, {EmrPolyPolygon16, 32}, {EmrPolyDraw16, 28},
    // brushes and pens with bitmaps
    {EmrCreateMonoBrush, 32}, {EmrCreateDibPatternBrushPt, 32}, {EmrExtCreatePen, 52},
    // SETICMMODE, SETCOLORSPACE, DELETECOLORSPACE, PIXELFORMAT; SETLAYOUT
    {98, 12}, {100, 12}, {101, 12}, {104, 48}, {115, 12},
    {EmrSmallTextOut, 36}, {EmrAlphaBlend, 108}, {EmrTransparentBlt, 108},
    {EmrGradientFill, 36},
};
// clang-format on

quint32 minimumRecordSize(quint32 type) {
    for (const MinimumSize &m : kMinimumSizes) {
        if (m.type == type)
            return m.size;
    }
    return 8;
}

// Reads one record's fields with every offset checked against its size.
class Record {
public:
    Record(const uchar *data, quint32 size)
        : m_data(data)
        , m_size(size) {}

    quint32 size() const { return m_size; }
    quint32 u32At(quint32 offset) const { return u32(m_data + offset); }
    const uchar *at(quint32 offset) const { return m_data + offset; }

    // True when `count` items of `itemSize` bytes starting at `offset` lie
    // inside the record.
    bool fits(quint64 offset, quint64 count, quint64 itemSize) const {
        return offset <= m_size && count <= (m_size - offset) / (itemSize ? itemSize : 1);
    }

private:
    const uchar *m_data;
    quint32 m_size;
};

// Points of a poly record: a count at 24, points of pointSize at 28
// (optionally followed by one type byte per point).
bool polyFits(const Record &r, quint64 pointSize, bool typeBytes) {
    return r.fits(28, r.u32At(24), pointSize + (typeBytes ? 1 : 0));
}

// Polygons of a polypoly record: counts at 24 (polygons) and 28 (points),
// one 32-bit count per polygon from 32, then the points. The polygon
// counts must add up to the point count, as drawing walks both together.
bool polyPolyFits(const Record &r, quint64 pointSize) {
    const quint64 polygons = r.u32At(24);
    const quint64 points = r.u32At(28);
    if (!r.fits(32, polygons, 4) || !r.fits(32 + polygons * 4, points, pointSize))
        return false;
    quint64 sum = 0;
    for (quint64 i = 0; i < polygons; ++i)
        sum += r.u32At(quint32(32 + i * 4));
    return sum == points;
}

// Region data (RGNDATA): a 32-byte header, then nCount rectangles.
bool regionFits(const Record &r, quint32 sizeField, quint32 dataOffset) {
    const quint64 bytes = r.u32At(sizeField);
    if (bytes == 0)
        return true;
    if (!r.fits(dataOffset, bytes, 1) || bytes < 32)
        return false;
    const quint64 rects = r.u32At(dataOffset + 8);
    return rects <= (bytes - 32) / 16;
}

// An embedded device-independent bitmap given as (offset, size) pairs of
// its header/colour table and of its bits. Absent when both sizes are 0.
bool bitmapFits(const Record &r, quint32 fieldsAt) {
    const quint32 offBmi = r.u32At(fieldsAt);
    const quint32 cbBmi = r.u32At(fieldsAt + 4);
    const quint32 offBits = r.u32At(fieldsAt + 8);
    const quint32 cbBits = r.u32At(fieldsAt + 12);
    if (cbBmi == 0 && cbBits == 0)
        return true;
    // Renderers read the 40-byte information header layout whatever the
    // stated size, so the older 12-byte core header is refused here.
    if (!r.fits(offBmi, cbBmi, 1) || !r.fits(offBits, cbBits, 1) || cbBmi < 40)
        return false;

    const uchar *bmi = r.at(offBmi);
    const quint32 headerSize = u32(bmi);
    if (headerSize < 40 || headerSize > cbBmi)
        return false;
    const qint64 width = i32(bmi + 4);
    qint64 height = i32(bmi + 8);
    const quint32 bitCount = u16(bmi + 14);
    const quint32 compression = u32(bmi + 16);
    const quint32 colorsUsed = u32(bmi + 32);
    const quint32 entrySize = 4;
    height = height < 0 ? -height : height;
    if (width < 0)
        return false;

    quint64 tableBytes = 0;
    if (compression == 3 || compression == 6) // bit-field masks after a 40-byte header
        tableBytes += headerSize == 40 ? (compression == 3 ? 12 : 16) : 0;
    // A colour table is required up to 8 bits and optional above, where a
    // non-zero count of used colours says it is there.
    if (bitCount <= 8 && bitCount > 0)
        tableBytes += (colorsUsed ? colorsUsed : (quint64(1) << bitCount)) * entrySize;
    else if (bitCount > 8)
        tableBytes += quint64(colorsUsed) * entrySize;
    if (tableBytes > cbBmi - headerSize)
        return false;

    switch (compression) {
    case 0: // BI_RGB
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
    {
        switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
        }
        const quint64 stride = ((quint64(width) * bitCount + 31) / 32) * 4;
        return stride == 0 || quint64(height) <= cbBits / stride;
    }
    case 1: // BI_RLE8
    case 2: // BI_RLE4
        return width * height <= kMaxRlePixels;
    default: // JPEG, PNG: passed through as they are
        return true;
    }
}

// EMRTEXT inside EXTTEXTOUTA/W at offset 36: the characters and the
// optional inter-character spacing must lie inside the record.
bool textFits(const Record &r, quint32 charSize) {
    const quint32 chars = r.u32At(44);
    const quint32 offString = r.u32At(48);
    const quint32 options = r.u32At(52);
    if (chars == 0)
        return true;
    if (!r.fits(offString, chars, charSize))
        return false;
    const quint32 dxField = (options & kEtoNoRect) ? 56 : 72;
    const quint32 offDx = r.u32At(dxField);
    return offDx == 0 || r.fits(offDx, chars, (options & kEtoPdy) ? 8 : 4);
}

bool gradientFits(const Record &r) {
    const quint64 vertices = r.u32At(24);
    const quint64 shapes = r.u32At(28);
    const quint32 mode = r.u32At(32);
    if (mode > 2)
        return false;
    const quint64 indicesPerShape = mode == 2 ? 3 : 2; // triangles or rectangles
    if (!r.fits(36, vertices, 16) || !r.fits(36 + vertices * 16, shapes, indicesPerShape * 4))
        return false;
    const quint64 indicesAt = 36 + vertices * 16;
    for (quint64 i = 0; i < shapes * indicesPerShape; ++i) {
        if (r.u32At(quint32(indicesAt + i * 4)) >= vertices)
            return false;
    }
    return true;
}

bool recordContentFits(quint32 type, const Record &r) {
    if (r.size() < minimumRecordSize(type))
        return false;
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return polyFits(r, 8, false);
    case EmrPolyPolyline:
    case EmrPolyPolygon:
        return polyPolyFits(r, 8);
    case EmrPolyDraw:
        return polyFits(r, 8, true);
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        return polyFits(r, 4, false);
    case EmrPolyPolyline16:
    case EmrPolyPolygon16:
        return polyPolyFits(r, 4);
    case EmrPolyDraw16:
        return polyFits(r, 4, true);
    case EmrEof: {
        const quint32 entries = r.u32At(8);
        return entries == 0 || r.fits(r.u32At(12), entries, 4);
    }
    case EmrCreatePalette:
        return r.fits(16, u16(r.at(14)), 4);
    case EmrSetPaletteEntries:
        return r.fits(20, r.u32At(16), 4);
    case EmrComment:
        return r.fits(12, r.u32At(8), 1);
    case EmrFillRgn:
        return regionFits(r, 24, 32);
    case EmrFrameRgn:
        return regionFits(r, 24, 40);
    case EmrInvertRgn:
    case EmrPaintRgn:
        return regionFits(r, 24, 28);
    case EmrExtSelectClipRgn:
        return regionFits(r, 8, 16);
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrAlphaBlend:
    case EmrTransparentBlt:
        return bitmapFits(r, 84);
    case EmrMaskBlt:
        return bitmapFits(r, 84) && bitmapFits(r, 112);
    case EmrPlgBlt:
        return bitmapFits(r, 96) && bitmapFits(r, 124);
    case EmrSetDiBitsToDevice:
    case EmrStretchDiBits:
        return bitmapFits(r, 48);
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt:
        return bitmapFits(r, 16);
    case EmrExtCreatePen:
        return bitmapFits(r, 12) && r.fits(52, r.u32At(48), 4);
    case EmrExtTextOutA:
        return textFits(r, 1);
    case EmrExtTextOutW:
        return textFits(r, 2);
    case EmrSmallTextOut: {
        const quint32 chars = r.u32At(16);
        const quint32 options = r.u32At(20);
        const quint32 textAt = (options & kEtoNoRect) ? 36 : 52;
        return r.fits(textAt, chars, (options & kEtoSmallChars) ? 1 : 2);
    }
    case EmrGradientFill:
        return gradientFits(r);
    default:
        return true;
    }
}

// Header fields that point inside the header record itself.
bool headerContentFits(const Record &r) {
    const quint32 descriptionChars = r.u32At(60);
    const quint32 descriptionAt = r.u32At(64);
    if (descriptionChars &&
        (descriptionAt < kBaseHeaderSize || !r.fits(descriptionAt, descriptionChars, 2)))
        return false;
    if (r.size() >= kHeaderWithPixelFormat) {
        const quint32 formatBytes = r.u32At(88);
        const quint32 formatAt = r.u32At(92);
        if (formatBytes && (formatAt < kBaseHeaderSize || !r.fits(formatAt, formatBytes, 1)))
            return false;
    }
    return true;
}

qint64 roundedRatio(qint64 value, qint64 numerator, qint64 denominator) {
    const double result = std::round(double(value) * double(numerator) / double(denominator));
    if (!(result <= double(std::numeric_limits<int>::max())))
        return -1;
    return qint64(result);
}

} // namespace

EmfHeader::EmfHeader(QByteArrayView emf) {
    if (emf.size() < qsizetype(kBaseHeaderSize))
        return;
    const auto *d = reinterpret_cast<const uchar *>(emf.data());
    const quint32 type = u32(d);
    const quint32 size = u32(d + 4);
    if (type != EmrHeader || size < kBaseHeaderSize || size % 4 != 0 ||
        size > quint64(emf.size()) || u32(d + 40) != kSignature)
        return;

    m_bounds = rectAt(d + 8);
    m_frame = rectAt(d + 24);
    m_totalBytes = u32(d + 48);
    m_recordCount = u32(d + 52);
    m_handleCount = u16(d + 56);
    m_devicePixels = QSize(i32(d + 72), i32(d + 76));
    m_deviceMillimeters = QSize(i32(d + 80), i32(d + 84));
    m_headerBytes = size;
    if (m_totalBytes < size)
        return;

    // The extensions are present when the fixed part reaches them; a
    // description or pixel format placed earlier marks where it ends.
    quint32 fixedPart = size;
    const quint32 descriptionChars = u32(d + 60);
    const quint32 descriptionAt = u32(d + 64);
    if (descriptionChars && descriptionAt >= kBaseHeaderSize && descriptionAt < fixedPart)
        fixedPart = descriptionAt;
    if (fixedPart >= kHeaderWithPixelFormat) {
        const quint32 formatBytes = u32(d + 88);
        const quint32 formatAt = u32(d + 92);
        if (formatBytes && formatAt >= kBaseHeaderSize && formatAt < fixedPart)
            fixedPart = formatAt;
    }
    if (fixedPart >= kHeaderWithMicrometers)
        m_deviceMicrometers = QSize(i32(d + 100), i32(d + 104));
    m_valid = true;
}

QSize EmfHeader::pixelSize() const {
    if (!m_valid)
        return {};
    const qint64 frameWidth = qint64(m_frame.right()) - m_frame.left();
    const qint64 frameHeight = qint64(m_frame.bottom()) - m_frame.top();
    const bool devicePixelsOk = m_devicePixels.width() > 0 && m_devicePixels.height() > 0;
    if (frameWidth > 0 && frameHeight > 0 && devicePixelsOk) {
        qint64 w = -1;
        qint64 h = -1;
        if (m_deviceMicrometers.width() > 0 && m_deviceMicrometers.height() > 0) {
            // 0.01 mm = 10 um
            w = roundedRatio(frameWidth * 10, m_devicePixels.width(), m_deviceMicrometers.width());
            h = roundedRatio(frameHeight * 10, m_devicePixels.height(),
                             m_deviceMicrometers.height());
        } else if (m_deviceMillimeters.width() > 0 && m_deviceMillimeters.height() > 0) {
            w = roundedRatio(frameWidth, m_devicePixels.width(),
                             qint64(m_deviceMillimeters.width()) * 100);
            h = roundedRatio(frameHeight, m_devicePixels.height(),
                             qint64(m_deviceMillimeters.height()) * 100);
        }
        if (w >= 0 && h >= 0)
            return QSize(int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)));
    }
    const qint64 boundsWidth = qint64(m_bounds.right()) - m_bounds.left() + 1;
    const qint64 boundsHeight = qint64(m_bounds.bottom()) - m_bounds.top() + 1;
    if (boundsWidth > 0 && boundsHeight > 0 && boundsWidth <= std::numeric_limits<int>::max() &&
        boundsHeight <= std::numeric_limits<int>::max())
        return QSize(int(boundsWidth), int(boundsHeight));
    return {};
}

EmfHeader::StreamError EmfHeader::checkStream(QByteArrayView emf) {
    const EmfHeader header(emf);
    if (!header.isValid())
        return StreamError::BadHeader;
    if (header.totalBytes() > quint64(emf.size()))
        return StreamError::Truncated;
    const auto *d = reinterpret_cast<const uchar *>(emf.data());
    if (!headerContentFits(Record(d, header.headerBytes())))
        return StreamError::BadRecord;

    const quint64 end = header.totalBytes();
    quint64 offset = header.headerBytes();
    while (true) {
        if (offset == end)
            return StreamError::MissingEof;
        if (end - offset < 8)
            return StreamError::RecordPastEnd;
        const quint32 type = u32(d + offset);
        const quint32 size = u32(d + offset + 4);
        if (size < 8 || size % 4 != 0)
            return StreamError::BadRecordSize;
        if (size > end - offset)
            return StreamError::RecordPastEnd;
        if (type == EmrHeader || !recordContentFits(type, Record(d + offset, size)))
            return StreamError::BadRecord;
        if (type == EmrEof)
            return StreamError::None;
        offset += size;
    }
}

} // namespace vb
