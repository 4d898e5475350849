#include "store/EmfHeader.h"

#include "store/ImageTestData.h"
#include "support/TestPaths.h"

#include <QList>
#include <gtest/gtest.h>

using vb::EmfHeader;
using vb::test::Bytes;
using vb::test::EmfBuilder;
using vb::test::patchU32;
using Error = vb::EmfHeader::StreamError;

namespace {

TEST(EmfHeader, ReadsLibreOfficeMetafiles) {
    // The size must agree with the bitmap LibreOffice offers for the same
    // copy: 209 x 126 and 167 x 71 pixels.
    struct Case {
        const char *file;
        QSize pixels;
        QRect frame;
        quint32 records;
    };
    for (const Case &c :
         {Case{"images/lo-draw-shape.emf", {209, 126}, {QPoint(0, 0), QPoint(5317, 3200)}, 13},
          Case{"images/lo-calc-cells.emf", {167, 71}, {QPoint(0, 0), QPoint(4242, 1806)}, 108}}) {
        SCOPED_TRACE(c.file);
        const QByteArray emf = vb::test::readFixture(QString::fromLatin1(c.file));
        const EmfHeader header(emf);
        ASSERT_TRUE(header.isValid());
        EXPECT_EQ(header.frame(), c.frame);
        EXPECT_EQ(header.totalBytes(), quint32(emf.size()));
        EXPECT_EQ(header.recordCount(), c.records);
        EXPECT_EQ(header.headerBytes(), 108u);
        EXPECT_TRUE(header.hasMicrometers());
        EXPECT_EQ(header.pixelSize(), c.pixels);
        EXPECT_EQ(EmfHeader::checkStream(emf), Error::None);
    }
}

TEST(EmfHeader, ConvertsTheFrameAtTheReferenceDeviceResolution) {
    // 800 px over 200 mm is 4 px/mm: a 25 mm x 12.5 mm frame is 100 x 50.
    EmfBuilder b;
    b.frame = QRect(QPoint(100, 200), QPoint(2600, 1450));
    b.devicePixels = {800, 600};
    b.deviceMillimeters = {200, 150};
    b.micrometers = false;
    EmfHeader header(b.bytes());
    ASSERT_TRUE(header.isValid());
    EXPECT_FALSE(header.hasMicrometers());
    EXPECT_EQ(header.headerBytes(), 88u);
    EXPECT_EQ(header.pixelSize(), QSize(100, 50));

    // Micrometres are preferred: millimetres rounded to 199 would give 101.
    b.micrometers = true;
    QByteArray precise = b.bytes();
    patchU32(precise, 80, 199);
    header = EmfHeader(precise);
    EXPECT_EQ(header.deviceMillimeters(), QSize(199, 150));
    EXPECT_EQ(header.deviceMicrometers(), QSize(200000, 150000));
    EXPECT_EQ(header.pixelSize(), QSize(100, 50));

    // Without a usable device size the bounds (inclusive) give the size.
    b.deviceMillimeters = {0, 0};
    b.micrometers = false;
    b.bounds = QRect(QPoint(5, 5), QPoint(44, 24));
    EXPECT_EQ(EmfHeader(b.bytes()).pixelSize(), QSize(40, 20));

    // Neither usable: no size at all.
    b.bounds = QRect(QPoint(0, 0), QPoint(-1, -1));
    EXPECT_FALSE(EmfHeader(b.bytes()).pixelSize().isValid());
}

TEST(EmfHeader, DescriptionBeforeTheExtensionMeansNoMicrometres) {
    // An 88-byte fixed part followed by a description: the bytes where the
    // micrometres would be are text.
    EmfBuilder b;
    b.micrometers = true;
    QByteArray emf = b.bytes();
    patchU32(emf, 60, 4);  // four UTF-16 characters
    patchU32(emf, 64, 88); // right after the base header
    const EmfHeader header(emf);
    ASSERT_TRUE(header.isValid());
    EXPECT_FALSE(header.hasMicrometers());
    EXPECT_EQ(EmfHeader::checkStream(emf), Error::None);
}

// A metafile with one record of each kind the checks look into.
QByteArray polyline16(quint32 count, int pointsPresent) {
    Bytes body;
    body.rect(QRect(0, 0, 10, 10)).u32(count);
    for (int i = 0; i < pointsPresent; ++i)
        body.u16(quint16(i)).u16(quint16(i));
    return body.data;
}

QByteArray stretchDiBits(quint32 offBits, quint32 cbBits, qint32 height) {
    // A 2 x height 24-bit bitmap: 8 bytes a row.
    Bytes body;
    body.rect(QRect(0, 0, 2, 2)).i32(0).i32(0).i32(0).i32(0).i32(2).i32(height);
    body.u32(80).u32(40).u32(offBits).u32(cbBits).u32(0).u32(0x00CC0020).i32(2).i32(2);
    body.raw(vb::test::infoHeader(2, height, 24, 0));
    body.zeros(16);
    return body.data;
}

TEST(EmfHeader, WalksEveryRecordAndRefusesBrokenStreams) {
    EmfBuilder base;
    base.add(43, Bytes().rect(QRect(1, 1, 10, 10)).data); // RECTANGLE
    const QByteArray good = base.bytes();
    ASSERT_EQ(EmfHeader::checkStream(good), Error::None);

    const qsizetype firstRecord = 108;
    struct Case {
        const char *name;
        QByteArray bytes;
        Error expected;
    };
    auto patched = [&](qsizetype offset, quint32 value) {
        QByteArray b = good;
        patchU32(b, offset, value);
        return b;
    };
    const QList<Case> cases = {
        {"empty", QByteArray(), Error::BadHeader},
        {"bad signature", patched(40, 0x464D4521), Error::BadHeader},
        {"not a header record", patched(0, 2), Error::BadHeader},
        {"header size past the data", patched(4, 4000), Error::BadHeader},
        {"truncated", good.first(good.size() - 4), Error::Truncated},
        {"record size 0", patched(firstRecord + 4, 0), Error::BadRecordSize},
        {"record size not a multiple of 4", patched(firstRecord + 4, 26), Error::BadRecordSize},
        {"record past the end", patched(firstRecord + 4, 0x10000), Error::RecordPastEnd},
        {"no EOF", base.bytes(false), Error::MissingEof},
        {"second header", EmfBuilder().add(1, QByteArray(80, '\0')).bytes(), Error::BadRecord},
        {"record shorter than its fields", EmfBuilder().add(43, QByteArray(8, '\0')).bytes(),
         Error::BadRecord},
        {"more points than the record holds", EmfBuilder().add(87, polyline16(1000, 3)).bytes(),
         Error::BadRecord},
        {"bitmap bits past the record", EmfBuilder().add(81, stretchDiBits(120, 0x1000, 2)).bytes(),
         Error::BadRecord},
        {"bitmap taller than its bits", EmfBuilder().add(81, stretchDiBits(120, 16, 200)).bytes(),
         Error::BadRecord},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmfHeader::checkStream(c.bytes), c.expected) << c.name;

    // The same records with consistent counts pass.
    EXPECT_EQ(EmfHeader::checkStream(EmfBuilder().add(87, polyline16(3, 3)).bytes()), Error::None);
    EXPECT_EQ(EmfHeader::checkStream(EmfBuilder().add(81, stretchDiBits(120, 16, 2)).bytes()),
              Error::None);
    // Bytes after the stated total size are not part of the metafile.
    EXPECT_EQ(EmfHeader::checkStream(QByteArray(good + QByteArray(16, '\xff'))), Error::None);
}

} // namespace
