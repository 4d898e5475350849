/*
 * Replays copies recorded from real programs through the same SnapshotReader path the X11 backend
 * uses, offers the decoded snapshot on the simulated clipboard, and checks what capture stores.
 * replay answers each target from the recording's answers map. copyRecorded moves the snapshot's
 * fields into SimClipboardContent and calls copy, so each test runs load, replay and copy in that
 * order. The tests then read the stored rows back through the fixture and compare type, name,
 * payload, URL and notes against the snapshot that was offered.
 */
#include "CaptureFixture.h"

#include "platform/x11/SnapshotReader.h"
#include "x11/RecordedCopy.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Real programs' copies, decoded as the X11 backend decodes them and offered
// through the simulated clipboard.
class RecordedCopyCaptureTest : public CaptureFixture {
protected:
    // The snapshot the backend would take of the recorded copy.
    static ClipboardSnapshot replay(const RecordedCopy &recorded) {
        using F = ClipboardFormat;
        ClipboardSnapshot snapshot;
        // The lambda answers each target SnapshotReader asks for from the recording rather than
        // from a live selection owner, so only targets present in recorded.answers come back with
        // status Ok.
        SnapshotReader::read(
            recorded.targets,
            {F::RichText, F::Html, F::UnicodeText, F::Bitmap, F::Metafile, F::FileList},
            [&recorded](const QByteArray &target) {
                // For a target the recording lacks, the reply keeps its default-constructed fields
                // and carries no data.
                SnapshotReader::Reply reply;
                if (const auto it = recorded.answers.constFind(target);
                    it != recorded.answers.cend()) {
                    reply.status = SnapshotReader::Status::Ok;
                    // The reply's type repeats the requested target, as an owner answering with
                    // that same type would.
                    reply.type = target;
                    reply.data = *it;
                }
                return reply;
            },
            snapshot);
        return snapshot;
    }

    // Copies the recorded copy in another program's window; returns what
    // the owner offered.
    ClipboardSnapshot copyRecorded(const char *folder) {
        const ClipboardSnapshot snapshot = replay(RecordedCopy::load(QString::fromLatin1(folder)));
        SimClipboardContent content;
        content.text = snapshot.text;
        content.richText = snapshot.richText;
        content.html = snapshot.html;
        content.bitmap = snapshot.bitmap;
        content.metafile = snapshot.metafile;
        content.files = snapshot.files;
        content.secret = snapshot.secret;
        // When the recording is marked secret, the offered text is replaced with arbitrary text.
        // The secret flag passed along in content is what must keep it out of the store, which
        // PasswordManagerCopiesAreNeverStored checks.
        if (snapshot.secret)
            content.text = u"whatever the owner would hand out"_s;
        copy(content);
        // Returns the decoded snapshot rather than what was stored, so tests can compare the two.
        return snapshot;
    }
};

TEST_F(RecordedCopyCaptureTest, WriterCopyBecomesRichTextWithItsText) {
    const ClipboardSnapshot offered = copyRecorded("lo-writer-gen");
    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].type, u"RTF"_s);
    ASSERT_TRUE(offered.text);
    // The stored name must be a prefix of the offered plain text. Each non-empty line of that
    // text, once trimmed, must also appear in the RTF payload.
    EXPECT_TRUE(offered.text->startsWith(stored[0].name));
    const QString text = payloadText(stored[0].payload);
    for (const QString &line : offered.text->split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(line.trimmed())) << line.toStdString();
    EXPECT_TRUE(stored[0].payload.startsWith("{\\rtf1"));
}

TEST_F(RecordedCopyCaptureTest, BrowserCopiesCarryTheirPageAddresses) {
    const struct {
        const char *folder;
        QString url;
        QString type;
    } cases[] = {
        {"firefox", u"file:///home/user/clipsamples/www/page.html"_s, u"Text"_s},
        {"chromium", u"file:///home/user/clipsamples/www/page.html"_s, u"Text"_s},
        {"chromium-image", u"file:///home/user/clipsamples/www/page.html"_s, u"Bitmap"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        // For one browser recording, the expected URL is read from that recording's own source-URL
        // bytes and trimmed, instead of taken from the literal in cases.
        const QString expectedUrl =
            c.folder == QByteArrayView("chromium")
                ? QString::fromUtf8(readFixture(u"clipboard/chromium/chromium_x-source-url.bin"_s))
                      .trimmed()
                : c.url;
        copyRecorded(c.folder);
        // Each case checks the last row, which is the one this copy added.
        const StoredRow row = rows().last();
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.url, expectedUrl);
        EXPECT_FALSE(row.notesNull) << "the HTML part becomes the notes";
        // The notes must begin with markup, which shows the HTML flavor, not the plain text,
        // became the notes.
        EXPECT_TRUE(row.notes.startsWith(u'<')) << row.notes.left(40).toStdString();
    }
}

TEST_F(RecordedCopyCaptureTest, FileManagerCopyBecomesDropFiles) {
    copyRecorded("pcmanfm-copy");
    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].type, u"Drop Files"_s);
    // The file-list payload holds one path per line, each ending in a newline. Spaces and
    // non-ASCII characters in the paths are kept as they are.
    EXPECT_EQ(payloadText(stored[0].payload), u"/home/user/clipsamples/files/sub dir\n"
                                              "/home/user/clipsamples/files/Grüße €.txt\n"
                                              "/home/user/clipsamples/files/plain.txt\n"
                                              "/home/user/clipsamples/files/report 2024.txt\n"_s);
    // The name stays on a single line even though the payload lists four paths.
    EXPECT_FALSE(stored[0].name.contains(u'\n'));
}

TEST_F(RecordedCopyCaptureTest, PasswordManagerCopiesAreNeverStored) {
    for (const char *folder : {"keepassxc-password", "keepassxc-after-autoclear"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(copyRecorded(folder).secret);
    }
    // Both secret copies must leave the clip and payload tables empty. The ordinary copy that
    // follows shows capture still works, giving exactly one row.
    EXPECT_EQ(count(u"CLIPDATA"_s), 0);
    EXPECT_EQ(count(u"BLOBS"_s), 0);
    copyRecorded("featherpad-qt5");
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(RecordedCopyCaptureTest, OfficePicturesAndTextEditors) {
    const struct {
        const char *folder;
        QString type;
    } cases[] = {
        {"lo-draw-gen", u"Bitmap"_s},
        {"lo-calc-gen", u"RTF"_s},
        {"mousepad", u"Text"_s},
        {"qt6-qtextedit-probe", u"Text"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        copyRecorded(c.folder);
        const StoredRow row = rows().last();
        EXPECT_EQ(row.type, c.type);
        // The size column holds the payload's byte count as decimal text.
        EXPECT_EQ(row.size, QString::number(row.payload.size()));
    }
    // Each of the four cases adds exactly one row.
    EXPECT_EQ(rows().size(), 4);
}

} // namespace
