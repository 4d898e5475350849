/*
 * Tests that ImageCache holds one picture at a time, a bitmap or a metafile. A bitmap becomes a
 * BMP payload that loads back pixel for pixel. A metafile is stored byte for byte and drawn at its
 * header's pixel size or at a requested size. A failed load leaves the cache empty rather than
 * keeping the earlier picture.
 */
#include "store/ImageCache.h"

#include "store/ClipNaming.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using vb::ImageCache;

namespace {

QByteArray drawMetafile() {
    return vb::test::readFixture(QStringLiteral("images/lo-draw-shape.emf"));
}

TEST(ImageCache, BitmapBecomesAPayloadAndComesBack) {
    QImage image(10, 20, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(3, 4, qRgb(255, 0, 0));

    ImageCache cache;
    cache.setBitmap(image);
    // The name is built from pixelSize alone, width before height: 10 x 20.
    EXPECT_EQ(vb::ClipNaming::imageName(cache.pixelSize()), QStringLiteral("Image 10 x 20"));
    const QByteArray payload = cache.bitmapPayload();
    EXPECT_TRUE(payload.startsWith("BM"));
    EXPECT_TRUE(cache.metafilePayload().isEmpty());

    ImageCache reader;
    ASSERT_TRUE(reader.loadBitmapPayload(payload));
    EXPECT_EQ(reader.pixelSize(), QSize(10, 20));
    EXPECT_EQ(reader.bitmap().pixel(3, 4), qRgb(255, 0, 0));
    // For a cache holding a bitmap, image() gives the bitmap's pixels, here the fill colour at (0,
    // 0).
    EXPECT_EQ(reader.image().pixel(0, 0), qRgb(10, 200, 30));
}

TEST(ImageCache, MetafileIsKeptExactlyAsItCame) {
    const QByteArray emf = drawMetafile();
    ImageCache cache;
    ASSERT_TRUE(cache.setMetafile(emf));
    EXPECT_EQ(cache.metafilePayload(), emf);
    EXPECT_FALSE(cache.hasBitmap());
    EXPECT_TRUE(cache.bitmapPayload().isEmpty());
    // 209 x 126 is the size the metafile header derives from the fixture's frame and reference
    // device.
    EXPECT_EQ(cache.pixelSize(), QSize(209, 126));
    EXPECT_EQ(cache.metafileHeader().totalBytes(), quint32(emf.size()));

    const QImage drawn = cache.metafileImage();
    ASSERT_EQ(drawn.size(), QSize(209, 126));
    EXPECT_EQ(cache.image().size(), drawn.size());
    EXPECT_EQ(cache.metafileImage(QSize(50, 30)).size(), QSize(50, 30));
}

TEST(ImageCache, HoldsOnePictureAndEmptiesOnFailure) {
    ImageCache cache;
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_FALSE(cache.pixelSize().isValid());
    EXPECT_TRUE(cache.image().isNull());

    ASSERT_TRUE(cache.loadMetafilePayload(drawMetafile()));
    // Setting a bitmap replaces the loaded metafile, and loading a metafile further on replaces
    // the bitmap in turn.
    cache.setBitmap(QImage(4, 3, QImage::Format_RGB32));
    EXPECT_FALSE(cache.hasMetafile());
    EXPECT_EQ(cache.pixelSize(), QSize(4, 3));

    ASSERT_TRUE(cache.loadMetafilePayload(drawMetafile()));
    EXPECT_FALSE(cache.hasBitmap());

    QByteArray truncated = drawMetafile();
    truncated.chop(100);
    // A metafile chopped short fails its check, and the failed load discards the picture that was
    // already held.
    EXPECT_FALSE(cache.loadMetafilePayload(truncated));
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_TRUE(cache.metafileImage().isNull());

    cache.setBitmap(QImage(4, 3, QImage::Format_RGB32));
    // A payload that starts with BM but is not a readable bitmap is refused the same way, emptying
    // the cache.
    EXPECT_FALSE(cache.loadBitmapPayload(QByteArray("BM not really")));
    EXPECT_TRUE(cache.isEmpty());

    ASSERT_TRUE(
        cache.loadBitmapPayload(vb::test::readFixture(QStringLiteral("images/lo-calc-cells.bmp"))));
    EXPECT_EQ(cache.pixelSize(), QSize(167, 71));
    cache.clear();
    EXPECT_TRUE(cache.isEmpty());
}

} // namespace
