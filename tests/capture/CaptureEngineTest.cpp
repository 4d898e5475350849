/*
 * Drives CaptureEngine through CaptureFixture. Each test places simulated clipboard content with
 * copy() or copyText(), which delivers the change, then reads back the CLIPDATA rows and BLOBS
 * payloads with rows() and count(). Together the tests cover which clipboard format is chosen and
 * the type, name, address and payload it yields. They also cover duplicate and size rules, owners
 * that stop answering, secret copies, the gate and one-shot flags, rules added with addRule, and
 * the steps that end every copy. settings, flags and host are fixture state shared with the
 * engine: tests set them before copying and read them afterwards.
 */
#include "CaptureFixture.h"

#include "capture/SourceProbe.h"
#include "store/ClipNaming.h"
#include "support/TestPaths.h"

#include <QFile>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A solid-colour RGB32 picture; only its size matters, since it shows up in names such as Image 40
// x 30.
QImage picture(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A small RTF document whose visible words match the plain text paired with it in the rich-text
// cases.
const QByteArray kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0  world\\par}";

// Reads an EMF sample from the test fixtures; the pixel size in its header gives the expected
// Metafile name.
QByteArray emfFixture() {
    return readFixture(
        u"clipboard/lo-draw-gen/application_x-openoffice-emf_windows_formatname__Image_EMF_.bin"_s);
}

// Builds an HTML clipboard block: a Version, StartHTML and EndHTML header, an optional SourceURL
// line, then the markup. StartHTML is set to the header's length as ten zero-padded digits, so it
// points at the first byte of html; EndHTML stays zero.
QByteArray htmlBlock(const QByteArray &html, const QByteArray &sourceUrl) {
    QByteArray header = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n";
    if (!sourceUrl.isEmpty())
        header += "SourceURL:" + sourceUrl + "\r\n";
    // Placeholder and value are both ten digits, so the replacement keeps the header length and
    // the offset stays right. For example, with no SourceURL the header is 13 + 22 + 20 = 55
    // bytes, giving StartHTML:0000000055.
    const QByteArray start = QByteArray::number(header.size()).rightJustified(10, '0');
    header.replace("StartHTML:0000000000", QByteArray("StartHTML:" + start));
    return header + html;
}

using CaptureEngineTest = CaptureFixture;

// One row of the format table: the content placed on the clipboard and the row expected from it,
// with url as the address that row should carry.
struct FormatCase {
    const char *what;
    SimClipboardContent content;
    // Empty: nothing is stored.
    QString type;
    QString name;
    QString text; // payload text of text-like clips
    QString url;
};

// Fixes the order formats are tried in. Rich text counts only with its own text, else the bitmap
// is taken; text and bitmaps come before a file list. A refused text read ends the search, and an
// unreadable metafile stores nothing.
TEST_F(CaptureEngineTest, EachFormatBranchAndItsFallBacks) {
    SimClipboardContent rtfAndText;
    rtfAndText.richText = kRtf;
    rtfAndText.text = u"Hello bold world"_s;
    SimClipboardContent rtfAndBitmap;
    rtfAndBitmap.richText = kRtf;
    rtfAndBitmap.bitmap = picture(3, 2);
    SimClipboardContent rtfAlone;
    rtfAlone.richText = kRtf;
    SimClipboardContent text;
    // CR LF line ends are stored as plain LF in both the name and the payload.
    text.text = u"line one\r\nline two"_s;
    SimClipboardContent bitmap;
    bitmap.bitmap = picture(40, 30);
    SimClipboardContent metafile;
    metafile.metafile = emfFixture();
    SimClipboardContent files;
    // In the name, each path is followed by two blanks and the é shows as a blank; the payload
    // keeps the é and ends every path with a line break.
    files.files = QStringList{u"/home/u/a.txt"_s, u"/home/u/Bilder/é.png"_s, u"/tmp/c"_s};
    SimClipboardContent textBeatsFiles = files;
    textBeatsFiles.text = u"some text"_s;
    SimClipboardContent bitmapBeatsFiles = files;
    bitmapBeatsFiles.bitmap = picture(5, 6);
    SimClipboardContent refusedText;
    refusedText.text = u"never read"_s;
    // A bitmap is present too, yet nothing is expected to be stored, so a failed text read is not
    // followed by the later formats.
    refusedText.refused = {ClipboardFormat::UnicodeText};
    refusedText.bitmap = picture(5, 6);
    SimClipboardContent brokenMetafile;
    brokenMetafile.metafile = QByteArray("not a metafile");
    SimClipboardContent address;
    // Text that starts with a scheme gives the row an address cut at the first blank. A line break
    // is not a blank, so in the next case the address runs on to second.
    address.text = u"https://example.com/a?b=1 and more words"_s;
    SimClipboardContent addressWithBreak;
    addressWithBreak.text = u"ftp://host/x\nsecond line"_s;
    SimClipboardContent notAnAddress;
    notAnAddress.text = u" http://indented.example"_s;

    const FormatCase cases[] = {
        {"rich text with its text",
         rtfAndText,
         u"RTF"_s,
         u"Hello bold world"_s,
         u"Hello bold world"_s,
         {}},
        {"rich text without text falls back to the bitmap",
         rtfAndBitmap,
         u"Bitmap"_s,
         u"Image 3 x 2"_s,
         {},
         {}},
        {"rich text with nothing else", rtfAlone, {}, {}, {}, {}},
        {"text", text, u"Text"_s, u"line one\nline two"_s, u"line one\nline two"_s, {}},
        {"bitmap", bitmap, u"Bitmap"_s, u"Image 40 x 30"_s, {}, {}},
        {"metafile",
         metafile,
         u"Metafile"_s,
         ClipNaming::imageName(EmfHeader(emfFixture()).pixelSize()),
         {},
         {}},
        {"file list",
         files,
         u"Drop Files"_s,
         u"/home/u/a.txt  /home/u/Bilder/ .png  /tmp/c  "_s,
         u"/home/u/a.txt\n/home/u/Bilder/é.png\n/tmp/c\n"_s,
         {}},
        {"text comes before files", textBeatsFiles, u"Text"_s, u"some text"_s, u"some text"_s, {}},
        {"a bitmap comes before files", bitmapBeatsFiles, u"Bitmap"_s, u"Image 5 x 6"_s, {}, {}},
        {"text that cannot be read: later formats are not tried", refusedText, {}, {}, {}, {}},
        {"a metafile that does not read", brokenMetafile, {}, {}, {}, {}},
        {"an address up to the blank", address, u"Text"_s,
         u"https://example.com/a?b=1 and more words"_s,
         u"https://example.com/a?b=1 and more words"_s, u"https://example.com/a?b=1"_s},
        {"a line break does not end the address", addressWithBreak, u"Text"_s,
         u"ftp://host/x\nsecond line"_s, u"ftp://host/x\nsecond line"_s, u"ftp://host/x\nsecond"_s},
        {"the scheme must start the name",
         notAnAddress,
         u"Text"_s,
         u" http://indented.example"_s,
         u" http://indented.example"_s,
         {}},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables and the last stored text are cleared for each case; otherwise a repeated
        // text would be dropped as a duplicate of an earlier case.
        temp.store.execute(u"DELETE FROM CLIPDATA; DELETE FROM BLOBS"_s);
        flags.lastClipText.clear();
        copy(c.content);
        const QList<StoredRow> stored = rows();
        if (c.type.isEmpty()) {
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1);
        const StoredRow &row = stored.first();
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.url, c.url);
        // Every row carries the fixture editor window's title and category 1, and its size column
        // is the payload length as decimal text.
        EXPECT_EQ(row.window, u"notes.txt - Editor"_s);
        EXPECT_EQ(row.catId, 1);
        EXPECT_EQ(row.size, QString::number(row.payload.size()));
        EXPECT_FALSE(row.date.isEmpty());
        // A Bitmap payload is decoded to check that its pixel size matches the name; a Metafile
        // payload must be the EMF bytes unchanged; any other type must decode to the expected
        // text.
        if (c.type == u"Bitmap"_s) {
            ImageCache check;
            ASSERT_TRUE(check.loadBitmapPayload(row.payload));
            EXPECT_EQ(
                u"Image %1 x %2"_s.arg(check.pixelSize().width()).arg(check.pixelSize().height()),
                c.name);
        } else if (c.type == u"Metafile"_s) {
            EXPECT_EQ(row.payload, emfFixture());
        } else {
            EXPECT_EQ(payloadText(row.payload), c.text);
        }
    }
}

// HTML on the clipboard supplies its SourceURL as the address, and its markup without the trailing
// CR LF as the notes.
TEST_F(CaptureEngineTest, HtmlCopyGivesAddressAndNotes) {
    SimClipboardContent content;
    content.text = u"Page text"_s;
    content.html =
        htmlBlock("<html><body>Page <b>text</b></body></html>\r\n", "https://example.org/page");
    copy(content);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().url, u"https://example.org/page"_s);
    EXPECT_EQ(rows().first().notes, u"<html><body>Page <b>text</b></body></html>"_s);

    // From a window the browser rules name, the probe's address wins.
    flags.browserUrl = u"\"http://probe.example/\",\"Probe\""_s;
    desktop.windows().setTitle(editor, u"Page - Netscape"_s);
    content.text = u"Other text"_s;
    copy(content);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().last().url, flags.browserUrl);

    // AltIE only fills a missing address.
    settings.altIE = u"Surfer"_s;
    desktop.windows().setTitle(editor, u"Page - Surfer"_s);
    content.text = u"Third text"_s;
    copy(content);
    EXPECT_EQ(rows().last().url, u"https://example.org/page"_s);
    // Without the HTML block the copy has no address of its own, so the probe's address is filled
    // in for this window.
    content.html.reset();
    content.text = u"Fourth text"_s;
    copy(content);
    EXPECT_EQ(rows().last().url, flags.browserUrl);
}

// Text equal to the last stored text is dropped, so A A B A stores A B A, while pictures are
// stored on every copy. copyCount counts all six copies, stored or not.
TEST_F(CaptureEngineTest, RepeatedTextIsStoredOncePicturesEveryTime) {
    for (const QString &text : {u"A"_s, u"A"_s, u"B"_s, u"A"_s})
        copyText(text);
    SimClipboardContent image;
    image.bitmap = picture(4, 4);
    copy(image);
    copy(image);
    QStringList names;
    for (const StoredRow &row : rows())
        names.append(row.name);
    EXPECT_EQ(names, (QStringList{u"A"_s, u"B"_s, u"A"_s, u"Image 4 x 4"_s, u"Image 4 x 4"_s}));
    EXPECT_EQ(flags.lastClipText, u"A"_s);
    EXPECT_EQ(engine.copyCount(), 6);
}

// Each limit is measured from the payload the engine would build, textBytes from an EditCache with
// the default font and size. A limit equal to that size passes, one byte less refuses, and with
// the switch off the limit is not applied.
TEST_F(CaptureEngineTest, SizeLimitsPassAtTheLimitAndRefuseOneByteOver) {
    const QString text = u"limit test text"_s;
    EditCache measure;
    measure.setCapturedText(text, settings.defFont, settings.defSize);
    const qsizetype textBytes = measure.payload().size();
    ImageCache pictureMeasure;
    pictureMeasure.setBitmap(picture(20, 20));
    const qsizetype imageBytes = pictureMeasure.bitmapPayload().size();

    struct Case {
        const char *what;
        bool image;
        bool limitOn;
        qsizetype limit;
        bool stored;
    } cases[] = {
        {"text at the limit", false, true, textBytes, true},
        {"text one byte over", false, true, textBytes - 1, false},
        {"text over a limit that is off", false, false, textBytes - 1, true},
        {"picture at the limit", true, true, imageBytes, true},
        {"picture one byte over", true, true, imageBytes - 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        temp.store.execute(u"DELETE FROM CLIPDATA"_s);
        flags.lastClipText.clear();
        // Both switches and both limits are set together, so each case tests only the type it
        // copies.
        settings.ignoreText = settings.ignoreImage = c.limitOn;
        settings.textSize = settings.imageSize = int(c.limit);
        SimClipboardContent content;
        if (c.image)
            content.bitmap = picture(20, 20);
        else
            content.text = text;
        copy(content);
        EXPECT_EQ(rows().size(), c.stored ? 1 : 0);
    }
}

// Two copies of 8 MiB of text, the first with rich text as well, are refused under the text limit,
// and the small copy after them is still captured.
TEST_F(CaptureEngineTest, HugeCopyIsRefusedByTheLimitAndTheNextCopyIsCaptured) {
    settings.ignoreText = true;
    SimClipboardContent huge;
    huge.text = QString(8 * 1024 * 1024, u'x');
    huge.richText = QByteArray("{\\rtf1 ") + QByteArray(8 * 1024 * 1024, 'x') + "}";
    copy(huge);
    huge.richText.reset();
    copy(huge);
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);
    copyText(u"small"_s);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().name, u"small"_s);
}

// An owner that stops after sending its format list, or answers only after 1000 ms, yields no row,
// and no wait goes past CaptureEngine::kReadDeadline; the next copy is captured as usual.
TEST_F(CaptureEngineTest, OwnerThatStopsAnsweringFreezesNothing) {
    SimClipboardContent silent;
    silent.text = u"never arrives"_s;
    silent.answeredRequests = 1; // the list of formats, then silence
    copy(silent);
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);
    EXPECT_LE(desktop.clipboard().lastWait(), CaptureEngine::kReadDeadline);

    SimClipboardContent slow;
    slow.text = u"too slow"_s;
    slow.answerDelay = std::chrono::milliseconds(1000);
    copy(slow);
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);

    copyText(u"next copy"_s);
    EXPECT_EQ(rows().size(), 1);
}

// With file lists ignored, the files-only copy stores nothing, and the copy that also carries text
// yields exactly one Text row.
TEST_F(CaptureEngineTest, IgnoredFileListsStoreNothingEvenWithText) {
    settings.ignoreHdrops = true;
    SimClipboardContent content;
    content.files = QStringList{u"/tmp/a"_s};
    copy(content);
    content.files = QStringList{u"/tmp/b"_s};
    content.text = u"text after the files"_s; // text is tried first
    copy(content);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().type, u"Text"_s);
}

// A copy marked secret leaves both tables empty, keeps the previous lastClipText and never reaches
// the edit cache; the copy after it is stored normally.
TEST_F(CaptureEngineTest, SecretCopyIsNeverStored) {
    SimClipboardContent secret;
    secret.text = u"hunter2"_s;
    secret.secret = true;
    flags.lastClipText = u"before"_s;
    copy(secret);
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);
    EXPECT_EQ(count(u"BLOBS"_s), 0);
    EXPECT_EQ(flags.lastClipText, u"before"_s);
    EXPECT_NE(editCache.plainText(), u"hunter2"_s);
    copyText(u"after"_s);
    EXPECT_EQ(rows().size(), 1);
}

// Each case sets the capture switch, the one-shot skip and allow-own flags, the window in front
// and the clipboard owner, then checks whether one row was added. Both flags are cleared after
// every change whatever the outcome, and every change counts toward copyCount.
TEST_F(CaptureEngineTest, GateAndOneShotFlags) {
    // A window whose process id is this process's, so the engine takes it for one of the program's
    // own.
    const WindowHandle own = desktop.windows().createWindow(
        {u"Vellumbox"_s, u"MainWindow"_s, desktop.windows().ownProcessId()});
    // Who took the clipboard: another program, the program itself (a copy
    // in its own editor, made through the toolkit's clipboard), or nobody.
    enum Owner { OtherProgram, Program, Nobody };
    struct Case {
        const char *what;
        bool captureOn, skip, allowOwn, ownInFront, webShowing;
        Owner owner;
        bool stored;
    } cases[] = {
        {"plain copy", true, false, false, false, false, OtherProgram, true},
        {"capture off", false, false, false, false, false, OtherProgram, false},
        {"own write", true, true, false, false, false, OtherProgram, false},
        {"skip beats allow-own", true, true, true, true, false, Program, false},
        // Whose copy it is, the owner tells, not the window in front.
        {"another program's copy, own window in front", true, false, false, true, false,
         OtherProgram, true},
        {"own copy", true, false, false, true, false, Program, false},
        {"own copy, another window in front", true, false, false, false, false, Program, false},
        {"screen capture", true, false, true, true, false, Program, true},
        {"own web tab", true, false, false, true, true, Program, true},
        // With no owner to ask, the window in front stands for it.
        {"no owner, own window in front", true, false, false, true, false, Nobody, false},
        {"no owner, another window in front", true, false, false, false, false, Nobody, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.captureOn = c.captureOn;
        host.webShowing = c.webShowing;
        host.webAddress = u"https://web.tab/"_s;
        flags.skipNextCapture = c.skip;
        flags.allowOwnCapture = c.allowOwn;
        desktop.windows().setForeground(c.ownInFront ? own : editor);
        const qint64 before = count(u"CLIPDATA"_s);
        // A zero handle stands for a copy with no owner.
        const WindowHandle owner = c.owner == OtherProgram ? editor : c.owner == Program ? own : 0;
        desktop.clipboard().setFromOtherProgram(textContent(u"copy %1"_s.arg(++n)), owner);
        deliverAll();
        EXPECT_EQ(count(u"CLIPDATA"_s) - before, c.stored ? 1 : 0);
        EXPECT_FALSE(flags.skipNextCapture);
        EXPECT_FALSE(flags.allowOwnCapture);
        if (c.stored && c.webShowing) {
            EXPECT_EQ(rows().last().url, u"https://web.tab/"_s);
        }
    }
    EXPECT_EQ(engine.copyCount(), n);

    // The program's own write is told the same way, though it is not read
    // at the change: stored only when a screen capture asks for it.
    host.webShowing = false;
    desktop.windows().setForeground(editor);
    for (const bool allowOwn : {false, true}) {
        SCOPED_TRACE(allowOwn ? "own write of a screen capture" : "own write");
        flags.allowOwnCapture = allowOwn;
        const qint64 before = count(u"CLIPDATA"_s);
        ClipboardContent written;
        written.text = u"written %1"_s.arg(++n);
        ASSERT_TRUE(desktop.clipboard().write(written));
        deliverAll();
        EXPECT_EQ(count(u"CLIPDATA"_s) - before, allowOwn ? 1 : 0);
        EXPECT_FALSE(flags.allowOwnCapture);
    }
}

// The rules are added in this order, and the first that matches decides. The invoice text, which
// also holds secret and cat, is stored unchanged in category 2. The rule without folderName
// discards its copy, and the rewrite rule stores catText with every cat turned into dog.
TEST_F(CaptureEngineTest, RulesFileDiscardRewriteAndPaste) {
    RuleRecord toWork;
    toWork.name = u"to work"_s;
    toWork.field1 = u"0"_s, toWork.op1 = u"0"_s, toWork.val1 = u"invoice"_s;
    toWork.folderName = u"2"_s;
    toWork.pasteWin = u"Ledger"_s;
    RuleRecord drop;
    drop.name = u"drop"_s;
    drop.field1 = u"0"_s, drop.op1 = u"0"_s, drop.val1 = u"secret"_s;
    drop.pasteWin = u"Shredder"_s;
    RuleRecord rewrite;
    rewrite.name = u"rewrite"_s;
    rewrite.field1 = u"0"_s, rewrite.op1 = u"0"_s, rewrite.val1 = u"cat"_s;
    rewrite.folderName = u"1"_s;
    rewrite.repSrc = u"cat"_s;
    rewrite.repNew = u"dog"_s;
    addRule(toWork);
    addRule(drop);
    addRule(rewrite);

    copyText(u"invoice with a secret cat"_s); // the first matching rule decides
    copyText(u"secret stuff"_s);
    const QString catText = u"one cat, two cats"_s;
    copyText(catText);

    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].catId, 2);
    EXPECT_EQ(payloadText(stored[0].payload), u"invoice with a secret cat"_s);
    EXPECT_EQ(stored[1].catId, 1);
    EXPECT_EQ(stored[1].name, u"one dog, two dogs"_s);
    EXPECT_EQ(payloadText(stored[1].payload), u"one dog, two dogs"_s);
    // The size is the copy's, measured before the rewrite.
    EditCache measure;
    measure.setCapturedText(catText, settings.defFont, settings.defSize);
    EXPECT_EQ(stored[1].size, QString::number(measure.payload().size()));
    // A discarding rule still pastes.
    EXPECT_EQ(host.pastes, (QStringList{u"Ledger"_s, u"Shredder"_s}));
    EXPECT_TRUE(host.errors.isEmpty());
}

// Each case makes one copy fail at a different step and checks that the closing steps still run.
// host.finished counts up, the source probe's timer is enabled again, and allowOwnCapture is
// cleared. The broken rule still pastes once, for the first case.
TEST_F(CaptureEngineTest, EndStepsRunAfterEveryFailure) {
    SourceProbe probe(desktop.windows(), flags, settings, host);
    probe.start();
    engine.setSourceProbe(&probe);

    RuleRecord broken;
    broken.name = u"broken"_s;
    broken.field1 = u"0"_s, broken.op1 = u"0"_s, broken.val1 = u"bad"_s;
    broken.folderName = u"1"_s;
    broken.pasteWin = u"Target"_s;
    broken.repSrc = u"(unclosed"_s;
    broken.repNew = u"x"_s;
    addRule(broken);

    // The invalid repSrc pattern goes to an error box. A payload insert refused by a trigger goes
    // to the store failures. The missing BLOBS table that follows falls in the same failing run,
    // so nothing more is told.
    struct Case {
        const char *what;
        QString sql;
        QString text;
        QString error; // part of the message told
        bool database; // told as a refused copy, not in an error box
        bool told;     // false: a refusal of a run already told
    } cases[] = {
        {"an invalid pattern", {}, u"bad pattern"_s, {}, false, true},
        {"the payload write fails",
         u"CREATE TRIGGER refuse BEFORE INSERT ON BLOBS BEGIN SELECT RAISE(FAIL, 'no payloads'); END"_s,
         u"first text"_s, u"no payloads"_s, true, true},
        {"the payload table is gone",
         u"DROP TRIGGER refuse; DROP TABLE BLOBS"_s,
         u"second text"_s,
         {},
         true,
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sql.isEmpty())
            temp.store.execute(c.sql);
        host.errors.clear();
        host.storeFailures.clear();
        flags.skipNextCapture = false;
        // Set before each copy so the test can see that the closing steps clear it.
        flags.allowOwnCapture = true;
        copyText(c.text);
        ++n;
        // Each message goes to exactly one list, store failures for database refusals and errors
        // otherwise, and the other list must stay empty.
        const QStringList &told = c.database ? host.storeFailures : host.errors;
        EXPECT_TRUE((c.database ? host.errors : host.storeFailures).isEmpty());
        if (!c.told) {
            EXPECT_TRUE(told.isEmpty());
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().contains(c.error)) << told.first().toStdString();
        }
        EXPECT_EQ(count(u"CLIPDATA"_s), 0) << "never a record without its payload";
        EXPECT_EQ(host.finished, n);
        EXPECT_TRUE(probe.isTimerEnabled());
        EXPECT_FALSE(flags.allowOwnCapture);
    }
    EXPECT_EQ(host.pastes, QStringList{u"Target"_s});
}

// Five refused copies in a row produce one store-failure notice and no error boxes, though each
// copy still finishes. Once the trigger is gone, the next copy is stored and one recovery is told;
// a new refusal starts a new run that is told again.
TEST_F(CaptureEngineTest, RefusedCopiesAreToldOnceARunAndCaptureResumesByItself) {
    const QString refuse =
        u"CREATE TRIGGER refuse BEFORE INSERT ON BLOBS BEGIN SELECT RAISE(FAIL, 'disk full'); END"_s;
    temp.store.execute(refuse);
    for (int i = 0; i < 5; ++i)
        copyText(u"refused %1"_s.arg(i));
    EXPECT_EQ(host.storeFailures, QStringList{u"disk full"_s}) << "one notice for the run";
    EXPECT_TRUE(host.errors.isEmpty()) << "no error box per copy";
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);
    EXPECT_EQ(host.finished, 5);

    temp.store.execute(u"DROP TRIGGER refuse"_s);
    copyText(u"stored again"_s);
    EXPECT_EQ(count(u"CLIPDATA"_s), 1);
    EXPECT_EQ(host.storeRecoveries, 1);

    // A new run is told again.
    temp.store.execute(refuse);
    copyText(u"refused once more"_s);
    copyText(u"and again"_s);
    EXPECT_EQ(host.storeFailures.size(), 2);
    EXPECT_EQ(host.storeRecoveries, 1);
}

// The first copy is made while playWav is off, so exactly one play of the file is recorded, for
// the second copy.
TEST_F(CaptureEngineTest, CaptureSoundPlaysWhenSwitchedOn) {
    const QString wav = temp.dir.filePath(u"ding.wav"_s);
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    settings.wavFile = wav;
    copyText(u"quiet"_s);
    settings.playWav = true;
    copyText(u"loud"_s);
    EXPECT_EQ(desktop.sound().played(), QStringList{wav});
}

} // namespace
