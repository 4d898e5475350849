// The conversion of a snapshot into the clip to store, on its own: plain
// snapshots in, the clip or the refusal out, no store and no desktop.
#include "capture/ClipComposer.h"
#include "store/ClipNaming.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using F = ClipboardFormat;
using Refusal = ClipComposer::Refusal;

// Used by the cases that pair rich text with text, with a bitmap, or with nothing at all.
const QByteArray kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0  world\\par}";

// A solid picture whose width and height are the only things the cases rely on, as in the expected
// names "Image 40 x 30" and "Image 5 x 6".
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// A recorded EMF payload. The metafile case derives its expected name from this header's pixel
// size through ClipNaming instead of writing the name out.
QByteArray emfFixture() {
    return readFixture(
        u"clipboard/lo-draw-gen/application_x-openoffice-emf_windows_formatname__Image_EMF_.bin"_s);
}

// A snapshot offering every format it holds a value for, and `unread`
// besides (offered, but not read).
ClipboardSnapshot offering(ClipboardSnapshot snapshot, const ClipboardFormats &unread = {}) {
    // Adds a format to `offered` for each member that holds a value, in this fixed order: text,
    // rich text, HTML, bitmap, metafile, files.
    const std::pair<bool, F> held[] = {
        {snapshot.text.has_value(), F::UnicodeText},  {snapshot.richText.has_value(), F::RichText},
        {snapshot.html.has_value(), F::Html},         {snapshot.bitmap.has_value(), F::Bitmap},
        {snapshot.metafile.has_value(), F::Metafile}, {snapshot.files.has_value(), F::FileList},
    };
    for (const auto &[present, format] : held) {
        if (present)
            snapshot.offered.append(format);
    }
    // Formats in `unread` are appended after the held ones with no value behind them. The
    // unread-text case uses this to offer UnicodeText next to a bitmap and expects the copy to be
    // refused as Unreadable.
    snapshot.offered.append(unread);
    return snapshot;
}

// An "HTML Format" block whose StartHTML points at `html`.
QByteArray htmlBlock(const QByteArray &html, const QByteArray &sourceUrl = {}) {
    // StartHTML is first written as ten zeros so that the header already has its final length. The
    // measured length is then written over the placeholder at the same width, so no offset moves.
    QByteArray header = "Version:0.9\r\nStartHTML:0000000000\r\n";
    if (!sourceUrl.isEmpty())
        header += "SourceURL:" + sourceUrl + "\r\n";
    // Worked example: without a SourceURL the header is 13 + 22 = 35 bytes, so it becomes
    // StartHTML:0000000035. With the 21-character address used below, the header grows by 33 bytes
    // to 68.
    const QByteArray start = QByteArray::number(header.size()).rightJustified(10, '0');
    header.replace("StartHTML:0000000000", QByteArray("StartHTML:" + start));
    return header + html;
}

// A snapshot holding only text, offered as UnicodeText alone; bitmapCopy does the same for a
// single picture.
ClipboardSnapshot textCopy(const QString &text) {
    ClipboardSnapshot snapshot;
    snapshot.text = text;
    return offering(snapshot);
}

ClipboardSnapshot bitmapCopy(const QImage &image) {
    ClipboardSnapshot snapshot;
    snapshot.bitmap = image;
    return offering(snapshot);
}

// Gives the composer its own caches and settings, so each case can inspect the payloads and plain
// text left in the EditCache and ImageCache. Each case can also check lastClipText, which the
// composer updates across calls.
class ClipComposerTest : public ::testing::Test {
protected:
    // Composes with rules that file everything in category 7 (or answer
    // `outcome`), remembering what they were shown.
    ClipComposer::Result compose(const ClipboardSnapshot &snapshot) {
        // The callback stands in for the rule engine. It records each clip it is shown and returns
        // whatever `outcome` holds at that moment, so a case assigns `outcome` before composing to
        // choose filing, discarding or rewriting.
        return composer.compose(snapshot, source, lastClipText,
                                [this](const RuleEngine::Clip &clip) {
                                    ruleCalls.append(clip);
                                    return outcome;
                                });
    }

    EditCache editCache;
    ImageCache imageCache;
    HeldSettings settings;
    ClipComposer composer{editCache, imageCache, settings};
    // The default source, an editor window with no web tab and no probed address. The address
    // cases replace it whole.
    ClipComposer::Source source{u"notes.txt - Editor"_s, u"EDITOR"_s, false, false, {}, {}};
    QString lastClipText;
    // Files every clip in category 7, which the first test asserts for each stored clip.
    RuleOutcome outcome{7, false, false, {}, {}, {}, false, {}};
    QList<RuleEngine::Clip> ruleCalls;
};

// For each accepted snapshot, checks its type and name, the source title as its window, category
// 7, and a size text equal to the byte count of the payload the composer left in the matching
// cache. It also checks that exactly one rule call saw the same name, title, kind and text.
TEST_F(ClipComposerTest, FirstOfferedFormatDecidesAndGivesNameTypeAndSize) {
    ClipboardSnapshot rtfAndText;
    rtfAndText.richText = kRtf;
    rtfAndText.text = u"Hello bold world"_s;
    ClipboardSnapshot rtfAndBitmap;
    rtfAndBitmap.richText = kRtf;
    rtfAndBitmap.bitmap = picture(3, 2);
    ClipboardSnapshot rtfAlone;
    rtfAlone.richText = kRtf;
    ClipboardSnapshot notRtf;
    notRtf.richText = QByteArray("plain words");
    notRtf.text = u"plain words"_s;
    ClipboardSnapshot metafile;
    metafile.metafile = emfFixture();
    ClipboardSnapshot brokenMetafile;
    brokenMetafile.metafile = QByteArray("not a metafile");
    ClipboardSnapshot files;
    files.files =
        QStringList{u"/home/u/a.txt"_s, u"/home/u/Bilder/é.png"_s, u"/tmp/"_s + QString(300, u'x')};
    ClipboardSnapshot textAndFiles = files;
    textAndFiles.text = u"some text"_s;
    ClipboardSnapshot bitmapAndFiles = files;
    bitmapAndFiles.bitmap = picture(5, 6);
    ClipboardSnapshot unreadText; // offered text that could not be read
    unreadText.bitmap = picture(5, 6);
    ClipboardSnapshot htmlOnly;
    htmlOnly.html = htmlBlock("<p>x</p>");
    ClipboardSnapshot secret;
    secret.text = u"hunter2"_s;
    secret.secret = true;

    // The third path is "/tmp/" plus 300 characters. Cut to 254, it keeps "/tmp/" plus 249, which
    // this builds for the expected text. The expected name joins the paths with two spaces, shows
    // the é as a space, and is cut to 200 characters.
    const QString longPath = u"/tmp/"_s + QString(249, u'x');
    struct Case {
        const char *what;
        ClipboardSnapshot snapshot;
        Refusal refusal;
        ClipType type;
        CaptureKind kind;
        QString name;
        QString text; // what the EditCache holds afterwards, for text-like clips
    } cases[] = {
        {"rich text with its text", offering(rtfAndText), Refusal::None, ClipType::Rtf,
         CaptureKind::RichText, u"Hello bold world"_s, u"Hello bold world"_s},
        {"rich text without text is taken as its picture",
         offering(rtfAndBitmap),
         Refusal::None,
         ClipType::Bitmap,
         CaptureKind::Image,
         u"Image 3 x 2"_s,
         {}},
        {"rich text with nothing else", offering(rtfAlone), Refusal::Unreadable, {}, {}, {}, {}},
        {"rich text that is not RTF: its text", offering(notRtf), Refusal::None, ClipType::Rtf,
         CaptureKind::RichText, u"plain words"_s, u"plain words"_s},
        {"text, line breaks as LF", textCopy(u"line one\r\nline two\rthree"_s), Refusal::None,
         ClipType::Text, CaptureKind::Text, u"line one\nline two\nthree"_s,
         u"line one\nline two\nthree"_s},
        {"text up to its NUL", textCopy(u"kept\0dropped"_s), Refusal::None, ClipType::Text,
         CaptureKind::Text, u"kept"_s, u"kept"_s},
        {"a name keeps 200 characters", textCopy(QString(250, u'n')), Refusal::None, ClipType::Text,
         CaptureKind::Text, QString(200, u'n'), QString(250, u'n')},
        {"bitmap",
         bitmapCopy(picture(40, 30)),
         Refusal::None,
         ClipType::Bitmap,
         CaptureKind::Image,
         u"Image 40 x 30"_s,
         {}},
        {"a null bitmap", bitmapCopy(QImage()), Refusal::Unreadable, {}, {}, {}, {}},
        {"metafile",
         offering(metafile),
         Refusal::None,
         ClipType::Metafile,
         CaptureKind::Image,
         ClipNaming::imageName(EmfHeader(emfFixture()).pixelSize()),
         {}},
        {"a metafile that does not read",
         offering(brokenMetafile),
         Refusal::Unreadable,
         {},
         {},
         {},
         {}},
        {"file list, paths cut to 254 characters", offering(files), Refusal::None,
         ClipType::DropFiles, CaptureKind::FileList,
         QString(u"/home/u/a.txt  /home/u/Bilder/ .png  "_s + longPath).left(200),
         u"/home/u/a.txt\n/home/u/Bilder/é.png\n"_s + longPath + u"\n"_s},
        {"text comes before files", offering(textAndFiles), Refusal::None, ClipType::Text,
         CaptureKind::Text, u"some text"_s, u"some text"_s},
        {"a bitmap comes before files",
         offering(bitmapAndFiles),
         Refusal::None,
         ClipType::Bitmap,
         CaptureKind::Image,
         u"Image 5 x 6"_s,
         {}},
        {"unread text: later formats are not tried",
         offering(unreadText, {F::UnicodeText}),
         Refusal::Unreadable,
         {},
         {},
         {},
         {}},
        {"no supported format", offering(htmlOnly), Refusal::NoFormat, {}, {}, {}, {}},
        {"a secret", offering(secret), Refusal::Secret, {}, {}, {}, {}},
    };
    // Each case starts from a known editor text and an empty image cache. A refusal can then be
    // seen to leave the editor alone, and the payload read back can only come from this case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that no case is taken as a repeat of the case before it.
        lastClipText.clear();
        ruleCalls.clear();
        editCache.setPlainText(u"held before"_s);
        imageCache.clear();
        const ClipComposer::Result result = compose(c.snapshot);
        EXPECT_EQ(result.refusal, c.refusal);
        if (c.refusal != Refusal::None) {
            EXPECT_FALSE(result.clip);
            EXPECT_TRUE(ruleCalls.isEmpty()) << "no rules for a copy refused before them";
            // Only the secret refusal is held to leaving both the editor text and the last-clip
            // text as they were.
            if (c.refusal == Refusal::Secret) {
                EXPECT_EQ(editCache.plainText(), u"held before"_s);
                EXPECT_TRUE(lastClipText.isEmpty());
            }
            continue;
        }
        ASSERT_TRUE(result.clip);
        const ClipToStore &clip = *result.clip;
        EXPECT_EQ(clip.type, c.type);
        EXPECT_EQ(clip.name, c.name);
        EXPECT_EQ(clip.window, source.title);
        EXPECT_EQ(clip.catId, 7);
        const bool image = c.kind == CaptureKind::Image;
        // Metafiles are read from the metafile payload and other pictures from the bitmap payload;
        // everything else comes from the EditCache.
        const QByteArray payload = c.type == ClipType::Metafile ? imageCache.metafilePayload()
                                   : image                      ? imageCache.bitmapPayload()
                                                                : editCache.payload();
        EXPECT_FALSE(payload.isEmpty());
        EXPECT_EQ(clip.sizeText, QString::number(payload.size()));
        // Pictures have no text, so the EditCache is compared only for text-like clips.
        if (!image) {
            EXPECT_EQ(editCache.plainText(), c.text);
        }
        // The rules see the clip's name, source, kind and text (none for
        // pictures).
        ASSERT_EQ(ruleCalls.size(), 1);
        EXPECT_EQ(ruleCalls[0].name, c.name);
        EXPECT_EQ(ruleCalls[0].title, source.title);
        EXPECT_EQ(ruleCalls[0].kind, c.kind);
        EXPECT_EQ(ruleCalls[0].text, image ? QString() : c.text);
    }
}

// With ignoreHdrops set, a file list alone is refused. Adding text lets the text be taken first,
// so the file-list setting no longer refuses the copy.
TEST_F(ClipComposerTest, FileListsIgnoredStoreNothingEvenWithLaterFormats) {
    settings.ignoreHdrops = true;
    ClipboardSnapshot files;
    files.files = QStringList{u"/tmp/a"_s};
    EXPECT_EQ(compose(offering(files)).refusal, Refusal::FileListsIgnored);
    // Text comes first, so it is still taken.
    files.text = u"text too"_s;
    EXPECT_EQ(compose(offering(files)).refusal, Refusal::None);
}

// The last text-like copy decides what is a repeat: a repeat is refused and
// leaves the editor as it was; pictures are never repeats and leave the text
// alone.
TEST_F(ClipComposerTest, DuplicateCheckComparesWithTheLastTextLikeCopy) {
    ClipboardSnapshot rtfA;
    rtfA.richText = "{\\rtf1\\ansi A\\par}";
    rtfA.text = u"A"_s;
    ClipboardSnapshot filesAB;
    filesAB.files = QStringList{u"/a"_s, u"/b"_s};
    struct Step {
        ClipboardSnapshot snapshot;
        Refusal refusal;
        QString lastAfter;
    } steps[] = {
        {textCopy(u"A"_s), Refusal::None, u"A"_s},
        {textCopy(u"A"_s), Refusal::Duplicate, u"A"_s},
        {textCopy(u"A\r\n"_s), Refusal::None, u"A\n"_s},
        {textCopy(u"A\n"_s), Refusal::Duplicate, u"A\n"_s},
        {bitmapCopy(picture(2, 2)), Refusal::None, u"A\n"_s},
        {bitmapCopy(picture(2, 2)), Refusal::None, u"A\n"_s},
        {textCopy(u"B"_s), Refusal::None, u"B"_s},
        {offering(rtfA), Refusal::None, u"A"_s},
        {textCopy(u"A"_s), Refusal::Duplicate, u"A"_s}, // rich or plain, the text counts
        {offering(filesAB), Refusal::None, u"/a\n/b\n"_s},
        {offering(filesAB), Refusal::Duplicate, u"/a\n/b\n"_s},
    };
    // The steps share lastClipText and run in order, so each expectation depends on the steps
    // before it. "A\r\n" is new because it becomes "A\n", which differs from "A"; the following
    // "A\n" then repeats it. The two bitmap steps leave "A\n" in place.
    int i = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(i++);
        // Setting a known text before each step shows what a duplicate leaves behind. Text repeats
        // keep "held before", while a file-list repeat empties the editor.
        editCache.setPlainText(u"held before"_s);
        const ClipComposer::Result result = compose(step.snapshot);
        EXPECT_EQ(result.refusal, step.refusal);
        EXPECT_EQ(lastClipText, step.lastAfter);
        if (step.refusal == Refusal::Duplicate) {
            // A file list's repeat restores an empty editor.
            EXPECT_EQ(editCache.plainText(), step.snapshot.files ? QString() : u"held before"_s);
        }
    }
}

// A size equal to the limit passes; a text refused by its limit still
// counts for the duplicate check.
TEST_F(ClipComposerTest, SizeLimitsPassAtTheLimitAndRefuseOneByteOver) {
    // The limits are measured rather than fixed. The payload sizes of this text and of a 20 x 20
    // picture are read from fresh caches, using the default font and size for the text. A case can
    // then set its limit to exactly that size or one byte under it.
    const QString text = u"limit test text"_s;
    EditCache measure;
    measure.setCapturedText(text, settings.defFont, settings.defSize);
    const int textBytes = int(measure.payload().size());
    ImageCache pictureMeasure;
    pictureMeasure.setBitmap(picture(20, 20));
    const int imageBytes = int(pictureMeasure.bitmapPayload().size());
    // A 100-character text with its RTF. Against a limit of 99 it shows that a rich copy is
    // refused by its character count too.
    ClipboardSnapshot hugeRtf;
    hugeRtf.richText = "{\\rtf1 " + QByteArray(100, 'x') + "}";
    hugeRtf.text = QString(100, u'x');

    // In these cases a limit takes effect when ignoreText or ignoreImage is set. With ignoreText
    // false, a text passes a 1-byte limit, and a picture with ignoreImage false passes it in the
    // same way.
    struct Case {
        const char *what;
        ClipboardSnapshot snapshot;
        bool ignoreText, ignoreImage;
        int limit;
        Refusal refusal;
        QString lastAfter;
    } cases[] = {
        {"text at the limit", textCopy(text), true, false, textBytes, Refusal::None, text},
        {"text one byte over", textCopy(text), true, false, textBytes - 1, Refusal::OverLimit,
         text},
        {"text over a limit that is off", textCopy(text), false, true, 1, Refusal::None, text},
        {"more characters than the limit: refused unread", textCopy(u"a\r\nb"_s), true, false, 3,
         Refusal::OverLimit, u"a\nb"_s},
        {"rich text with more characters than the limit", offering(hugeRtf), true, false, 99,
         Refusal::OverLimit, QString(100, u'x')},
        {"picture at the limit",
         bitmapCopy(picture(20, 20)),
         false,
         true,
         imageBytes,
         Refusal::None,
         {}},
        {"picture one byte over",
         bitmapCopy(picture(20, 20)),
         false,
         true,
         imageBytes - 1,
         Refusal::OverLimit,
         {}},
        {"picture over a limit that is off",
         bitmapCopy(picture(20, 20)),
         true,
         false,
         1,
         Refusal::None,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lastClipText.clear();
        ruleCalls.clear();
        settings.ignoreText = c.ignoreText;
        settings.ignoreImage = c.ignoreImage;
        // One number serves both limits, since each case turns on only one of them. In the fourth
        // case "a\r\nb" has four characters against a limit of 3, so it is refused. The last-clip
        // text still becomes "a\nb" for the duplicate check.
        settings.textSize = settings.imageSize = c.limit;
        const ClipComposer::Result result = compose(c.snapshot);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.clip.has_value(), c.refusal == Refusal::None);
        EXPECT_EQ(lastClipText, c.lastAfter);
        // The rules are consulted only for copies that pass every size check.
        EXPECT_EQ(ruleCalls.size(), c.refusal == Refusal::None ? 1 : 0);
    }
}

// Swaps in one rule outcome per case and checks the refusal, the stored name, the category, the
// prompt flag, and what the EditCache holds afterwards. The same outcome is checked across filing,
// discarding, a replacement pattern that fails, text rewriting, and a picture.
TEST_F(ClipComposerTest, RuleOutcomeFilesDiscardsAndRewrites) {
    const QString catText = u"one cat, two cats"_s;
    EditCache measure;
    measure.setCapturedText(catText, settings.defFont, settings.defSize);
    // The expected size is that of the copy as captured. The rewritten case expects this size even
    // though its text becomes "one dog, two dogs".
    const QString copySize = QString::number(measure.payload().size());
    ClipboardSnapshot html;
    html.text = catText;
    html.html = htmlBlock("<p>a cat</p>");

    struct Case {
        const char *what;
        ClipboardSnapshot snapshot;
        RuleOutcome outcome;
        Refusal refusal;
        QString name;
        QString text; // the EditCache's afterwards
    } cases[] = {
        {"filed with a prompt",
         textCopy(catText),
         {2, false, true, u"Ledger"_s, {}, {}, true, {}},
         Refusal::None,
         catText,
         catText},
        {"discarded",
         textCopy(catText),
         {0, true, false, u"Shredder"_s, {}, {}, true, {}},
         Refusal::Discarded,
         {},
         catText},
        {"rewritten: text and name, plain, the copy's size",
         offering(html),
         {2, false, false, {}, {u"cat"_s}, {u"dog"_s}, true, {}},
         Refusal::None,
         u"one dog, two dogs"_s,
         u"one dog, two dogs"_s},
        {"a pattern that fails: nothing stored, nothing rewritten",
         textCopy(catText),
         {2, false, false, u"Target"_s, {u"(unclosed"_s}, {u"x"_s}, true, {}},
         Refusal::ReplacementFailed,
         {},
         catText},
        {"pictures are not rewritten",
         bitmapCopy(picture(2, 2)),
         {2, false, false, {}, {u"Image"_s}, {u"Picture"_s}, true, {}},
         Refusal::None,
         u"Image 2 x 2"_s,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lastClipText.clear();
        editCache.clear();
        outcome = c.outcome;
        const ClipComposer::Result result = compose(c.snapshot);
        EXPECT_EQ(result.refusal, c.refusal);
        // The paste window is the caller's to act on, stored or not.
        EXPECT_EQ(result.outcome.pasteWin, c.outcome.pasteWin);
        // Only the failed replacement reports an error message; a discard is refused without one.
        EXPECT_EQ(result.error.isEmpty(), c.refusal != Refusal::ReplacementFailed);
        // The discard and failed-replacement cases expect the captured text to stay in the editor,
        // not rewritten. The picture case has no text to check.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(editCache.plainText(), c.text);
        }
        if (c.refusal != Refusal::None) {
            EXPECT_FALSE(result.clip);
            continue;
        }
        ASSERT_TRUE(result.clip);
        EXPECT_EQ(result.clip->name, c.name);
        EXPECT_EQ(result.clip->catId, c.outcome.catId);
        EXPECT_EQ(result.clip->prompt, c.outcome.prompt);
        // Sizes are compared only for snapshots that carry text; the picture's size follows its
        // bitmap payload instead.
        if (c.snapshot.text) {
            EXPECT_EQ(result.clip->sizeText, copySize);
        }
        // The notes come from the copy's HTML as they stand. The rewritten case still expects "a
        // cat" here, while its name and text read "dog".
        EXPECT_EQ(result.clip->notes, c.snapshot.html ? u"<p>a cat</p>"_s : QString());
    }
}

// All cases share one HTML block carrying a SourceURL and one probe string, which is expected back
// unchanged whenever it becomes the address. settings.altIE is set to the word that the AltIE
// cases' window titles end with.
TEST_F(ClipComposerTest, PageAddressFromTheCopyTheBrowserOrTheName) {
    const QByteArray withUrl = htmlBlock("<p>x</p>", "https://page.example/");
    const QString probed = u"\"http://probe.example/\",\"Probe\""_s;
    settings.altIE = u"Surfer"_s;
    struct Case {
        const char *what;
        QString text;
        bool html;
        ClipComposer::Source source;
        QString url;
    } cases[] = {
        {"the copy's SourceURL",
         u"a"_s,
         true,
         {u"Editor"_s, {}, false, false, {}, probed},
         u"https://page.example/"_s},
        {"a Netscape window: the probe's address wins",
         u"b"_s,
         true,
         {u"Page - Netscape"_s, {}, false, false, {}, probed},
         probed},
        {"an Opera process",
         u"c"_s,
         true,
         {u"Page"_s, u"OPERA.EXE"_s, false, false, {}, probed},
         probed},
        {"AltIE only fills a missing address",
         u"d"_s,
         true,
         {u"Page - Surfer"_s, {}, false, false, {}, probed},
         u"https://page.example/"_s},
        {"AltIE without one",
         u"e"_s,
         false,
         {u"Page - Surfer"_s, {}, false, false, {}, probed},
         probed},
        {"the program's own web tab",
         u"f"_s,
         false,
         {u"Vellumbox"_s, {}, true, true, u"https://web.tab/"_s, probed},
         u"https://web.tab/"_s},
        {"the web tab, another window in front",
         u"g"_s,
         false,
         {u"Editor"_s, {}, false, true, u"https://web.tab/"_s, probed},
         {}},
        {"a name that starts with an address, to the blank",
         u"https://example.com/a?b=1 and more"_s,
         false,
         {u"Editor"_s, {}, false, false, {}, {}},
         u"https://example.com/a?b=1"_s},
        {"the scheme must start the name",
         u" http://indented.example"_s,
         false,
         {u"Editor"_s, {}, false, false, {}, {}},
         {}},
        {"the copy's own address beats the name's",
         u"mailto:x@y.example"_s,
         true,
         {u"Editor"_s, {}, false, false, {}, {}},
         u"https://page.example/"_s},
    };
    // Going by the cases: a Netscape title or an Opera process takes the probe over the SourceURL.
    // An AltIE window takes the probe only when the copy has no SourceURL. The web tab gives its
    // address only in the case flagged as the program's own window in front. A name starting with
    // a scheme gives the address up to the first blank, unless the copy carries its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardSnapshot snapshot;
        snapshot.text = c.text;
        if (c.html)
            snapshot.html = withUrl;
        // Each case replaces the source whole, so no field carries over from the case before.
        source = c.source;
        const ClipComposer::Result result = compose(offering(snapshot));
        ASSERT_TRUE(result.clip);
        EXPECT_EQ(result.clip->url, c.url);
        ASSERT_EQ(ruleCalls.size(), 1);
        EXPECT_EQ(ruleCalls.takeFirst().url, c.url) << "the rules see the address";
    }
}

} // namespace
