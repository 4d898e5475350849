#include "store/EmfRenderer.h"

#include "store/BmpCodec.h"
#include "store/EmfHeader.h"
#include "store/ImageTestData.h"
#include "support/TestPaths.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

using vb::EmfHeader;
using vb::EmfRenderer;
using vb::test::Bytes;
using vb::test::EmfBuilder;

namespace {

int nonWhitePixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

bool near(QRgb a, QRgb b, int tolerance = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(EmfRenderer, DrawsLibreOfficeMetafilesAtTheirPixelSize) {
    for (const char *name : {"lo-draw-shape", "lo-calc-cells"}) {
        SCOPED_TRACE(name);
        const QByteArray emf =
            vb::test::readFixture(QStringLiteral("images/%1.emf").arg(QLatin1String(name)));
        const QImage image = EmfRenderer::render(emf);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), EmfHeader(emf).pixelSize());
        EXPECT_GT(nonWhitePixels(image), image.width() * image.height() / 50);
    }
}

// The Draw copy is a filled shape drawn as a masked bitmap (an RLE mask,
// then the picture). The bitmap LibreOffice offers for the same copy
// shows what the centre must look like.
TEST(EmfRenderer, DrawsTheSameShapeAsTheBitmapOfTheSameCopy) {
    const QByteArray emf = vb::test::readFixture(QStringLiteral("images/lo-draw-shape.emf"));
    const QImage reference =
        QImage::fromData(vb::test::readFixture(QStringLiteral("images/lo-draw-shape.png")));
    const QImage image = EmfRenderer::render(emf);
    ASSERT_EQ(image.size(), reference.size());
    for (const QPoint p : {QPoint(20, 20), QPoint(100, 30), QPoint(180, 100)})
        EXPECT_TRUE(near(image.pixel(p), reference.pixel(p)))
            << p.x() << "," << p.y() << ": " << QColor(image.pixel(p)).name().toStdString()
            << " vs " << QColor(reference.pixel(p)).name().toStdString();

    const QImage scaled = EmfRenderer::render(emf, QSize(100, 60));
    ASSERT_EQ(scaled.size(), QSize(100, 60));
    EXPECT_TRUE(near(scaled.pixel(50, 30), reference.pixel(104, 63)));
}

// A metafile whose one record (STRETCHDIBITS) stretches a 4 x 2 bitmap
// over the whole 40 x 20 frame.
QByteArray bitmapMetafile(const QByteArray &bmi, const QByteArray &bits) {
    Bytes body;
    body.rect(QRect(QPoint(0, 0), QPoint(39, 19)));
    body.i32(0).i32(0).i32(0).i32(0).i32(4).i32(2); // dest and source origins, source size
    body.u32(80).u32(quint32(bmi.size())).u32(quint32(80 + bmi.size())).u32(quint32(bits.size()));
    body.u32(0).u32(0x00CC0020).i32(40).i32(20); // RGB colours, SRCCOPY, dest size
    body.raw(bmi).raw(bits);
    EmfBuilder b;
    b.bounds = QRect(QPoint(0, 0), QPoint(39, 19));
    b.add(81, body.data);
    return b.bytes();
}

// A bitmap file cut into its header part and its pixels.
std::pair<QByteArray, QByteArray> dibOf(const QImage &image) {
    const QByteArray file = vb::BmpCodec::encode(image);
    const quint32 offBits = vb::test::readU32(file, 10);
    return {file.sliced(14, offBits - 14), file.sliced(offBits)};
}

// Bitmaps the converter cannot read itself (it fails on RLE, and ignores
// bit fields and newer headers) are handed to it rewritten.
TEST(EmfRenderer, RewritesBitmapsTheConverterCannotRead) {
    QImage argb(4, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(255, 0, 0, 255));
    QImage rgb16(4, 2, QImage::Format_RGB16);
    rgb16.fill(QColor(255, 0, 0));
    const auto [v5Bmi, v5Bits] = dibOf(argb);
    const auto [fieldsBmi, fieldsBits] = dibOf(rgb16);
    const QByteArray rleBmi =
        vb::test::infoHeader(4, 2, 8, 1, 2) + Bytes().u32(0xFFFFFF).u32(0xFF0000).data;
    const QByteArray rleBits = QByteArray("\x04\x01\x00\x00\x04\x01\x00\x01", 8);

    const struct {
        const char *name;
        QByteArray emf;
    } cases[] = {
        {"RLE8", bitmapMetafile(rleBmi, rleBits)},
        {"32-bit V5 with alpha", bitmapMetafile(v5Bmi, v5Bits)},
        {"16-bit bit fields", bitmapMetafile(fieldsBmi, fieldsBits)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(EmfHeader::isWellFormed(c.emf));
        const QImage image = EmfRenderer::render(c.emf);
        EXPECT_EQ(image.size(), QSize(40, 20));
        if (image.isNull())
            continue;
        EXPECT_TRUE(near(image.pixel(20, 10), qRgb(255, 0, 0)))
            << QColor(image.pixel(20, 10)).name().toStdString();
    }
}

// MASKBLT with a source bitmap that needs rewriting and no mask: an absent
// bitmap's offsets mean nothing and may point anywhere.
TEST(EmfRenderer, RewritesRecordsWithAnAbsentSecondBitmap) {
    const QByteArray bits = QByteArray("\x04\x01\x00\x00\x04\x01\x00\x01", 8);
    const QByteArray bmi =
        vb::test::infoHeader(4, 2, 8, 1, 2) + Bytes().u32(0xFFFFFF).u32(0xFF0000).data;
    Bytes body;
    body.rect(QRect(QPoint(0, 0), QPoint(39, 19))).i32(0).i32(0).i32(40).i32(20); // dest
    body.u32(0x00CC0020).i32(0).i32(0); // SRCCOPY, source origin
    body.raw(Bytes().u32(0x3F800000).u32(0).u32(0).u32(0x3F800000).u32(0).u32(0).data); // identity
    body.u32(0).u32(0); // background, usage
    body.u32(128).u32(quint32(bmi.size())).u32(quint32(128 + bmi.size())).u32(quint32(bits.size()));
    body.i32(0).i32(0).u32(0).u32(0xFFFFFF00).u32(0).u32(0xFFFFFF00).u32(0); // no mask
    body.raw(bmi).raw(bits);
    EmfBuilder b;
    b.bounds = QRect(QPoint(0, 0), QPoint(39, 19));
    b.add(78, body.data); // MASKBLT
    const QByteArray emf = b.bytes();
    ASSERT_TRUE(EmfHeader::isWellFormed(emf));
    EXPECT_FALSE(EmfRenderer::toSvg(emf, QSize(40, 20)).isEmpty());
}

TEST(EmfRenderer, RefusesWhatItCannotDraw) {
    QByteArray broken = vb::test::readFixture(QStringLiteral("images/lo-calc-cells.emf"));
    broken.chop(4);
    EXPECT_TRUE(EmfRenderer::render(broken).isNull());
    EXPECT_TRUE(EmfRenderer::toSvg(broken, QSize(10, 10)).isEmpty());
    EXPECT_TRUE(EmfRenderer::render(QByteArray("not a metafile")).isNull());

    // Well formed, but without any usable size.
    EmfBuilder sizeless;
    sizeless.deviceMillimeters = {0, 0};
    sizeless.micrometers = false;
    sizeless.bounds = QRect(QPoint(0, 0), QPoint(-1, -1));
    ASSERT_TRUE(EmfHeader::isWellFormed(sizeless.bytes()));
    EXPECT_TRUE(EmfRenderer::render(sizeless.bytes()).isNull());
}

TEST(EmfRenderer, BoundsTheDrawingSize) {
    EXPECT_EQ(EmfRenderer::boundedSize(QSize(300, 200)), QSize(300, 200));
    EXPECT_FALSE(EmfRenderer::boundedSize(QSize(0, 200)).isValid());
    for (const QSize huge : {QSize(100000, 100000), QSize(1000000, 2000), QSize(20000, 4000)}) {
        const QSize bounded = EmfRenderer::boundedSize(huge);
        EXPECT_LE(bounded.width(), 16384);
        EXPECT_LE(bounded.height(), 16384);
        EXPECT_LE(qint64(bounded.width()) * bounded.height(), qint64(1) << 25);
        // Same aspect ratio, to the pixel.
        EXPECT_NEAR(bounded.height(), double(huge.height()) * bounded.width() / huge.width(), 1.0);
    }
}

} // namespace
