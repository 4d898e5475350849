/*
 * Exercises how the capture engine stores clipboard content, using the shared CaptureFixture. It
 * covers append mode joining new text onto the category's newest clip, notes taken from an HTML
 * block or a comment prompt, storing from the edit cache, and a failed append. Each test copies
 * content into the simulated clipboard and then reads rows back from CLIPDATA and BLOBS. It also
 * checks what the host was told through host.stored, host.commentPrompts and host.storeFailures.
 */
#include "CaptureFixture.h"

#include "support/TestPaths.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using ClipStoringTest = CaptureFixture;

TEST_F(ClipStoringTest, AppendJoinsTheNewestClipOfTheCategory) {
    copyText(u"one"_s);
    // Kept for comparison: the joined row must keep this id, name and date while its payload and
    // size change.
    const StoredRow first = rows().first();
    host.appendMode = true;
    copyText(u"two"_s);

    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(payloadText(stored[0].payload), u"one\ntwo"_s);
    // Size is the joined payload's byte count written as text, so it differs from the size of the
    // one-word clip.
    EXPECT_EQ(stored[0].size, QString::number(stored[0].payload.size()));
    EXPECT_NE(stored[0].size, first.size);
    EXPECT_EQ(stored[0].name, u"one"_s);
    EXPECT_EQ(stored[0].date, first.date);
    // Joining rewrites the one payload in place; no second blob is added.
    EXPECT_EQ(count(u"BLOBS"_s), 1);
    ASSERT_EQ(host.stored.size(), 2);
    EXPECT_FALSE(host.stored[1].inserted);
    EXPECT_EQ(host.stored[1].clipId, first.id);

    // Pictures are never appended.
    SimClipboardContent image;
    // Append mode is still on, yet the picture is inserted as a new Bitmap row and the host is
    // told of an insert.
    image.bitmap = QImage(2, 2, QImage::Format_RGB32);
    image.bitmap->fill(Qt::blue);
    copy(image);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1].type, u"Bitmap"_s);
    EXPECT_TRUE(host.stored.last().inserted);
}

// Only text joins a text clip: a picture's or a file list's payload read as
// text and rewritten under its old type would be lost.
TEST_F(ClipStoringTest, AppendJoinsOnlyATextClipAndNeverRewritesOthers) {
    SimClipboardContent bitmap;
    bitmap.bitmap = QImage(3, 2, QImage::Format_RGB32);
    bitmap.bitmap->fill(Qt::red);
    SimClipboardContent metafile;
    metafile.metafile = readFixture(
        u"clipboard/lo-draw-gen/application_x-openoffice-emf_windows_formatname__Image_EMF_.bin"_s);
    SimClipboardContent files;
    files.files = QStringList{u"/home/u/a.txt"_s, u"/tmp/b.png"_s};
    SimClipboardContent rtf;
    rtf.richText = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 rich \\b text\\b0\\par}");
    rtf.text = u"rich text"_s;

    struct Case {
        const char *what;
        SimClipboardContent newest;
        QString type;
        bool joins;
    } cases[] = {
        {"a bitmap", bitmap, u"Bitmap"_s, false},
        {"a metafile", metafile, u"Metafile"_s, false},
        {"a file list", files, u"Drop Files"_s, false},
        {"rich text", rtf, u"RTF"_s, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied so that each case starts with its own clip as the category's
        // newest and only row.
        temp.store.execute(u"DELETE FROM CLIPDATA; DELETE FROM BLOBS"_s);
        host.appendMode = false;
        copy(c.newest);
        const QList<StoredRow> before = rows();
        ASSERT_EQ(before.size(), 1);
        ASSERT_EQ(before[0].type, c.type);

        host.appendMode = true;
        // A different text each round, so that no copy repeats the one before.
        const QString text = u"appended %1"_s.arg(++n);
        copyText(text);
        const QList<StoredRow> after = rows();
        EXPECT_EQ(after[0].type, c.type);
        if (c.joins) {
            ASSERT_EQ(after.size(), 1);
            // The RTF row joins on its plain text, 'rich text', and keeps the RTF type.
            EXPECT_EQ(payloadText(after[0].payload), u"rich text\n"_s + text);
            EXPECT_FALSE(host.stored.last().inserted);
        } else {
            // A refused join leaves the old payload and size exactly as they were and stores the
            // text as its own Text row.
            EXPECT_EQ(after[0].payload, before[0].payload);
            EXPECT_EQ(after[0].size, before[0].size);
            ASSERT_EQ(after.size(), 2);
            EXPECT_EQ(after[1].type, u"Text"_s);
            EXPECT_EQ(payloadText(after[1].payload), text);
            EXPECT_TRUE(host.stored.last().inserted);
        }
    }
}

TEST_F(ClipStoringTest, AppendIntoAnEmptyCategoryStoresTheFirstClip) {
    // With append on but no clip in the category yet, the copy is inserted rather than joined.
    host.appendMode = true;
    copyText(u"first words"_s);
    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(payloadText(stored[0].payload), u"first words"_s);
    EXPECT_TRUE(host.stored.first().inserted);
}

TEST_F(ClipStoringTest, NotesFromHtmlOrFromThePrompt) {
    RuleRecord ask;
    ask.name = u"ask"_s;
    ask.field1 = u"0"_s, ask.op1 = u"0"_s, ask.val1 = u"ask"_s;
    ask.folderName = u"1"_s;
    ask.prompt = u"1"_s;
    addRule(ask);
    const QByteArray block = "Version:0.9\r\nStartHTML:0000000035\r\n<p>html part</p>";

    struct Case {
        const char *what;
        QString text;
        bool html;
        std::optional<QString> comments;
        bool notesNull;
        QString notes;
        int prompts;
    } cases[] = {
        {"html part without a prompt", u"plain copy"_s, true, {}, false, u"<p>html part</p>"_s, 0},
        {"OK writes the comments", u"ask me"_s, true, u"my comment"_s, false, u"my comment"_s, 1},
        {"the close box writes nothing", u"ask again"_s, true, std::nullopt, true, {}, 1},
        {"no html, no prompt", u"bare copy"_s, false, {}, true, {}, 0},
    };
    // Only 'ask me' and 'ask again' contain the rule's value, so only they prompt. In 'ask again'
    // the prompt takes the place of the HTML part, and closing it leaves the notes null.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // host.comments is the prompt's answer, with std::nullopt for the close box; the counter
        // is reset so that each case counts only its own prompts.
        host.comments = c.comments;
        host.commentPrompts = 0;
        SimClipboardContent content;
        content.text = c.text;
        if (c.html)
            content.html = block;
        copy(content);
        const StoredRow row = rows().last();
        EXPECT_EQ(row.name, c.text);
        EXPECT_EQ(row.notesNull, c.notesNull);
        EXPECT_EQ(row.notes, c.notes);
        EXPECT_EQ(host.commentPrompts, c.prompts);
    }
}

TEST_F(ClipStoringTest, StoreClipFromTheScratchHolderForOtherCommands) {
    editCache.setPlainText(u"Welcome to the program"_s);
    // The payload comes from editCache, while size '123' is stored as given rather than measured,
    // and the category is the 2 passed in.
    const qint64 id = engine.storeClip(
        {u"Welcome"_s, u"123"_s, u"Vellumbox"_s, ClipType::Text, {}, 2, {}, false});
    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].catId, 2);
    EXPECT_EQ(stored[0].size, u"123"_s);
    EXPECT_EQ(payloadText(stored[0].payload), u"Welcome to the program"_s);
    ASSERT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.stored[0].catId, 2);
    EXPECT_EQ(host.stored[0].dateText, stored[0].date);
}

TEST_F(ClipStoringTest, FailedAppendChangesNothing) {
    copyText(u"kept"_s);
    const StoredRow before = rows().first();
    host.appendMode = true;
    // RAISE(FAIL) makes every update fail, so the append is refused. Its message must reach the
    // host, and the row and the blob count must stay as they were.
    temp.store.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON CLIPDATA BEGIN "
                       "SELECT RAISE(FAIL, 'no updates'); END"_s);
    copyText(u"lost"_s);
    ASSERT_EQ(host.storeFailures.size(), 1);
    EXPECT_TRUE(host.storeFailures.first().contains(u"no updates"_s));
    const StoredRow after = rows().first();
    EXPECT_EQ(after.payload, before.payload);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(count(u"BLOBS"_s), 1);
}

} // namespace
