/*
 * Checks ClipboardTargets, which maps X11 clipboard target names to ClipboardFormat values and
 * back. The target lists were recorded from copies made in several programs and are loaded by
 * folder name through RecordedCopy. From one such list the code works out which formats a copy
 * carries and, for each format, which targets to request, best first. It also decides which
 * targets are kept when the clipboard is handed over and which target gives a copy's source
 * address. For the program's own ClipboardContent it produces the targets to offer, and the last
 * test maps these back through formatsOf.
 */
#include "platform/x11/ClipboardTargets.h"

#include "RecordedCopy.h"

#include <gtest/gtest.h>

using vb::ClipboardContent;
using vb::ClipboardFormat;
using vb::ClipboardFormats;
using vb::ClipboardTargets;
using vb::test::RecordedCopy;

namespace {

struct OfferedCase {
    // The folder holding one recorded target list, and the formats expected from it.
    const char *folder;
    ClipboardFormats formats;
};

class RecordedOffers : public testing::TestWithParam<OfferedCase> {};

TEST_P(RecordedOffers, MapToTheFormatsTheCopyCarries) {
    const RecordedCopy copy = RecordedCopy::load(QString::fromLatin1(GetParam().folder));
    EXPECT_EQ(ClipboardTargets::formatsOf(copy.targets), GetParam().formats);
}

using F = ClipboardFormat;
INSTANTIATE_TEST_SUITE_P(
    Programs, RecordedOffers,
    testing::Values(OfferedCase{"chromium", {F::UnicodeText, F::Html}},
                    OfferedCase{"chromium-image", {F::Html, F::Bitmap}},
                    OfferedCase{"firefox", {F::UnicodeText, F::Html}},
                    OfferedCase{"keepassxc-password", {F::UnicodeText}},
                    OfferedCase{"lo-calc-gen",
                                {F::UnicodeText, F::RichText, F::Html, F::Bitmap, F::Metafile}},
                    OfferedCase{"lo-draw-gen", {F::Bitmap, F::Metafile}},
                    OfferedCase{"lo-writer-gen", {F::UnicodeText, F::RichText, F::Html}},
                    OfferedCase{"mousepad", {F::UnicodeText}},
                    OfferedCase{"pcmanfm-cut", {F::FileList}},
                    OfferedCase{"qt6-qtextedit-probe", {F::UnicodeText, F::Html}}),
    [](const testing::TestParamInfo<OfferedCase> &info) {
        std::string name = info.param.folder;
        // Test names may hold only letters, digits and underscores, so the hyphens in the folder
        // names are replaced.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ClipboardTargets, TextTargetsAreTriedBestFirst) {
    // GTK's charset=utf-8 target has CRs and its bare text/plain has \u
    // escapes: UTF8_STRING comes first; the owner's order breaks no tie here.
    const RecordedCopy mousepad = RecordedCopy::load(QStringLiteral("mousepad"));
    // Text targets come in a fixed order of preference, from UTF8_STRING down to COMPOUND_TEXT,
    // whatever order the owner listed them in.
    EXPECT_EQ(ClipboardTargets::candidates(F::UnicodeText, mousepad.targets),
              (QByteArrayList{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING",
                              "TEXT", "COMPOUND_TEXT"}));

    // LibreOffice spells the charset both ways and adds its own "UTF-8".
    const RecordedCopy calc = RecordedCopy::load(QStringLiteral("lo-calc-gen"));
    // Both spellings of the charset and the bare "UTF-8" target come before STRING.
    EXPECT_EQ(ClipboardTargets::candidates(F::UnicodeText, calc.targets),
              (QByteArrayList{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8",
                              "UTF-8", "STRING", "COMPOUND_TEXT"}));
}

TEST(ClipboardTargets, PicturesPreferPngAndSkipOwnerPrivateTargets) {
    const RecordedCopy draw = RecordedCopy::load(QStringLiteral("lo-draw-gen"));
    // PNG and BMP come first, and the owner's own bitmap target is tried last.
    EXPECT_EQ(ClipboardTargets::candidates(F::Bitmap, draw.targets),
              (QByteArrayList{"image/png", "image/bmp",
                              "application/x-openoffice-bitmap;windows_formatname=\"Bitmap\""}));
    EXPECT_EQ(ClipboardTargets::candidates(F::Metafile, draw.targets),
              (QByteArrayList{"application/x-openoffice-emf;windows_formatname=\"Image EMF\""}));
    // Vector formats are no bitmaps; other raster types are, after PNG and BMP.
    EXPECT_EQ(ClipboardTargets::candidates(F::Bitmap, {"image/x-emf", "image/jpeg", "image/bmp",
                                                       "image/x-wmf", "image/png"}),
              (QByteArrayList{"image/png", "image/bmp", "image/jpeg"}));
    // image/emf is tried before image/x-emf even though it comes second in the list.
    EXPECT_EQ(ClipboardTargets::candidates(F::Metafile, {"image/x-emf", "image/emf"}),
              (QByteArrayList{"image/emf", "image/x-emf"}));
}

TEST(ClipboardTargets, FileManagersCutMarkersAreNeverCandidates) {
    // Reading gnome-copied-files after a cut makes PCManFM clear the clipboard.
    const RecordedCopy cut = RecordedCopy::load(QStringLiteral("pcmanfm-cut"));
    // None of the six formats may ever list either cut marker among its candidates.
    for (const ClipboardFormat format :
         {F::UnicodeText, F::RichText, F::Html, F::Bitmap, F::Metafile, F::FileList}) {
        const QByteArrayList candidates = ClipboardTargets::candidates(format, cut.targets);
        EXPECT_FALSE(candidates.contains("x-special/gnome-copied-files"));
        EXPECT_FALSE(candidates.contains("application/x-kde-cutselection"));
    }
    // For files, the cut recording yields only the URI list.
    EXPECT_EQ(ClipboardTargets::candidates(F::FileList, cut.targets),
              QByteArrayList{"text/uri-list"});
}

TEST(ClipboardTargets, HandoverKeepsDataTargetsOnly) {
    for (const QByteArray kept : {"UTF8_STRING", "text/html", "image/png", "text/uri-list",
                                  "application/x-openoffice-emf;windows_formatname=\"Image EMF\""})
        EXPECT_TRUE(ClipboardTargets::isKeptOnHandover(kept)) << kept.constData();
    // Meta targets, cut markers, pixmap handles and owner-internal targets are all dropped.
    for (const QByteArray dropped :
         {"TARGETS", "MULTIPLE", "SAVE_TARGETS", "x-special/gnome-copied-files", "PIXMAP",
          "GTK_TEXT_BUFFER_CONTENTS", "chromium/x-internal-source-rfh-token",
          "application/x-libreoffice-internal-id-4711"})
        EXPECT_FALSE(ClipboardTargets::isKeptOnHandover(dropped)) << dropped.constData();
}

TEST(ClipboardTargets, SourceUrlTargets) {
    // Each recording that has a source address target yields its name, and one without such a
    // target yields an empty name.
    EXPECT_EQ(
        ClipboardTargets::sourceUrlTarget(RecordedCopy::load(QStringLiteral("firefox")).targets),
        "text/x-moz-url-priv");
    EXPECT_EQ(
        ClipboardTargets::sourceUrlTarget(RecordedCopy::load(QStringLiteral("chromium")).targets),
        "chromium/x-source-url");
    EXPECT_TRUE(ClipboardTargets::sourceUrlTarget(
                    RecordedCopy::load(QStringLiteral("qt6-qtextedit-probe")).targets)
                    .isEmpty());
}

TEST(ClipboardTargets, WritesOfferTheTargetsOfTheirFieldsOnly) {
    ClipboardContent text;
    text.text = QStringLiteral("hello");
    text.richText = QByteArray("{\\rtf1 hello}");
    const QByteArrayList textTargets = ClipboardTargets::offeredTargets(text);
    // Five text targets in preference order and then the two rich text targets; no picture or file
    // target is offered for text.
    EXPECT_EQ(textTargets, (QByteArrayList{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                           "STRING", "TEXT", "text/rtf", "text/richtext"}));
    // Editors paste a file instead of the text when a uri-list is offered.
    EXPECT_FALSE(textTargets.contains("text/uri-list"));

    ClipboardContent picture;
    // Any non-null image will do; its pixels are not looked at here.
    picture.bitmap = QImage(2, 2, QImage::Format_RGB32);
    picture.metafile = QByteArray("emf");
    EXPECT_EQ(ClipboardTargets::offeredTargets(picture),
              (QByteArrayList{"image/png", "image/bmp", "image/x-emf",
                              "application/x-openoffice-emf;windows_formatname=\"Image EMF\""}));

    ClipboardContent files;
    files.files = QStringList{QStringLiteral("/tmp/a")};
    EXPECT_EQ(ClipboardTargets::offeredTargets(files),
              (QByteArrayList{"text/uri-list", "x-special/gnome-copied-files"}));
    // What the program offers maps back to the fields it filled.
    EXPECT_EQ(ClipboardTargets::formatsOf(ClipboardTargets::offeredTargets(files)),
              ClipboardFormats{F::FileList});
    EXPECT_EQ(ClipboardTargets::formatsOf(ClipboardTargets::offeredTargets(picture)),
              (ClipboardFormats{F::Bitmap, F::Metafile}));
}

} // namespace
