/*
 * Checks how ClipboardOffer answers requests for a clipboard target by name. When built from a
 * ClipboardContent it encodes on request: text in each target's encoding, pictures as PNG or BMP,
 * and file lists as a URI list or a copied-files body. When built from saved targets it gives the
 * stored answers back unchanged. A target whose field is not filled gets no answer. Each answer
 * carries a type, data and a property format.
 */
#include "platform/x11/ClipboardOffer.h"

#include "platform/x11/UriList.h"

#include <QImage>
#include <gtest/gtest.h>

using vb::ClipboardContent;
using vb::ClipboardOffer;

namespace {

QImage testPicture() {
    // Each channel depends on the pixel's position, so a pixel-by-pixel compare catches an
    // encoding that loses or moves pixels. The values stay in range: x * 30 reaches 180, y * 50
    // reaches 200, and 255 - x * y * 5 falls no lower than 135.
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 30, y * 50, 255 - x * y * 5));
    return image;
}

TEST(ClipboardOffer, AnswersTextTargetsInTheirEncodings) {
    ClipboardContent content;
    content.text = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
    content.richText = QByteArray("{\\rtf1 x}");
    ClipboardOffer offer(content);

    const auto utf8 = offer.answer("UTF8_STRING");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->type, "UTF8_STRING");
    EXPECT_EQ(utf8->data, content.text->toUtf8());
    const auto string = offer.answer("STRING");
    ASSERT_TRUE(string);
    // STRING is Latin-1: ü and ß keep one byte each, and the euro sign, which has no Latin-1 byte,
    // becomes '?'.
    EXPECT_EQ(string->data, QByteArray("Gr\xfc\xdf"
                                       "e ?"));
    // TEXT is answered with UTF-8 data and the UTF8_STRING type.
    EXPECT_EQ(offer.answer("TEXT")->type, "UTF8_STRING");
    EXPECT_EQ(offer.answer("text/rtf")->data, *content.richText);
    EXPECT_EQ(offer.answer("text/richtext")->type, "text/richtext");
    // Targets of fields that are not filled are refused.
    EXPECT_FALSE(offer.answer("image/png"));
    EXPECT_FALSE(offer.answer("text/uri-list"));
    // TARGETS also gets no answer from this offer.
    EXPECT_FALSE(offer.answer("TARGETS"));
}

TEST(ClipboardOffer, PicturesAreEncodedOnRequest) {
    ClipboardContent content;
    content.bitmap = testPicture();
    // The explicit length keeps the embedded NUL bytes in the array.
    content.metafile = QByteArray("\x01\0\0\0 EMF", 8);
    ClipboardOffer offer(content);

    for (const QByteArray target : {"image/png", "image/bmp"}) {
        const auto answer = offer.answer(target);
        ASSERT_TRUE(answer) << target.constData();
        EXPECT_EQ(answer->type, target);
        // Both formats must decode back to the same size and to exactly the same pixels.
        const QImage back = QImage::fromData(answer->data);
        ASSERT_EQ(back.size(), content.bitmap->size());
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                ASSERT_EQ(back.pixel(x, y), content.bitmap->pixel(x, y));
    }
    // The data begins with each format's file signature.
    EXPECT_TRUE(offer.answer("image/png")->data.startsWith("\x89PNG"));
    EXPECT_TRUE(offer.answer("image/bmp")->data.startsWith("BM"));
    EXPECT_EQ(offer.answer("image/x-emf")->data, *content.metafile);
    EXPECT_EQ(offer.answer("application/x-openoffice-emf;windows_formatname=\"Image EMF\"")->data,
              *content.metafile);

    ClipboardContent empty;
    // A bitmap field that holds a null image counts as no picture.
    empty.bitmap = QImage();
    ClipboardOffer nullPicture(empty);
    EXPECT_FALSE(nullPicture.answer("image/png"));
}

TEST(ClipboardOffer, FilesGoOutAsUriListAndCopiedFiles) {
    ClipboardContent content;
    content.files = QStringList{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c")};
    ClipboardOffer offer(content);
    const auto list = offer.answer("text/uri-list");
    ASSERT_TRUE(list);
    EXPECT_EQ(vb::UriList::parseFiles(list->data), *content.files);
    EXPECT_EQ(offer.answer("x-special/gnome-copied-files")->data,
              "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c");
    EXPECT_FALSE(offer.answer("UTF8_STRING"));
}

TEST(ClipboardOffer, SavedAnswersAreGivenBackAsTheyCame) {
    ClipboardOffer::Answer text{"UTF8_STRING", "saved", 8};
    ClipboardOffer::Answer atoms{"ATOM", QByteArray("\1\0\0\0\2\0\0\0", 8), 32};
    ClipboardOffer offer(QList<ClipboardOffer::SavedTarget>{
        {"UTF8_STRING", text}, {"application/x-list", atoms}, {"UTF8_STRING", {"X", "dup", 8}}});
    EXPECT_TRUE(offer.isSaved());
    EXPECT_EQ(offer.targets(), (QByteArrayList{"UTF8_STRING", "application/x-list"}));
    EXPECT_EQ(offer.answer("UTF8_STRING")->data, "saved");
    // Format 32 and the ATOM type come back as they were saved.
    EXPECT_EQ(offer.answer("application/x-list")->format, 32);
    EXPECT_EQ(offer.answer("application/x-list")->type, "ATOM");
    EXPECT_FALSE(offer.answer("STRING"));
    EXPECT_FALSE(ClipboardOffer(ClipboardContent()).isSaved());
}

} // namespace
