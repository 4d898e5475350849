/*
 * Drives SnapshotReader::read with recorded copies replayed by ReplayedOwner. ReplayedOwner stands
 * in for the selection owner: it answers each requested target from the recording and logs the
 * request. Through that log each test checks which targets the reader asked for and in what order.
 * These are only the targets the wanted formats need, with the password hint first, fallbacks
 * after refused or undecodable answers, and nothing after a time-out. The last tests call the
 * reader's decoders and readOwn directly.
 */
#include "platform/x11/SnapshotReader.h"

#include "RecordedCopy.h"
#include "platform/x11/HtmlClipboardBlock.h"
#include "platform/x11/TargetTextCodec.h"

#include <gtest/gtest.h>

using vb::ClipboardContent;
using vb::ClipboardFormat;
using vb::ClipboardFormats;
using vb::ClipboardSnapshot;
using vb::SnapshotReader;
using vb::test::RecordedCopy;
using F = ClipboardFormat;

namespace {

// All six formats, so a test using it sees every target the reader would fetch for a copy.
const ClipboardFormats everything = {F::RichText, F::Html,     F::UnicodeText,
                                     F::Bitmap,   F::Metafile, F::FileList};

// Replays a recorded copy as the selection owner: kept targets are answered
// with their bytes, others refused; `timeOutAt` never answers. Every request
// is recorded.
struct ReplayedOwner {
    RecordedCopy copy;
    // Empty by default; load skips empty lines, so no target matches it and nothing times out.
    QByteArray timeOutAt;
    QByteArrayList asked;

    explicit ReplayedOwner(const char *folder)
        : copy(RecordedCopy::load(QString::fromLatin1(folder))) {}

    // The recorded TARGETS list is passed as what the owner offers; the callback answers each
    // requested target, and the snapshot is filled in place.
    ClipboardSnapshot read(const ClipboardFormats &wanted) {
        ClipboardSnapshot snapshot;
        SnapshotReader::read(
            copy.targets, wanted,
            [this](const QByteArray &target) {
                asked.append(target);
                SnapshotReader::Reply reply;
                if (target == timeOutAt) {
                    reply.status = SnapshotReader::Status::TimedOut;
                } else if (const auto it = copy.answers.constFind(target);
                           it != copy.answers.cend()) {
                    reply.status = SnapshotReader::Status::Ok;
                    reply.type = target;
                    reply.data = *it;
                }
                return reply;
            },
            snapshot);
        return snapshot;
    }
};

// Dereferences without checking, so the recording's UTF8_STRING must decode.
QString utf8Text(const RecordedCopy &copy) {
    return *vb::TargetTextCodec::decode("UTF8_STRING", "UTF8_STRING", copy.bytes("UTF8_STRING"));
}

TEST(SnapshotReader, BrowserCopyGivesTextAndTheHtmlBlock) {
    ReplayedOwner firefox("firefox");
    const ClipboardSnapshot snapshot = firefox.read(everything);
    EXPECT_TRUE(snapshot.complete);
    EXPECT_FALSE(snapshot.secret);
    // offered lists the formats the copy can give, whether read or not; rich text, pictures and
    // files are absent from this copy.
    EXPECT_EQ(snapshot.offered, (ClipboardFormats{F::UnicodeText, F::Html}));
    ASSERT_TRUE(snapshot.text);
    EXPECT_EQ(*snapshot.text, utf8Text(firefox.copy));
    ASSERT_TRUE(snapshot.html);
    EXPECT_TRUE(
        snapshot.html->contains("\r\nSourceURL:file:///home/user/clipsamples/www/page.html\r\n"));
    // The raw text/html bytes end the block, since build puts the HTML last.
    EXPECT_TRUE(snapshot.html->endsWith(firefox.copy.bytes("text/html")));
    // Only what the formats need, one target each.
    EXPECT_EQ(firefox.asked, (QByteArrayList{"text/html", "text/x-moz-url-priv", "UTF8_STRING"}));
    EXPECT_FALSE(snapshot.richText || snapshot.bitmap || snapshot.metafile || snapshot.files);
}

TEST(SnapshotReader, OnlyWantedFormatsAreRead) {
    ReplayedOwner chromium("chromium");
    const ClipboardSnapshot snapshot = chromium.read({F::UnicodeText});
    // Html is still reported as offered although it was neither wanted nor read.
    EXPECT_EQ(snapshot.offered, (ClipboardFormats{F::UnicodeText, F::Html}));
    EXPECT_TRUE(snapshot.text);
    EXPECT_FALSE(snapshot.html);
    EXPECT_EQ(chromium.asked, QByteArrayList{"UTF8_STRING"});
}

TEST(SnapshotReader, SecretCopiesYieldNothingButTheMark) {
    // Both recordings must give the same result: the hint is asked first and, once it marks a
    // secret, no other target is asked and no content is kept, while offered and complete are
    // still set.
    for (const char *folder : {"keepassxc-password", "keepassxc-after-autoclear"}) {
        SCOPED_TRACE(folder);
        ReplayedOwner keepass(folder);
        const ClipboardSnapshot snapshot = keepass.read(everything);
        EXPECT_TRUE(snapshot.secret);
        EXPECT_TRUE(snapshot.complete);
        EXPECT_EQ(snapshot.offered, ClipboardFormats{F::UnicodeText});
        EXPECT_FALSE(snapshot.text);
        EXPECT_EQ(keepass.asked, QByteArrayList{"x-kde-passwordManagerHint"});
    }
}

TEST(SnapshotReader, AHintThatIsNotSecretIsReadPast) {
    ReplayedOwner keepass("keepassxc-password");
    // With the hint answering something else, the copy is not taken as secret and the text is
    // read.
    keepass.copy.answers["x-kde-passwordManagerHint"] = "public";
    const ClipboardSnapshot snapshot = keepass.read({F::UnicodeText});
    EXPECT_FALSE(snapshot.secret);
    EXPECT_EQ(snapshot.text, QString::fromUtf8(keepass.copy.bytes("UTF8_STRING")));

    // An owner that does not say whether it is a secret gets nothing read.
    ReplayedOwner silent("keepassxc-password");
    // A hint that times out leaves the copy incomplete and without text, instead of being read as
    // not secret.
    silent.timeOutAt = "x-kde-passwordManagerHint";
    const ClipboardSnapshot unknown = silent.read({F::UnicodeText});
    EXPECT_FALSE(unknown.complete);
    EXPECT_FALSE(unknown.secret);
    EXPECT_FALSE(unknown.text);
}

TEST(SnapshotReader, FileListsNeverTouchTheCutMarker) {
    ReplayedOwner cut("pcmanfm-cut");
    const ClipboardSnapshot snapshot = cut.read(everything);
    // Only the file list is offered, and only text/uri-list is fetched; the four paths come from
    // that target alone.
    EXPECT_EQ(snapshot.offered, ClipboardFormats{F::FileList});
    ASSERT_TRUE(snapshot.files);
    EXPECT_EQ(snapshot.files->size(), 4);
    EXPECT_EQ(cut.asked, QByteArrayList{"text/uri-list"});
}

TEST(SnapshotReader, OfficeCopiesGivePicturesAndMetafiles) {
    ReplayedOwner draw("lo-draw-gen");
    const ClipboardSnapshot drawing = draw.read(everything);
    EXPECT_TRUE(drawing.complete);
    // The drawing yields no text, yet both a picture and the EMF bytes, kept unchanged.
    EXPECT_FALSE(drawing.text);
    ASSERT_TRUE(drawing.bitmap);
    EXPECT_FALSE(drawing.bitmap->isNull());
    ASSERT_TRUE(drawing.metafile);
    EXPECT_EQ(*drawing.metafile,
              draw.copy.bytes("application/x-openoffice-emf;windows_formatname=\"Image EMF\""));

    ReplayedOwner calc("lo-calc-gen");
    const ClipboardSnapshot cells = calc.read(everything);
    ASSERT_TRUE(cells.richText);
    EXPECT_TRUE(cells.richText->startsWith("{\\rtf\\ansi"));
    EXPECT_EQ(cells.text, utf8Text(calc.copy));
    EXPECT_TRUE(cells.html);
    EXPECT_TRUE(cells.bitmap);
    EXPECT_TRUE(cells.metafile);

    // Writer's RTF ends in a NUL that is no part of the document.
    ReplayedOwner writer("lo-writer-gen");
    const ClipboardSnapshot text = writer.read({F::RichText});
    ASSERT_TRUE(text.richText);
    // chopped(1) takes off that NUL.
    EXPECT_EQ(*text.richText, writer.copy.bytes("text/rtf").chopped(1));
}

TEST(SnapshotReader, RefusedOrUndecodableTargetsFallThrough) {
    ReplayedOwner mousepad("mousepad");
    // With UTF8_STRING refused, the reader falls back to text/plain;charset=utf-8 and stops once
    // that decodes.
    mousepad.copy.answers.remove("UTF8_STRING");
    const ClipboardSnapshot text = mousepad.read({F::UnicodeText});
    EXPECT_EQ(text.text, QStringLiteral("Line one: Gr\u00fc\u00dfe \u20ac\nLine two: "
                                        "\u65e5\u672c\u8a9e \U0001F600\n\tTabbed line\n"));
    EXPECT_EQ(mousepad.asked, (QByteArrayList{"UTF8_STRING", "text/plain;charset=utf-8"}));

    // A PNG that does not decode leaves the BMP to be read.
    ReplayedOwner draw("lo-draw-gen");
    // PNG is tried first; BMP is fetched only because the PNG fails to decode.
    draw.copy.answers["image/png"] = "not a picture";
    const ClipboardSnapshot picture = draw.read({F::Bitmap});
    ASSERT_TRUE(picture.bitmap);
    EXPECT_EQ(draw.asked, (QByteArrayList{"image/png", "image/bmp"}));

    // text/richtext that is not RTF is no rich text.
    EXPECT_FALSE(SnapshotReader::decodeRichText("<bold>richtext</bold>"));
    // The length 10 keeps the NUL: the leading CR LF stays and the trailing NUL goes.
    EXPECT_EQ(SnapshotReader::decodeRichText(QByteArray("\r\n{\\rtf1}\0", 10)), "\r\n{\\rtf1}");
}

TEST(SnapshotReader, ATimeOutStopsReadingAndKeepsWhatWasRead) {
    ReplayedOwner calc("lo-calc-gen");
    // A time-out on the text target shows the order: rich text and HTML are read before it, and
    // neither text nor bitmap after, since the last request is the one that timed out.
    calc.timeOutAt = "UTF8_STRING";
    const ClipboardSnapshot snapshot = calc.read(everything);
    EXPECT_FALSE(snapshot.complete);
    EXPECT_TRUE(snapshot.richText);
    EXPECT_TRUE(snapshot.html);
    EXPECT_FALSE(snapshot.text);
    EXPECT_FALSE(snapshot.bitmap);
    EXPECT_EQ(calc.asked.last(), "UTF8_STRING");
}

TEST(SnapshotReader, PicturesDecodeDespiteAWrongBmpFileSize) {
    // LibreOffice's BMP says 105390 bytes in its header but has 79182.
    const RecordedCopy draw = RecordedCopy::load(QStringLiteral("lo-draw-gen"));
    const auto bmp = SnapshotReader::decodePicture(draw.bytes("image/bmp"));
    // Both targets must decode to pictures of the same size, while empty bytes decode to nothing.
    const auto png = SnapshotReader::decodePicture(draw.bytes("image/png"));
    ASSERT_TRUE(bmp);
    ASSERT_TRUE(png);
    EXPECT_EQ(bmp->size(), png->size());
    EXPECT_FALSE(SnapshotReader::decodePicture(QByteArray()));
}

TEST(SnapshotReader, OwnContentNeedsNoRoundTrip) {
    ClipboardContent content;
    content.text = QStringLiteral("own");
    content.files = QStringList{QStringLiteral("/tmp/x")};
    ClipboardSnapshot snapshot;
    // readOwn asks no owner: offered comes from each field set in content, text and files here,
    // while only wanted formats are filled, so files stays empty.
    SnapshotReader::readOwn(content, {F::UnicodeText}, snapshot);
    EXPECT_EQ(snapshot.offered, (ClipboardFormats{F::UnicodeText, F::FileList}));
    EXPECT_EQ(snapshot.text, QStringLiteral("own"));
    EXPECT_FALSE(snapshot.files);
    EXPECT_TRUE(snapshot.complete);
}

} // namespace
