/*
 * Round-trip and decoding tests for BmpCodec. Each depth is checked from a QImage through encode()
 * to a complete BMP file: header fields are read back at their standard offsets, then the file is
 * decoded to the same pixels. Other files come from fixtures or from the bmpFile and infoHeader
 * helpers to cover layouts encode() never writes: top-down rows, RLE, bit fields and the 12-byte
 * core header. The final test patches one field of a known-good file at a time and expects
 * decode() to return a null image.
 */
#include "store/BmpCodec.h"

#include "store/ImageTestData.h"
#include "support/TestPaths.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>

using vb::BmpCodec;
using vb::test::bmpFile;
using vb::test::Bytes;
using vb::test::infoHeader;
using vb::test::patchU32;
using vb::test::readU32;

namespace {

// A 10 x 20 picture whose every pixel differs from its neighbours, so a
// flipped, shifted or mis-padded row shows.
QImage patterned(QImage::Format format) {
    // Every branch below fills all 200 pixels. For Format_RGB16 and Format_RGB555, setPixelColor
    // stores the colour already reduced to the format's bits, so later pixel() comparisons hold
    // even though those formats cannot keep full 8-bit channels.
    QImage image(10, 20, format);
    if (format == QImage::Format_Mono) {
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    } else if (format == QImage::Format_Indexed8) {
        // A 37-entry table is not a power of two, so indices 0 to 36 from (x + 3 * y) % 37 only
        // line up if the codec writes exactly the table's entries.
        QList<QRgb> table;
        for (int i = 0; i < 37; ++i)
            table.append(qRgb(i * 7, 255 - i * 5, (i * 41) % 256));
        image.setColorTable(table);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            switch (format) {
            case QImage::Format_Mono:
                image.setPixel(x, y, uint((x * 3 + y) % 5 == 0));
                break;
            case QImage::Format_Indexed8:
                image.setPixel(x, y, uint((x + 3 * y) % 37));
                break;
            case QImage::Format_ARGB32:
                // Alpha varies across the picture, so a codec that drops or premultiplies it
                // wrongly fails. The blue channel stays in range: 200 - 9 * 19 = 29 at the far
                // corner.
                image.setPixel(x, y, qRgba(x * 25, y * 12, 200 - x * y, (x * 20 + y * 3) % 256));
                break;
            default:
                image.setPixelColor(x, y, QColor(x * 25, y * 12, (x * y * 7) % 256));
                break;
            }
        }
    }
    return image;
}

// ASSERT_ inside a void helper returns from the helper only, so a mismatch stops the comparison at
// the first bad pixel and still fails the calling test.
void expectSamePixels(const QImage &actual, const QImage &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// One depth to round-trip; name becomes the test's suffix through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P.
struct DepthCase {
    const char *name;
    QImage::Format format;
    quint16 bitCount;   // as written in the file
    quint32 headerSize; // information header written
};

class BmpRoundTrip : public testing::TestWithParam<DepthCase> {};

TEST_P(BmpRoundTrip, EncodesACompleteFileAndDecodesTheSamePixels) {
    const DepthCase c = GetParam();
    const QImage image = patterned(c.format);
    const QByteArray file = BmpCodec::encode(image);

    ASSERT_TRUE(file.startsWith("BM"));
    // Offset 2 holds the file size, offset 14 the information header's size and offset 28 the bit
    // count, as the standard BMP layout places them.
    EXPECT_EQ(readU32(file, 2), quint32(file.size())) << "file size";
    EXPECT_EQ(readU32(file, 14), c.headerSize);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), c.bitCount);
    // Rows are padded to whole 32-bit words. For 24 bits: (240 + 31) / 32 = 8 words, so 32 bytes.
    // For 1 bit: 41 / 32 = 1 word, so 4 bytes.
    const quint32 stride = ((10 * c.bitCount + 31) / 32) * 4;
    // The pixel offset must equal the file size minus 20 padded rows, so the pixel array sits last
    // and nothing trails it.
    EXPECT_EQ(readU32(file, 10), quint32(file.size()) - stride * 20) << "pixel offset";

    const QImage decoded = BmpCodec::decode(file);
    expectSamePixels(decoded, image);
    EXPECT_EQ(decoded.hasAlphaChannel(), image.hasAlphaChannel());
}

// RGB32 has no alpha and is written at 24 bits. Only ARGB32 gets 32 bits and the 124-byte header,
// which is the header with room for an alpha mask.
INSTANTIATE_TEST_SUITE_P(Depths, BmpRoundTrip,
                         testing::Values(DepthCase{"Mono", QImage::Format_Mono, 1, 40},
                                         DepthCase{"Indexed8", QImage::Format_Indexed8, 8, 40},
                                         DepthCase{"Grayscale8", QImage::Format_Grayscale8, 8, 40},
                                         DepthCase{"Rgb16", QImage::Format_RGB16, 16, 40},
                                         DepthCase{"Rgb555", QImage::Format_RGB555, 16, 40},
                                         DepthCase{"Rgb888", QImage::Format_RGB888, 24, 40},
                                         DepthCase{"Rgb32", QImage::Format_RGB32, 24, 40},
                                         DepthCase{"Argb32", QImage::Format_ARGB32, 32, 124}),
                         [](const testing::TestParamInfo<DepthCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(BmpCodec, KeepsTheColourTableAndResolution) {
    QImage image = patterned(QImage::Format_Indexed8);
    // Unequal X and Y values make a swap of the two resolution fields show.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(1890);
    const QImage decoded = BmpCodec::decode(BmpCodec::encode(image));
    EXPECT_EQ(decoded.format(), QImage::Format_Indexed8);
    EXPECT_EQ(decoded.colorTable(), image.colorTable());
    EXPECT_EQ(decoded.dotsPerMeterX(), 3780);
    EXPECT_EQ(decoded.dotsPerMeterY(), 1890);
}

TEST(BmpCodec, NullImageEncodesToNothing) {
    EXPECT_TRUE(BmpCodec::encode(QImage()).isEmpty());
}

// The first 14 bytes of an encoded file are the file header, so the rest is the packed DIB that
// decodeDib reads.
TEST(BmpCodec, PackedDibIsTheFileWithoutItsFileHeader) {
    const QImage image = patterned(QImage::Format_Indexed8);
    expectSamePixels(BmpCodec::decodeDib(BmpCodec::encode(image).sliced(14)), image);
}

// LibreOffice sends 24-bit bitmaps whose file header states the size of a
// 32-bit one; the PNG it offers for the same copy holds the same pixels.
TEST(BmpCodec, ReadsLibreOfficeBitmapsDespiteTheirWrongFileSize) {
    for (const char *name : {"lo-draw-shape", "lo-calc-cells"}) {
        SCOPED_TRACE(name);
        const QByteArray bmp =
            vb::test::readFixture(QStringLiteral("images/%1.bmp").arg(QLatin1String(name)));
        // This assertion proves the fixture really carries the wrong size field, so the decode
        // below shows that the field is tolerated rather than merely matched.
        ASSERT_NE(readU32(bmp, 2), quint32(bmp.size()));
        const QImage decoded = BmpCodec::decode(bmp);
        ASSERT_FALSE(decoded.isNull());
        const QImage png = QImage::fromData(
            vb::test::readFixture(QStringLiteral("images/%1.png").arg(QLatin1String(name))));
        // The PNG is converted to RGB32 so both sides compare as opaque QRgb values.
        expectSamePixels(decoded, png.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(BmpCodec, BrowserPngSurvivesTheRoundTrip) {
    const QImage png =
        QImage::fromData(vb::test::readFixture(QStringLiteral("images/chromium-red-box.png")));
    // Checks that the expected fixture was loaded before comparing pixels.
    ASSERT_EQ(png.size(), QSize(40, 30));
    expectSamePixels(BmpCodec::decode(BmpCodec::encode(png)), png);
}

// ---- other writers' layouts ----

TEST(BmpCodec, ReadsTopDownRows) {
    // Blue, green, red bytes; rows padded to 8 bytes.
    const QByteArray pixels =
        Bytes()
            .raw(QByteArrayView("\x00\x00\xff\x00\xff\x00\x00\x00", 8)) // red, green
            .raw(QByteArrayView("\xff\x00\x00\xff\xff\xff\x00\x00", 8)) // blue, white
            .data;
    // A negative height (-2) marks top-down rows, so the first row in the data lands at y 0. Each
    // 2-pixel, 24-bit row is 6 bytes padded to 8.
    const QImage image = BmpCodec::decode(bmpFile(infoHeader(2, -2, 24, 0), pixels));
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(BmpCodec, ReadsRunLengthEncodedRows) {
    const QByteArray table = Bytes().u32(0x000000).u32(0xFF0000).u32(0x00FF00).u32(0x0000FF).data;
    // 6 x 3, bottom row first: a run, then an absolute run, a delta and end of bitmap.
    const QByteArray rle8 =
        Bytes()
            .raw(QByteArrayView("\x06\x01", 2))                 // row 0: six of index 1
            .raw(QByteArrayView("\x00\x00", 2))                 // end of line
            .raw(QByteArrayView("\x00\x03\x02\x03\x01\x00", 6)) // row 1: 2 3 1 (padded)
            .raw(QByteArrayView("\x00\x02\x01\x01", 4))         // delta: right 1, up 1
            .raw(QByteArrayView("\x02\x02", 2))                 // row 2 from x 4: two of 2
            .raw(QByteArrayView("\x00\x01", 2))                 // end of bitmap
            .data;
    // RLE8 rows run bottom-up, so the first coded row fills y 2 and the delta's "up" moves towards
    // y 0. Table indices 1, 2 and 3 give red, green and blue. Pixels the stream skips come out
    // black.
    const QImage image = BmpCodec::decode(bmpFile(infoHeader(6, 3, 8, 1, 4) + table, rle8));
    ASSERT_EQ(image.size(), QSize(6, 3));
    const QRgb k = qRgb(0, 0, 0), r = qRgb(255, 0, 0), g = qRgb(0, 255, 0), b = qRgb(0, 0, 255);
    // Listed top row first. Row y 1 is the absolute run g b r, and the delta from x 3 to x 4
    // places the two greens at the end of y 0.
    const QList<QList<QRgb>> expected = {
        {k, k, k, k, g, g}, {g, b, r, k, k, k}, {r, r, r, r, r, r}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << "," << y;

    // RLE4: runs alternate the two nibbles.
    const QByteArray rle4 = Bytes().raw(QByteArrayView("\x05\x12\x00\x01", 4)).data;
    // Five pixels alternate index 1 and 2, so the odd fifth pixel, x 4, takes index 1 again and is
    // red.
    const QImage four = BmpCodec::decode(bmpFile(infoHeader(5, 1, 4, 2, 4) + table, rle4));
    ASSERT_EQ(four.size(), QSize(5, 1));
    EXPECT_EQ(four.pixel(0, 0), r);
    EXPECT_EQ(four.pixel(1, 0), g);
    EXPECT_EQ(four.pixel(4, 0), r);
}

TEST(BmpCodec, ReadsBitFieldsAndTreatsUnfilledAlphaAsOpaque) {
    // 16-bit 5-6-5: pure red, pure green.
    const QByteArray masks565 = Bytes().u32(0xF800).u32(0x07E0).u32(0x001F).data;
    // Each 5- or 6-bit field at its maximum must scale to 255, not 248 or 252.
    const QImage rgb16 = BmpCodec::decode(
        bmpFile(infoHeader(2, 1, 16, 3) + masks565, Bytes().u16(0xF800).u16(0x07E0).data));
    ASSERT_EQ(rgb16.format(), QImage::Format_RGB16);
    EXPECT_EQ(rgb16.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(rgb16.pixel(1, 0), qRgb(0, 255, 0));

    // 32-bit with an alpha mask: real alpha is kept; all-zero alpha means
    // the writer never filled it in.
    const QByteArray masks = Bytes().u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000).data;
    // With mask 0xFF000000 the first pixel's alpha is 0x80. Because one pixel has non-zero alpha,
    // the second pixel's zero alpha is kept as fully transparent.
    const QImage alpha = BmpCodec::decode(
        bmpFile(infoHeader(2, 1, 32, 6) + masks, Bytes().u32(0x80FF0000).u32(0x0000FF00).data));
    EXPECT_TRUE(alpha.hasAlphaChannel());
    EXPECT_EQ(alpha.pixel(0, 0), qRgba(255, 0, 0, 0x80));
    EXPECT_EQ(alpha.pixel(1, 0), qRgba(0, 255, 0, 0));
    // Here every pixel's alpha is zero, so the image is read as opaque instead.
    const QImage unfilled = BmpCodec::decode(
        bmpFile(infoHeader(2, 1, 32, 6) + masks, Bytes().u32(0x00FF0000).u32(0x0000FF00).data));
    EXPECT_FALSE(unfilled.hasAlphaChannel());
    EXPECT_EQ(unfilled.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(BmpCodec, ReadsCoreHeaderWithFourBitPixels) {
    // The 12-byte core header stores size, then 16-bit width 3, height 1, planes 1 and 4 bits.
    const QByteArray core = Bytes().u32(12).u16(3).u16(1).u16(1).u16(4).data;
    // Core-header tables use 3-byte blue, green, red entries. 3 + 13 entries give the 16 a 4-bit
    // image needs.
    const QByteArray table = Bytes()
                                 .raw(QByteArrayView("\x00\x00\x00", 3))
                                 .raw(QByteArrayView("\x00\x00\xff", 3))
                                 .raw(QByteArrayView("\xff\x00\x00", 3))
                                 .zeros(13 * 3)
                                 .data;
    // Pixel byte 0x12: the high nibble gives pixel 0 entry 1 (red), the low nibble gives pixel 1
    // entry 2 (blue), and pixel 2's nibble 0 gives entry 0 (black). The row is padded to 4 bytes.
    const QImage image = BmpCodec::decode(bmpFile(core + table, QByteArray("\x12\x00\x00\x00", 4)));
    ASSERT_EQ(image.size(), QSize(3, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));
}

// ---- hostile and broken files ----

struct HostileCase {
    const char *name;
    QByteArray bytes;
};

// A 10 x 20 RGB888 file written with the 40-byte header, so offsets 18, 22, 28 and 30 are width,
// height, bit count and compression.
QByteArray validFile() {
    return BmpCodec::encode(patterned(QImage::Format_RGB888));
}

// Takes the bytes by value, so each case patches its own copy and good stays intact.
QByteArray withU32(QByteArray bytes, qsizetype offset, quint32 value) {
    patchU32(bytes, offset, value);
    return bytes;
}

TEST(BmpCodec, RefusesHostileAndBrokenFiles) {
    // Both baselines must decode, so a null result in each case comes from the one patched field.
    const QByteArray good = validFile();
    ASSERT_FALSE(BmpCodec::decode(good).isNull());
    const QByteArray rle =
        bmpFile(infoHeader(1, 1, 8, 1, 1) + Bytes().u32(0).data, QByteArray("\x00\x01", 2));
    ASSERT_FALSE(BmpCodec::decode(rle).isNull());

    // 0x80000000 as a 32-bit signed height cannot be negated without overflow. 0x10000 by 0x10000
    // is 2^32 pixels. Compression 1 is RLE8, 3 is bit fields, and a negative height with RLE is
    // refused.
    const QList<HostileCase> cases = {
        {"empty", QByteArray()},
        {"file header only", good.first(14)},
        {"not BM", QByteArray("XY") + good.sliced(2)},
        {"huge width", withU32(good, 18, 0x7FFFFFFF)},
        {"huge height", withU32(good, 22, 0x7FFFFFFF)},
        {"huge both", withU32(withU32(good, 18, 0x10000), 22, 0x10000)},
        {"zero width", withU32(good, 18, 0)},
        {"negative width", withU32(good, 18, quint32(-10))},
        {"most negative height", withU32(good, 22, 0x80000000)},
        {"pixel offset past the end", withU32(good, 10, quint32(good.size() + 1))},
        {"pixel offset inside the header", withU32(good, 10, 20)},
        {"truncated pixels", good.first(good.size() - 1)},
        {"truncated header", good.first(30)},
        {"unknown header size", withU32(good, 14, 41)},
        {"header larger than the data", withU32(good, 14, 124).first(100)},
        {"bit count 7", withU32(good, 28, 7)},
        {"bit count 0 (JPEG/PNG inside)", withU32(withU32(good, 28, 0), 30, 4)},
        {"RLE8 with 24 bits", withU32(good, 30, 1)},
        {"bit fields with 24 bits", withU32(good, 30, 3)},
        {"colour table past the end", bmpFile(infoHeader(1, 1, 8, 0, 200), QByteArray(4, '\0'))},
        {"RLE picture beyond the pixel cap", withU32(withU32(rle, 18, 60000), 22, 60000)},
        {"top-down RLE", withU32(rle, 22, quint32(-1))},
    };
    for (const HostileCase &c : cases)
        EXPECT_TRUE(BmpCodec::decode(c.bytes).isNull()) << c.name;
    // Three bytes cannot hold any information header.
    EXPECT_TRUE(BmpCodec::decodeDib(QByteArray(3, '\0')).isNull());
    // The header's last argument is at the largest 32-bit value, and no table or pixel bytes
    // follow.
    EXPECT_TRUE(BmpCodec::decodeDib(infoHeader(1, 1, 8, 0, 0xFFFFFFFF)).isNull());
}

} // namespace
