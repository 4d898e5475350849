// Copies in the richer formats real programs offer, made while the program
// runs with a terminal of known title in front: browser HTML with its page
// address, a PNG picture, a file manager's file list, and copies filed by
// the user's rules.

#include "ProgramSession.h"
#include "store/ClipStore.h"
#include "store/RtfReader.h"
#include "store/SettingsStore.h"
#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct StoredClip {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString name, type, window, url, notes;
};

class CaptureFormatsOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && files.isValid());
        // Tests may prepare the database before the program starts.
        ASSERT_TRUE(QDir().mkpath(home.path(u"data/Vellumbox"_s)));
    }

    void TearDown() override {
        stopProcess(target);
        stopProcess(program);
    }

    QString database() const { return home.database(); }

    // Starts the program over whatever database the test prepared, then
    // brings a terminal titled "Capture Source" to the front, the window the
    // copies come from.
    void start() {
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
        ASSERT_FALSE(startSourceTerminal(target).isEmpty())
            << "the source window did not come to the front";
    }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        return file.fileName();
    }

    void copyWithXclip(const QStringList &arguments, const QByteArray &input = {}) {
        ASSERT_TRUE(owners.copyWithXclip(arguments, input));
    }
    void copyText(const QByteArray &text) { ASSERT_TRUE(owners.copyText(text)); }
    void copyTargets(const QStringList &offers) { ASSERT_NE(owners.copyTargets(offers), nullptr); }

    std::vector<StoredClip> clips() {
        ClipStore store;
        store.open(database());
        std::vector<StoredClip> out;
        Cursor cursor = store.query(
            u"SELECT ROWID, CatID, Name, Type, Window, URL, Notes FROM CLIPDATA ORDER BY ROWID"_s);
        while (cursor.step())
            out.push_back({cursor.int64(0), cursor.int64(1), cursor.text(2), cursor.text(3),
                           cursor.text(4), cursor.text(5), cursor.text(6)});
        return out;
    }

    std::optional<StoredClip> clipWhere(const std::function<bool(const StoredClip &)> &match) {
        for (const StoredClip &clip : clips())
            if (match(clip))
                return clip;
        return std::nullopt;
    }

    // Waits for the clip named `name` to be committed.
    std::optional<StoredClip> waitForClip(const QString &name) {
        std::optional<StoredClip> found;
        pollUntil([&] {
            return (found = clipWhere([&](const StoredClip &c) { return c.name == name; }))
                .has_value();
        });
        return found;
    }

    QByteArray payload(qint64 clipId) {
        ClipStore store;
        store.open(database());
        return store.readPayload(clipId);
    }

    ProgramHome home;
    QTemporaryDir files;
    QProcess program;
    QProcess target;
    ClipboardOwners owners;
};

TEST_F(CaptureFormatsOnTheDesktop, BrowserHtmlCopiesKeepTheirPageAddressAndHtmlAsNotes) {
    start();
    const struct {
        const char *folder;
        const char *addressTarget;
    } browsers[] = {
        {"chromium", "chromium/x-source-url"}, // ASCII
        {"firefox", "text/x-moz-url-priv"},    // UTF-16LE without a mark
    };
    for (const auto &browser : browsers) {
        SCOPED_TRACE(browser.folder);
        const QString folder = u"clipboard/"_s + QLatin1String(browser.folder) + u'/';
        const auto offer = [&](const QString &target, const QString &file) -> QString {
            return target + u'=' + vb::test::fixturePath(folder + file);
        };
        const QString address = QLatin1String(browser.addressTarget);
        QString addressFile = address;
        addressFile.replace(u'/', u'_');
        const qint64 before = clips().empty() ? 0 : clips().back().id;
        copyTargets(
            {offer(u"text/html"_s, u"text_html.bin"_s), offer(address, addressFile + u".bin"_s),
             offer(u"UTF8_STRING"_s, u"UTF8_STRING.bin"_s), offer(u"STRING"_s, u"STRING.bin"_s)});

        std::optional<StoredClip> clip;
        ASSERT_TRUE(pollUntil([&] {
            return (clip = clipWhere([&](const StoredClip &c) {
                        return c.id > before && c.name.contains(u"Heading One"_s);
                    }))
                .has_value();
        })) << "the browser copy was not stored";
        EXPECT_EQ(clip->type, u"Text"_s);
        EXPECT_EQ(clip->window, u"Capture Source"_s);
        EXPECT_EQ(clip->url, u"file:///home/user/clipsamples/www/page.html"_s);
        EXPECT_EQ(clip->notes,
                  QString::fromUtf8(vb::test::readFixture(folder + u"text_html.bin"_s)).trimmed());
        EXPECT_TRUE(clip->name.contains(u"Gr\u00fc\u00dfe \u20ac"_s)) << clip->name.toStdString();

        // The next browser offers the same text: another copy in between
        // keeps it from being taken for a repeat.
        const QByteArray between = "between browsers after " + QByteArray(browser.folder);
        copyText(between);
        ASSERT_TRUE(waitForClip(QString::fromUtf8(between)));
    }
}

TEST_F(CaptureFormatsOnTheDesktop, APngCopyBecomesABitmapClipNamedAfterItsSize) {
    start();
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 11, 128));
    const QString png = files.filePath(u"picture.png"_s);
    ASSERT_TRUE(image.save(png, "PNG"));
    copyWithXclip({u"-t"_s, u"image/png"_s, u"-i"_s, png});

    const std::optional<StoredClip> clip = waitForClip(u"Image 37 x 23"_s);
    ASSERT_TRUE(clip) << "no picture clip; clips: " << clips().size();
    EXPECT_EQ(clip->type, u"Bitmap"_s);
    EXPECT_EQ(clip->window, u"Capture Source"_s);
    const QByteArray bytes = payload(clip->id);
    ASSERT_TRUE(bytes.startsWith("BM")) << bytes.left(16).toHex().toStdString();
    const QImage stored = QImage::fromData(bytes, "BMP");
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_EQ(stored.pixel(36, 22), image.pixel(36, 22));
    EXPECT_EQ(stored.pixel(0, 0), image.pixel(0, 0));
}

TEST_F(CaptureFormatsOnTheDesktop, AFileManagerCopyOfThreeFilesBecomesDropFiles) {
    start();
    // As file managers offer them: CRLF between entries, none after the
    // last, a NUL at the end; a blank in a name percent-encoded.
    const QStringList paths = {writeFile(u"first.txt"_s, "1"), writeFile(u"with blank.txt"_s, "2"),
                               writeFile(u"third.dat"_s, "3")};
    QByteArray list;
    for (const QString &path : paths)
        list += (list.isEmpty() ? "" : "\r\n") + QUrl::fromLocalFile(path).toEncoded();
    list += '\0';
    ASSERT_TRUE(list.contains("with%20blank.txt"));
    copyTargets({u"text/uri-list="_s + writeFile(u"uri-list"_s, list)});

    // The name lists the paths with each line break as a blank.
    const std::optional<StoredClip> clip = waitForClip(paths.join(u"  "_s) + u"  "_s);
    ASSERT_TRUE(clip) << "no file-list clip; last stored: "
                      << (clips().empty() ? std::string() : clips().back().name.toStdString());
    EXPECT_EQ(clip->type, u"Drop Files"_s);
    EXPECT_EQ(clip->window, u"Capture Source"_s);
    EXPECT_EQ(RtfReader::plainText(payload(clip->id)), paths.join(u'\n') + u'\n');
}

TEST_F(CaptureFormatsOnTheDesktop, RulesWrittenBeforeStartFileOrDropCopies) {
    // The Trash, the default category and one more; the saved tree is
    // missing, so the program builds it from these rows.
    {
        ClipStore store;
        store.open(database());
        store.createTables();
        for (const QString &name : {u"Trash"_s, u"Vellumbox"_s, u"Invoices"_s})
            store.execute(
                u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES(0, ?, 'N00000')"_s,
                {name});
        SettingsStore settings(store);
        settings.set(u"TrashCat40"_s, u"1"_s);
        settings.set(u"DefCat40"_s, u"2"_s);
        // Rule one: text contains "invoice" and the window is the terminal
        // (values compared trimmed and with ASCII letters folded): file in 3.
        // Rule two: text contains "drop me": ignore the clip altogether.
        const QString insert = u"INSERT INTO RULES (Name, Field1, Op1, Val1, Field2, Op2, Val2, "
                               u"Logic, FolderName, Prompt, PasteWin, RepSrc, RepNew) "
                               u"VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, '0', '', '', '')"_s;
        store.execute(insert, {u"Invoices from the terminal"_s, u"0"_s, u"0"_s, u" INVOICE "_s,
                               u"1"_s, u"2"_s, u"capture source"_s, u"1"_s, u"3"_s});
        store.execute(insert, {u"Never keep"_s, u"0"_s, u"0"_s, u"drop me"_s, u""_s, u""_s, u""_s,
                               u"0"_s, u""_s});
        settings.set(u"RuleSeq"_s, u"Invoices from the terminal\r\nNever keep"_s);
    }
    start();

    // Each copy stays on the clipboard until it has been read: a copy taken
    // over before that would be lost, not dropped by the rule.
    copyText("please drop me");
    QThread::msleep(500);
    copyText("Invoice 42 for March");
    const std::optional<StoredClip> invoice = waitForClip(u"Invoice 42 for March"_s);
    ASSERT_TRUE(invoice) << "the filed copy was not stored";
    EXPECT_EQ(invoice->categoryId, 3);
    copyText("an ordinary line");
    const std::optional<StoredClip> ordinary = waitForClip(u"an ordinary line"_s);
    ASSERT_TRUE(ordinary) << "the last copy was not stored";
    EXPECT_EQ(ordinary->categoryId, 2) << "an unmatched copy goes to the default category";
    EXPECT_FALSE(clipWhere([](const StoredClip &c) { return c.name.contains(u"drop me"_s); }))
        << "a copy the rule ignores was stored";
}

} // namespace
