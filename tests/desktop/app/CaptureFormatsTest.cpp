// Copies in the richer formats real programs offer, made while the program
// runs with a terminal of known title in front: browser HTML with its page
// address, a PNG picture, a file manager's file list, and copies filed by
// the user's rules.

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
using namespace Qt::Literals::StringLiterals;

namespace {

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

template <typename Condition> bool pollUntil(Condition condition, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

struct StoredClip {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString name, type, window, url, notes;
};

class CaptureFormatsOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && files.isValid());
        for (const char *folder : {"config", "data/Vellumbox", "cache", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override {
        for (QProcess *process : {&target, &program}) {
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
        }
        for (auto &owner : owners) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }

    QString database() const { return home.filePath(u"data/Vellumbox/vellumbox.db3"_s); }

    // Starts the program over whatever database the test prepared, then
    // brings a terminal titled "Capture Source" to the front: copies made
    // while the program's own window is in front are not captured.
    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VB_PROGRAM), {});
        ASSERT_TRUE(pollUntil([] {
            return !runTool(u"xdotool"_s,
                            {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
                        .isEmpty();
        })) << "no main window";

        target.start(u"xterm"_s, {u"-title"_s, u"Capture Source"_s, u"-e"_s, u"sleep"_s, u"120"_s});
        QString window;
        ASSERT_TRUE(pollUntil([&] {
            window = runTool(u"xdotool"_s,
                             {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Capture Source$"_s})
                         .split(u'\n', Qt::SkipEmptyParts)
                         .value(0);
            return !window.isEmpty();
        }));
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        ASSERT_TRUE(pollUntil([&] {
            return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window;
        })) << "the source window did not come to the front";
    }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        return file.fileName();
    }

    // Takes the clipboard with xclip, which serves one target until another
    // program takes the selection (its parent exits once it owns it).
    void copyWithXclip(const QStringList &arguments, const QByteArray &input = {}) {
        auto owner = std::make_unique<QProcess>();
        owner->start(u"xclip"_s, QStringList{u"-selection"_s, u"clipboard"_s} + arguments);
        ASSERT_TRUE(owner->waitForStarted(5000));
        owner->write(input);
        owner->closeWriteChannel();
        ASSERT_TRUE(owner->waitForFinished(5000));
        owners.push_back(std::move(owner));
    }

    void copyText(const QByteArray &text) { copyWithXclip({u"-t"_s, u"UTF8_STRING"_s}, text); }

    // Takes the clipboard with several targets at once, each TARGET=FILE.
    void copyTargets(const QStringList &offers) {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(VB_CLIP_OWNER), offers);
        ASSERT_TRUE(owner->waitForReadyRead(10000));
        ASSERT_TRUE(owner->readAllStandardOutput().contains("ready"));
        owners.push_back(std::move(owner));
    }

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

    QTemporaryDir home;
    QTemporaryDir files;
    QProcess program;
    QProcess target;
    std::vector<std::unique_ptr<QProcess>> owners;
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
