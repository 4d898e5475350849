/*
 * Runs X11Clipboard against a live X server, with xclip, a helper that serves fixture files
 * (VB_CLIP_OWNER), a Qt program that copies (VB_QT_COPY) and raw xcb requestors as the other side.
 * The fixture waits for the clipboard to have no owner, creates the clipboard and counts every
 * message its handler gets in updates and messages, which the tests wait on. The tests cover
 * reading each kind of content, size limits, secrets and deadlines, a change reader that reads
 * each copy on the watcher at the moment it is made, serving written content target by target
 * (MULTIPLE included), and the clipboard manager role.
 */
#include "platform/x11/X11Clipboard.h"

#include "DesktopProcess.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;
using vb::ClipboardContent;
using vb::ClipboardFormat;
using vb::ClipboardFormats;
using vb::ClipboardMessage;
using vb::ClipboardSnapshot;
using vb::ManagerClaim;
using vb::X11Clipboard;
using vb::test::clipboardOwner;
using vb::test::DesktopProcess;
using vb::test::fixturePath;
using vb::test::readFixture;
using vb::test::readWithXclip;
using vb::test::selectionOwner;
using vb::test::waitUntil;
using F = ClipboardFormat;

namespace {

// All six formats: the default for snapshot(), so that a test sees everything an owner offers.
const ClipboardFormats everything = {F::RichText, F::Html,     F::UnicodeText,
                                     F::Bitmap,   F::Metafile, F::FileList};

// The helper is started with TARGET=FILE arguments; the tests wait for it to print "ready", and
// its output holds one "request TARGET" line for each request it gets, which some tests check.
// With --silent it gets requests but never answers them.
QString clipOwner() {
    return QStringLiteral(VB_CLIP_OWNER);
}

// For example fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin") gives "UTF8_STRING="
// followed by the fixture's full path.
QString fixtureArg(const char *target, const char *fixture) {
    return QString::fromLatin1(target) + QLatin1Char('=') +
           fixturePath(QString::fromLatin1(fixture));
}

// A picture of random pixels: its PNG is about as large as its pixels, so a
// size in pixels gives a transfer of a known size.
QImage noisePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes each run produce the same picture.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QByteArray pngOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save leaves bytes empty, which the size check on the written file then catches.
    image.save(&buffer, "PNG");
    return bytes;
}

bool samePixels(const QImage &a, const QImage &b) {
    // Both sides are converted to RGB32, so a decoder that returns another format (an alpha format
    // for a PNG, say) still compares equal when the pixels match.
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Another client: its own connection and an input-only window to request
// selections with.
class OtherRequestor {
public:
    // When the connection fails no window is made and m_window stays XCB_NONE; the destructor
    // still disconnects, as xcb requires even for a connection in error.
    OtherRequestor()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        if (!isValid())
            return;
        m_window = xcb_generate_id(m_connection);
        // A 1x1 input-only window that is never mapped: it names the requestor and holds the
        // properties that answers are written to.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window,
                          xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root, 0, 0, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~OtherRequestor() { xcb_disconnect(m_connection); }
    OtherRequestor(const OtherRequestor &) = delete;
    OtherRequestor &operator=(const OtherRequestor &) = delete;

    bool isValid() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t window() const { return m_window; }
    // only_if_exists is 0, so a name that is new to the server is created; XCB_NONE only when the
    // request fails.
    xcb_atom_t atom(const char *name) const {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
};

class X11ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        // The previous test's owner may still be going away.
        ASSERT_TRUE(waitUntil([] { return clipboardOwner() == 0; }));
        clipboard = std::make_unique<X11Clipboard>();
        ASSERT_TRUE(clipboard->isValid());
        // The handler expects only update messages; updates counts them and messages keeps each
        // one, so tests can check order, sequence numbers and what the watcher read.
        clipboard->setMessageHandler([this](const ClipboardMessage &message) {
            EXPECT_EQ(message.type, ClipboardMessage::ClipboardUpdate);
            ++updates;
            messages.append(message);
        });
        ASSERT_TRUE(clipboard->addFormatListener());
        ASSERT_FALSE(clipboard->hasViewerChain());
        // The application window owns the clipboard after a write and the manager selection after
        // a claim; the tests compare clipboardOwner() with it.
        ASSERT_NE(clipboard->applicationWindow(), 0u);
    }

    // Waits for the change notification that follows `before` updates and
    // checks that the sequence number moved with it.
    void expectOneChange(int before, quint32 sequenceBefore) {
        ASSERT_TRUE(waitUntil([&] { return updates > before; }));
        // Equality, not just more, catches a change that is notified twice.
        EXPECT_EQ(updates, before + 1);
        EXPECT_EQ(clipboard->sequenceNumber(), sequenceBefore + 1);
    }

    ClipboardSnapshot snapshot(const ClipboardFormats &wanted = everything) {
        return clipboard->snapshot(wanted, X11Clipboard::RecommendedDeadline);
    }

    // Reads the text of each change the moment it happens, as the capture's
    // reader does, within `deadline`.
    void readTextAtEachChange(std::chrono::milliseconds deadline) {
        ASSERT_TRUE(
            clipboard->setChangeReader([deadline](vb::ClipboardReader &reader, vb::WindowSystem &) {
                vb::ClipboardChange change;
                change.snapshot = reader.snapshot({F::UnicodeText}, deadline);
                return change;
            }));
    }

    // Starts xclip offering `text` from a file (nothing on its standard
    // input, which would wait for the event loop) and waits, without running
    // the event loop, until it owns the clipboard.
    std::unique_ptr<DesktopProcess> copyWithoutTheEventLoop(const QByteArray &text) {
        // The counter gives each copy a file of its own in the temporary directory: 1, 2, 3 and so
        // on.
        const QString file = dir.filePath(QString::number(++files));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        const quint32 before = clipboardOwner();
        auto xclip = std::make_unique<DesktopProcess>(QStringLiteral("xclip"),
                                                      QStringList{QStringLiteral("-selection"),
                                                                  QStringLiteral("clipboard"),
                                                                  QStringLiteral("-quiet"), file});
        QElapsedTimer waited;
        waited.start();
        // Polls the owner every 2 ms for up to 10 s without running Qt's event loop, so the
        // program's notifications stay queued meanwhile.
        while (clipboardOwner() == before && waited.elapsed() < 10000)
            QThread::msleep(2);
        // On a timeout the failure is recorded but the process is still returned, so the caller's
        // checks go on.
        EXPECT_NE(clipboardOwner(), before) << "xclip did not take the clipboard";
        return xclip;
    }

    std::unique_ptr<X11Clipboard> clipboard;
    int updates = 0;
    QList<ClipboardMessage> messages;
    int files = 0;
    QTemporaryDir dir;
};

TEST_F(X11ClipboardTest, TextCopiedByXclipIsNotifiedAndRead) {
    // The characters take two, three and four bytes in UTF-8, and the newline checks that line
    // breaks come through.
    const QString text =
        QStringLiteral("Gr\u00fc\u00dfe \u20ac \u65e5\u672c\u8a9e \U0001F600\nline two");
    const int before = updates;
    const quint32 sequence = clipboard->sequenceNumber();
    DesktopProcess xclip(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
        text.toUtf8());
    expectOneChange(before, sequence);

    const ClipboardSnapshot copy = snapshot();
    EXPECT_TRUE(copy.complete);
    EXPECT_FALSE(copy.secret);
    EXPECT_EQ(copy.sequence, clipboard->sequenceNumber());
    EXPECT_TRUE(copy.isOffered(F::UnicodeText));
    EXPECT_EQ(copy.text, text);
    // xclip offers only text, so asking for the formats alone gives just UnicodeText.
    EXPECT_EQ(clipboard->offeredFormats(X11Clipboard::RecommendedDeadline),
              ClipboardFormats{F::UnicodeText});
}

struct BrowserCase {
    const char *name;
    const char *folder;
    const char *urlTarget;
};

class BrowserCopies : public X11ClipboardTest, public testing::WithParamInterface<BrowserCase> {};

TEST_P(BrowserCopies, HtmlBlockCarriesThePageAddress) {
    const BrowserCase &c = GetParam();
    const QString base = QStringLiteral("clipboard/") + QString::fromLatin1(c.folder);
    // The fixture file is named after the target with '/' made '_': "chromium/x-source-url"
    // becomes "chromium_x-source-url".
    const QString urlFile =
        QString::fromLatin1(c.urlTarget).replace(QLatin1Char('/'), QLatin1Char('_'));
    const int before = updates;
    DesktopProcess owner(
        clipOwner(),
        {QStringLiteral("text/html=") + fixturePath(base + QStringLiteral("/text_html.bin")),
         QString::fromLatin1(c.urlTarget) + QLatin1Char('=') +
             fixturePath(base + QLatin1Char('/') + urlFile + QStringLiteral(".bin")),
         QStringLiteral("UTF8_STRING=") + fixturePath(base + QStringLiteral("/UTF8_STRING.bin"))});
    // The helper prints "ready" once it serves, so waiting for the change only then cannot mistake
    // an earlier event for its copy.
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));

    EXPECT_EQ(clipboard->offeredFormats(X11Clipboard::RecommendedDeadline),
              (ClipboardFormats{F::UnicodeText, F::Html}));
    const ClipboardSnapshot copy = snapshot();
    EXPECT_TRUE(copy.complete);
    ASSERT_TRUE(copy.html);
    // The page address comes from the URL target, not from the html data: the HTML block puts it
    // in a SourceURL header line, and the page's html follows at the end.
    EXPECT_TRUE(
        copy.html->contains("\r\nSourceURL:file:///home/user/clipsamples/www/page.html\r\n"));
    EXPECT_TRUE(copy.html->endsWith(readFixture(base + QStringLiteral("/text_html.bin"))));
    EXPECT_EQ(copy.text, QString::fromUtf8(readFixture(base + QStringLiteral("/UTF8_STRING.bin"))));
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserCopies,
                         testing::Values(BrowserCase{"Firefox", "firefox", "text/x-moz-url-priv"},
                                         BrowserCase{"Chromium", "chromium",
                                                     "chromium/x-source-url"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(X11ClipboardTest, PicturesArriveWholeIncludingIncrSizedOnes) {
    // A small PNG from a browser, and a 2 MB one that xclip sends in pieces.
    const QString large = dir.filePath(QStringLiteral("large.png"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(noisePicture(1024, 680)));
    }
    // Checks that the written picture really is as large as the transfer the comment above calls
    // for.
    ASSERT_GT(QFileInfo(large).size(), 2000000);
    // Each copy takes the selection from the one before, which is still
    // running: one change each.
    std::vector<std::unique_ptr<DesktopProcess>> copies;
    for (const QString &path :
         {fixturePath(QStringLiteral("clipboard/chromium-image/image_png.bin")), large}) {
        SCOPED_TRACE(path.toStdString());
        const int before = updates;
        const quint32 sequence = clipboard->sequenceNumber();
        // The process stays in the vector, so each xclip runs until the next copy takes the
        // selection, and all of them end with the test.
        copies.push_back(std::make_unique<DesktopProcess>(
            QStringLiteral("xclip"),
            QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-quiet"),
                        path}));
        expectOneChange(before, sequence);
        const ClipboardSnapshot copy = snapshot();
        EXPECT_TRUE(copy.complete);
        // image/png is read as a picture, so Bitmap is the only format offered.
        EXPECT_EQ(copy.offered, ClipboardFormats{F::Bitmap});
        ASSERT_TRUE(copy.bitmap);
        EXPECT_TRUE(samePixels(*copy.bitmap, QImage(path, "PNG")));
    }
}

TEST_F(X11ClipboardTest, TransfersOverTheLimitAreRefused) {
    X11Clipboard::Limits limits;
    // 1 << 20 is 1,048,576 bytes, about half of the PNG of more than 2,000,000 bytes written
    // below.
    limits.maxTransferBytes = 1 << 20;
    // The limited clipboard has no message handler; the fixture's clipboard keeps running beside
    // it, and its updates count tells when xclip has taken the selection.
    X11Clipboard limited(limits, nullptr);
    ASSERT_TRUE(limited.isValid());
    const QString large = dir.filePath(QStringLiteral("large.png"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(noisePicture(1024, 680)));
    }
    int before = updates;
    DesktopProcess big(QStringLiteral("xclip"),
                       {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-quiet"),
                        large});
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    const ClipboardSnapshot refused =
        limited.snapshot(everything, X11Clipboard::RecommendedDeadline);
    EXPECT_TRUE(refused.isOffered(F::Bitmap));
    EXPECT_FALSE(refused.bitmap);
    // Refusing an oversized transfer is not a failed read: the picture is still listed as offered
    // and the snapshot is complete, only without the bitmap.
    EXPECT_TRUE(refused.complete);

    // The abandoned transfer does not spill into the next one.
    before = updates;
    DesktopProcess small(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
        "small");
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    // Reads "small" only if no leftover pieces of the refused transfer get mixed into this read.
    EXPECT_EQ(limited.snapshot(everything, X11Clipboard::RecommendedDeadline).text,
              QStringLiteral("small"));
}

TEST_F(X11ClipboardTest, FileListsAreReadWithoutTouchingTheCutMarker) {
    const int before = updates;
    // The fixture offers the file list twice: as a URI list and as a target whose first line marks
    // copy or cut.
    DesktopProcess owner(clipOwner(),
                         {fixtureArg("text/uri-list", "clipboard/pcmanfm-cut/text_uri-list.bin"),
                          fixtureArg("x-special/gnome-copied-files",
                                     "clipboard/pcmanfm-cut/x-special_gnome-copied-files.bin")});
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    const ClipboardSnapshot copy = snapshot();
    EXPECT_EQ(copy.offered, ClipboardFormats{F::FileList});
    ASSERT_TRUE(copy.files);
    EXPECT_EQ(
        *copy.files,
        (QStringList{QStringLiteral("/home/user/clipsamples/files/sub dir"),
                     QStringLiteral("/home/user/clipsamples/files/Gr\u00fc\u00dfe \u20ac.txt"),
                     QStringLiteral("/home/user/clipsamples/files/plain.txt"),
                     QStringLiteral("/home/user/clipsamples/files/report 2024.txt")}));
    // Everything the owner was asked, once it is gone.
    owner.kill();
    // Only TARGETS and the URI list were asked for; the target that carries the cut marker was
    // never requested.
    EXPECT_EQ(owner.output(), "ready\nrequest TARGETS\nrequest text/uri-list\n");
}

TEST_F(X11ClipboardTest, RichTextIsReadAsRtf) {
    const int before = updates;
    DesktopProcess owner(clipOwner(),
                         {fixtureArg("text/rtf", "clipboard/lo-writer-gen/text_rtf.bin"),
                          fixtureArg("UTF8_STRING", "clipboard/lo-writer-gen/UTF8_STRING.bin")});
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    const ClipboardSnapshot copy = snapshot();
    ASSERT_TRUE(copy.richText);
    EXPECT_EQ(*copy.richText,
              readFixture(QStringLiteral("clipboard/lo-writer-gen/text_rtf.bin")).chopped(1));
    EXPECT_EQ(copy.text, QString::fromUtf8(readFixture(
                             QStringLiteral("clipboard/lo-writer-gen/UTF8_STRING.bin"))));
}

TEST_F(X11ClipboardTest, SecretCopiesAreNotRead) {
    const int before = updates;
    DesktopProcess owner(
        clipOwner(), {fixtureArg("text/plain", "clipboard/keepassxc-password/text_plain.bin"),
                      fixtureArg("UTF8_STRING", "clipboard/keepassxc-password/UTF8_STRING.bin"),
                      fixtureArg("x-kde-passwordManagerHint",
                                 "clipboard/keepassxc-password/x-kde-passwordManagerHint.bin")});
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    const ClipboardSnapshot copy = snapshot();
    // The owner offers a password-manager hint target; its presence marks the copy as secret.
    EXPECT_TRUE(copy.secret);
    EXPECT_TRUE(copy.complete);
    EXPECT_TRUE(copy.isOffered(F::UnicodeText));
    EXPECT_FALSE(copy.text);
    owner.kill();
    // Only the hint was asked for after TARGETS: neither text target was ever requested from the
    // owner.
    EXPECT_EQ(owner.output(), "ready\nrequest TARGETS\nrequest x-kde-passwordManagerHint\n");
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsOnlyTheDeadline) {
    const int before = updates;
    DesktopProcess owner(clipOwner(),
                         {QStringLiteral("--silent"),
                          fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin")});
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));

    bool timerFired = false;
    // The 20 ms timer falls due while the 600 ms snapshot waits, and it fires afterwards only if
    // the event loop is free again.
    QTimer::singleShot(20ms, [&] { timerFired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    const ClipboardSnapshot copy = clipboard->snapshot(everything, 600ms);
    const qint64 took = elapsed.elapsed();
    EXPECT_FALSE(copy.complete);
    EXPECT_FALSE(copy.text);
    // For a 600 ms deadline the read must take at least 550 ms and less than 2,600 ms.
    EXPECT_GE(took, 550);
    EXPECT_LT(took, 600 + 2000) << "the snapshot must give up at its deadline";
    // The loop runs on at once: the timer that fell due meanwhile fires.
    EXPECT_TRUE(waitUntil([&] { return timerFired; }, 1s));

    // The next owner is read normally.
    const int next = updates;
    DesktopProcess xclip(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
        "after");
    ASSERT_TRUE(waitUntil([&] { return updates > next; }));
    // The silent owner is still running, yet the next owner's text is read in full.
    EXPECT_EQ(snapshot().text, QStringLiteral("after"));
}

TEST_F(X11ClipboardTest, OwnerExitIsAChangeAndLeavesNothing) {
    const int before = updates;
    DesktopProcess owner(clipOwner(),
                         {fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin")});
    ASSERT_TRUE(owner.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    const quint32 sequence = clipboard->sequenceNumber();
    owner.kill();
    // The owner's copy was change before + 1; its exit must be exactly one more change, with the
    // next sequence number.
    expectOneChange(before + 1, sequence);
    const ClipboardSnapshot empty = snapshot();
    EXPECT_TRUE(empty.complete);
    // With no owner left, nothing is offered and the empty snapshot counts as complete.
    EXPECT_TRUE(empty.offered.isEmpty());
    EXPECT_FALSE(empty.text);
}

// The UI thread is blocked (a commit, a dialog) while copies come and go:
// each is read by the watcher the moment it is made, and handed over in
// order once the event loop runs again.
TEST_F(X11ClipboardTest, CopiesMadeWhileTheEventLoopIsBlockedAreReadAtTheirChange) {
    // From now on each change is read on the watcher as it happens, and its result arrives with
    // the message.
    readTextAtEachChange(X11Clipboard::RecommendedDeadline);
    const quint32 sequence = clipboard->sequenceNumber();
    std::vector<std::unique_ptr<DesktopProcess>> owners;
    for (const char *text : {"first blocked copy", "second blocked copy", "third blocked copy"}) {
        owners.push_back(copyWithoutTheEventLoop(text));
        // Each owner leaves as soon as the next one takes the clipboard.
        QThread::msleep(100);
    }
    // All three copies were made while the event loop was not running, so the handler has not run
    // yet.
    EXPECT_EQ(updates, 0) << "nothing is delivered outside the event loop";
    ASSERT_TRUE(waitUntil([&] { return updates >= 3; }));
    ASSERT_EQ(messages.size(), 3);
    const QString expected[] = {QStringLiteral("first blocked copy"),
                                QStringLiteral("second blocked copy"),
                                QStringLiteral("third blocked copy")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ClipboardMessage &message = messages[i];
        // Each copy gets the next number: sequence + 1, + 2 and + 3.
        EXPECT_EQ(message.sequence, sequence + 1 + quint32(i));
        ASSERT_TRUE(message.change && message.change->snapshot);
        EXPECT_TRUE(message.change->snapshot->complete);
        EXPECT_EQ(message.change->snapshot->text, expected[i]);
    }

    // The program's own write is not read by the watcher: it is notified
    // inside write(), with the next number.
    ClipboardContent own;
    own.text = QStringLiteral("own write");
    ASSERT_TRUE(clipboard->write(own));
    // Without running the event loop, the own write is already the fourth message.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[3].sequence, sequence + 4);
    // The message carries no change: the watcher did not read the program's own write.
    EXPECT_FALSE(messages[3].change);
    QCoreApplication::processEvents();
    // After the event loop runs, the server's report that the program now owns the clipboard does
    // not count as a fifth update.
    EXPECT_EQ(updates, 4) << "heard once";
}

// While the watcher waits for an owner that never answers, two more copies
// are made: the first of them is already gone when the watcher gets to it,
// and is left unread rather than read from its successor.
TEST_F(X11ClipboardTest, ACopySupersededBeforeItCouldBeReadIsLeftUnread) {
    // The watcher may wait up to 3 s for each read, so the silent owner keeps it busy while the
    // next two copies are made.
    readTextAtEachChange(3000ms);
    DesktopProcess silent(clipOwner(),
                          {QStringLiteral("--silent"),
                           fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin")});
    QElapsedTimer waited;
    waited.start();
    // Waits without the event loop until the silent owner holds the clipboard.
    while (clipboardOwner() == 0 && waited.elapsed() < 10000)
        QThread::msleep(2);
    const auto gone = copyWithoutTheEventLoop("superseded copy");
    const auto last = copyWithoutTheEventLoop("last copy");
    // Both copies must be made within 2.5 s of the start, well before the watcher's 3 s wait for
    // the silent owner ends.
    ASSERT_LT(waited.elapsed(), 2500) << "too slow to overtake the watcher's wait";
    ASSERT_TRUE(waitUntil([&] { return updates >= 3; }));
    ASSERT_EQ(messages.size(), 3);
    for (const ClipboardMessage &message : messages)
        ASSERT_TRUE(message.change && message.change->snapshot);
    EXPECT_FALSE(messages[0].change->snapshot->complete) << "the silent owner";
    // The superseded copy gets an incomplete snapshot with no text rather than the text of its
    // successor, "last copy".
    EXPECT_FALSE(messages[1].change->snapshot->complete);
    EXPECT_FALSE(messages[1].change->snapshot->text);
    EXPECT_TRUE(messages[2].change->snapshot->complete);
    EXPECT_EQ(messages[2].change->snapshot->text, QStringLiteral("last copy"));
}

// An owner that was asked and then lost the clipboard without answering (it
// hangs, or it went as the next copy came) holds up the reading of the next
// copies only for a moment: a copy that stands for a while is read, though
// the first read's deadline is far from over.
TEST_F(X11ClipboardTest, AnAskedOwnerReplacedWithoutAnsweringDoesNotHoldUpTheNextCopies) {
    readTextAtEachChange(5000ms);
    DesktopProcess silent(clipOwner(),
                          {QStringLiteral("--silent"),
                           fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin")});
    // The TARGETS request in the silent owner's log shows that the watcher is inside its first
    // read.
    ASSERT_TRUE(silent.waitForOutput("request TARGETS")) << "the watcher is waiting for it";
    QElapsedTimer made;
    made.start();
    const auto second = copyWithoutTheEventLoop("second copy");
    // The second copy stands for 800 ms, long enough to be read while the first read's 5 s
    // deadline is far from over.
    QThread::msleep(800);
    const auto third = copyWithoutTheEventLoop("third copy");
    // Both copies must be made within 4 s, so the 5 s deadline of the first read is still running.
    ASSERT_LT(made.elapsed(), 4000) << "too slow: the first read's deadline would be over";
    ASSERT_TRUE(waitUntil([&] { return updates >= 3; }));
    ASSERT_EQ(messages.size(), 3);
    for (const ClipboardMessage &message : messages)
        ASSERT_TRUE(message.change && message.change->snapshot);
    EXPECT_FALSE(messages[0].change->snapshot->complete) << "the silent owner";
    EXPECT_EQ(messages[1].change->snapshot->text, QStringLiteral("second copy"));
    EXPECT_EQ(messages[2].change->snapshot->text, QStringLiteral("third copy"));
}

// The next copy is made between the first copy's TARGETS and its text: the
// server routes the text request to the new owner, and that answer must not
// pass for the first copy's content.
TEST_F(X11ClipboardTest, ACopyReplacedWhileItIsReadIsNotReadFromItsSuccessor) {
    std::unique_ptr<DesktopProcess> successor;
    int reads = 0;
    // The reader runs on the watcher at every change, the copies' exits at
    // the end included: the watcher stops before what it uses goes away.
    const auto stopWatcher = qScopeGuard([&] { clipboard.reset(); });
    // The reader runs on the watcher thread and shares reads and successor with the test; the
    // guard is declared after them, so the watcher stops before they go away.
    ASSERT_TRUE(clipboard->setChangeReader([&](vb::ClipboardReader &reader, vb::WindowSystem &) {
        vb::ClipboardChange change;
        const ClipboardFormats offered = reader.offeredFormats(X11Clipboard::RecommendedDeadline);
        if (++reads == 1) {
            EXPECT_TRUE(offered.contains(F::UnicodeText));
            // At the first read, after the offered formats and before the text, a successor takes
            // the clipboard, so the text request below goes to the new owner.
            successor = copyWithoutTheEventLoop("successor copy");
        }
        change.snapshot = reader.snapshot({F::UnicodeText}, X11Clipboard::RecommendedDeadline);
        return change;
    }));
    const auto first = copyWithoutTheEventLoop("first copy");
    // Two changes: the first copy and its successor.
    ASSERT_TRUE(waitUntil([&] { return updates >= 2; }));
    ASSERT_EQ(messages.size(), 2);
    for (const ClipboardMessage &message : messages)
        ASSERT_TRUE(message.change && message.change->snapshot);
    EXPECT_FALSE(messages[0].change->snapshot->complete);
    EXPECT_FALSE(messages[0].change->snapshot->text) << "read from the successor";
    EXPECT_TRUE(messages[1].change->snapshot->complete);
    EXPECT_EQ(messages[1].change->snapshot->text, QStringLiteral("successor copy"));
}

TEST_F(X11ClipboardTest, ClosingDoesNotWaitForAnOwnerThatNeverAnswers) {
    // A 10 s deadline for the read that the silent owner never answers.
    readTextAtEachChange(10s);
    DesktopProcess silent(clipOwner(),
                          {QStringLiteral("--silent"),
                           fixtureArg("UTF8_STRING", "clipboard/mousepad/UTF8_STRING.bin")});
    // The watcher is now blocked in that read, so the reset below must break off the read instead
    // of waiting out the 10 s.
    ASSERT_TRUE(silent.waitForOutput("request TARGETS")) << "the watcher is waiting for it";
    QElapsedTimer closing;
    closing.start();
    clipboard.reset();
    // Closing must take less than 2 s, far below the 10 s read deadline.
    EXPECT_LT(closing.elapsed(), 2000);
}

TEST_F(X11ClipboardTest, WrittenTextAndRichTextReadBackTargetByTarget) {
    ClipboardContent content;
    content.text = QStringLiteral("Gr\u00fc\u00dfe \u20ac\nzweite Zeile");
    content.richText = QByteArray("{\\rtf1\\ansi Gr\\'fc\\'dfe}");
    const int before = updates;
    const quint32 sequence = clipboard->sequenceNumber();
    ASSERT_TRUE(clipboard->write(content));
    // Notified inside the write, so that a skip flag raised before it meets it.
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(clipboard->sequenceNumber(), sequence + 1);

    // The program reads its own content without asking the server.
    const ClipboardSnapshot own = snapshot();
    EXPECT_EQ(own.offered, (ClipboardFormats{F::UnicodeText, F::RichText}));
    EXPECT_EQ(own.text, content.text);
    EXPECT_EQ(own.richText, content.richText);

    const QByteArray utf8 = content.text->toUtf8();
    EXPECT_EQ(readWithXclip("UTF8_STRING"), utf8);
    EXPECT_EQ(readWithXclip("text/plain;charset=utf-8"), utf8);
    EXPECT_EQ(readWithXclip("text/plain"), utf8);
    // Every UTF-8 text target gives the same bytes.
    EXPECT_EQ(readWithXclip("TEXT"), utf8);
    // STRING is Latin-1: characters that Latin-1 cannot hold come back as '?', as the expected
    // bytes show.
    EXPECT_EQ(readWithXclip("STRING"), QByteArray("Gr\xfc\xdf"
                                                  "e ?\nzweite Zeile"));
    EXPECT_EQ(readWithXclip("text/rtf"), *content.richText);
    EXPECT_EQ(readWithXclip("text/richtext"), *content.richText);
    EXPECT_FALSE(readWithXclip("text/uri-list")) << "a text write offers no file list";
    const auto targets = readWithXclip("TARGETS");
    ASSERT_TRUE(targets);
    // xclip prints one target per line, so the split ends with an empty entry; the list and its
    // order are exactly what the write offers.
    EXPECT_EQ(targets->split('\n'),
              (QByteArrayList{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING",
                              "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT",
                              "text/rtf", "text/richtext", ""}));
    EXPECT_EQ(updates, before + 1) << "answering changes nothing";
}

TEST_F(X11ClipboardTest, WrittenFilesAndPicturesReadBack) {
    ClipboardContent files;
    files.files =
        QStringList{QStringLiteral("/tmp/a b/Gr\u00fc\u00dfe.txt"), QStringLiteral("/tmp/c")};
    ASSERT_TRUE(clipboard->write(files));
    EXPECT_EQ(readWithXclip("text/uri-list"),
              "file:///tmp/a%20b/Gr%C3%BC%C3%9Fe.txt\r\nfile:///tmp/c\r\n");
    EXPECT_EQ(readWithXclip("x-special/gnome-copied-files"),
              "copy\nfile:///tmp/a%20b/Gr%C3%BC%C3%9Fe.txt\nfile:///tmp/c");
    // A write of files alone offers no text target.
    EXPECT_FALSE(readWithXclip("UTF8_STRING"));

    // 2.8 MB of pixels: both answers go out in INCR pieces.
    ClipboardContent picture;
    picture.bitmap = noisePicture(1024, 680);
    picture.metafile = readFixture(QStringLiteral(
        "clipboard/lo-draw-gen/application_x-openoffice-emf_windows_formatname__Image_EMF_.bin"));
    ASSERT_TRUE(clipboard->write(picture));
    const auto png = readWithXclip("image/png");
    ASSERT_TRUE(png);
    EXPECT_GT(png->size(), 2000000);
    // Pixels are compared rather than bytes, so any PNG encoding of the same picture passes.
    EXPECT_TRUE(samePixels(QImage::fromData(*png, "PNG"), *picture.bitmap));
    const auto bmp = readWithXclip("image/bmp");
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(samePixels(QImage::fromData(*bmp, "BMP"), *picture.bitmap));
    EXPECT_EQ(readWithXclip("image/x-emf"), *picture.metafile);
    // The metafile is served under both names, byte for byte.
    EXPECT_EQ(readWithXclip("application/x-openoffice-emf;windows_formatname=\"Image EMF\""),
              *picture.metafile);
}

TEST_F(X11ClipboardTest, LosingTheSelectionDropsTheContent) {
    ClipboardContent content;
    content.text = QStringLiteral("mine");
    ASSERT_TRUE(clipboard->write(content));
    const int before = updates;
    DesktopProcess xclip(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
        "theirs");
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    // After another program takes the selection, the snapshot reads the new owner's text, not the
    // content the program wrote before.
    EXPECT_EQ(snapshot().text, QStringLiteral("theirs"));
}

// A requestor of its own that asks for several targets in one MULTIPLE
// request, as some toolkits do when pasting.
TEST_F(X11ClipboardTest, MultipleRequestsAnswerEachPair) {
    ClipboardContent content;
    content.text = QStringLiteral("multi");
    content.richText = QByteArray("{\\rtf1 multi}");
    ASSERT_TRUE(clipboard->write(content));

    OtherRequestor requestor;
    ASSERT_TRUE(requestor.isValid());
    xcb_connection_t *c = requestor.connection();
    const auto atom = [&](const char *name) { return requestor.atom(name); };
    const xcb_window_t window = requestor.window();
    // Target and property pairs; image/png is asked for though the write offers no picture.
    const xcb_atom_t pairs[] = {atom("UTF8_STRING"), atom("P_TEXT"),    atom("text/rtf"),
                                atom("P_RTF"),       atom("image/png"), atom("P_PNG")};
    const xcb_atom_t list = atom("P_LIST");
    // The six atoms are written as one ATOM_PAIR list, format 32, in P_LIST on the requestor's
    // window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, list, atom("ATOM_PAIR"), 32, 6, pairs);
    // A MULTIPLE request names the property that holds the pair list; the owner answers each pair
    // in the property that pair names.
    xcb_convert_selection(c, window, atom("CLIPBOARD"), atom("MULTIPLE"), list, XCB_CURRENT_TIME);
    xcb_flush(c);

    xcb_atom_t answered = XCB_NONE;
    ASSERT_TRUE(waitUntil([&] {
        // Reads the requestor's own events while waitUntil runs the program's event loop, which
        // sends the answer; masking with 0x7f drops the bit that marks a sent event, and each
        // event is freed.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY)
                answered = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property;
            std::free(event);
        }
        return answered != XCB_NONE;
    }));
    // The notify names P_LIST, not None, so the MULTIPLE request as a whole was accepted.
    EXPECT_EQ(answered, list);
    const auto property = [&](xcb_atom_t name) {
        // Reads up to 1 << 20 32-bit units and leaves the property in place.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr);
        QByteArray bytes;
        if (reply)
            bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return bytes;
    };
    EXPECT_EQ(property(pairs[1]), "multi");
    EXPECT_EQ(property(pairs[3]), "{\\rtf1 multi}");
    // The picture is not offered: its pair names no property any more.
    const QByteArray result = property(list);
    // Six 32-bit atoms: 24 bytes.
    ASSERT_EQ(result.size(), 6 * 4);
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(result.constData());
    EXPECT_EQ(atoms[1], pairs[1]);
    EXPECT_EQ(atoms[3], pairs[3]);
    // The refused pair's property is set to None, while the two answered pairs keep their
    // properties.
    EXPECT_EQ(atoms[5], xcb_atom_t(XCB_NONE));
}

// The clipboard manager: Qt programs hand their copy over when they exit.
TEST_F(X11ClipboardTest, ManagerKeepsTheCopyOfAProgramThatExits) {
    ASSERT_TRUE(clipboard->hasManagerRole());
    ASSERT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed);
    EXPECT_TRUE(clipboard->holdsManagerRole());
    X11Clipboard second;
    // Another clipboard in the same process cannot take the role while this one holds it.
    EXPECT_EQ(second.claimManagerRole(), ManagerClaim::HeldByAnother) << "one manager at a time";
    EXPECT_FALSE(second.holdsManagerRole());

    const QString text = QStringLiteral("kept after exit: Gr\u00fc\u00dfe \u20ac");
    const QString html = QStringLiteral("<b>kept</b> after exit");
    int before = updates;
    // The Qt program copies the text and the html and keeps running until its standard input is
    // closed, so the test decides when it exits.
    DesktopProcess qt(QStringLiteral(VB_QT_COPY), {text, html}, {},
                      DesktopProcess::Input::KeepOpen);
    ASSERT_TRUE(qt.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    EXPECT_EQ(snapshot().text, text);

    before = updates;
    const quint32 sequence = clipboard->sequenceNumber();
    qt.closeInput();
    ASSERT_TRUE(qt.waitForExit());
    EXPECT_EQ(qt.exitCode(), 0);
    // The program's window owning the clipboard shows that the manager took over the exiting
    // program's copy.
    ASSERT_TRUE(waitUntil([&] { return clipboardOwner() == clipboard->applicationWindow(); }));
    // Runs pending events, so that a notification of the takeover would already have been counted.
    QCoreApplication::processEvents();
    // The content did not change, so nothing is notified.
    EXPECT_EQ(updates, before);
    EXPECT_EQ(clipboard->sequenceNumber(), sequence);

    const ClipboardSnapshot kept = snapshot();
    EXPECT_TRUE(kept.complete);
    EXPECT_EQ(kept.text, text);
    ASSERT_TRUE(kept.html);
    EXPECT_TRUE(kept.html->contains(html.toUtf8()));
    EXPECT_EQ(readWithXclip("UTF8_STRING"), text.toUtf8());
    const auto targets = readWithXclip("TARGETS");
    ASSERT_TRUE(targets);
    // The kept copy still offers html to other readers.
    EXPECT_TRUE(targets->contains("text/html"));

    // The next copy replaces the kept one like any other.
    before = updates;
    DesktopProcess xclip(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
        "next");
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    // The new copy is read normally after the manager took over the old one.
    EXPECT_EQ(snapshot().text, QStringLiteral("next"));
}

// Qt hands its copy over from a loop that answers one queued request each
// time an event arrives, so requests that arrived together wait there for
// the next event. Another reader's requests queued ahead of the manager's
// must not make the takeover run out of time.
TEST_F(X11ClipboardTest, ManagerTakesOverFromAnOwnerWithRequestsQueuedAhead) {
    ASSERT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed);
    const QString text = QStringLiteral("kept although another reader asked first");
    const int before = updates;
    DesktopProcess qt(QStringLiteral(VB_QT_COPY), {text}, {}, DesktopProcess::Input::KeepOpen);
    ASSERT_TRUE(qt.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));

    // Without the event loop the hand-over request waits unanswered, and
    // the copier in its hand-over loop.
    qt.closeInput();
    QThread::msleep(500);
    OtherRequestor reader;
    ASSERT_TRUE(reader.isValid());
    // Three requests from another reader reach the exiting program ahead of the manager's own
    // request.
    for (const char *property : {"R1", "R2", "R3"})
        xcb_convert_selection(reader.connection(), reader.window(), reader.atom("CLIPBOARD"),
                              reader.atom("UTF8_STRING"), reader.atom(property), XCB_CURRENT_TIME);
    xcb_flush(reader.connection());
    // Gives the requests time to reach the program before the event loop, and with it the
    // manager's side of the takeover, runs again.
    QThread::msleep(200);

    ASSERT_TRUE(qt.waitForExit());
    EXPECT_EQ(qt.exitCode(), 0);
    // The takeover must succeed although the other reader's requests were queued ahead of it.
    ASSERT_TRUE(waitUntil([&] { return clipboardOwner() == clipboard->applicationWindow(); }))
        << "the copy was not taken over";
    EXPECT_EQ(readWithXclip("UTF8_STRING"), text.toUtf8());
}

TEST_F(X11ClipboardTest, ManagerDoesNotKeepSecrets) {
    ASSERT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed);
    const int before = updates;
    DesktopProcess qt(QStringLiteral(VB_QT_COPY),
                      {QStringLiteral("--secret"), QStringLiteral("pw")}, {},
                      DesktopProcess::Input::KeepOpen);
    ASSERT_TRUE(qt.waitForOutput("ready"));
    ASSERT_TRUE(waitUntil([&] { return updates > before; }));
    // The copy is marked secret while its owner runs.
    EXPECT_TRUE(snapshot().secret);
    qt.closeInput();
    ASSERT_TRUE(qt.waitForExit());
    // No owner after the exit: the manager did not take over the secret copy.
    ASSERT_TRUE(waitUntil([&] { return clipboardOwner() == 0; }));
    const ClipboardSnapshot after = snapshot();
    EXPECT_FALSE(after.secret);
    // Nothing is left to read after the exit, and no secret mark remains.
    EXPECT_FALSE(after.text);
}

// Releasing the role frees the selection for the next manager, but never
// clears the ownership of one that took the role in between.
TEST_F(X11ClipboardTest, ReleasedManagerRoleIsFreeForTheNextManager) {
    ASSERT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed);
    // Claiming a role that is already held returns Claimed again.
    EXPECT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed) << "claiming again is no error";
    EXPECT_EQ(selectionOwner("CLIPBOARD_MANAGER"), clipboard->applicationWindow());
    clipboard->releaseManagerRole();
    EXPECT_FALSE(clipboard->holdsManagerRole());
    // The release takes effect at the server; the wait covers the time until the selection has no
    // owner.
    EXPECT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD_MANAGER") == 0; }));

    X11Clipboard second;
    ASSERT_EQ(second.claimManagerRole(), ManagerClaim::Claimed);
    // While the second clipboard holds the role, the first sees it as held by another.
    EXPECT_EQ(clipboard->claimManagerRole(), ManagerClaim::HeldByAnother);
    second.releaseManagerRole();
    ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD_MANAGER") == 0; }));

    // Another manager takes the role while the program still thinks it has
    // it (the clear has not been handled yet): the late release leaves that
    // manager in place.
    ASSERT_EQ(clipboard->claimManagerRole(), ManagerClaim::Claimed);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    // Closes the connection on every way out, the early returns of failed assertions included.
    const auto closeConnection = qScopeGuard([c] { xcb_disconnect(c); });
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 17, "CLIPBOARD_MANAGER"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t manager = atom->atom;
    std::free(atom);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window,
                      xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The server's time now is later than the program's claim.
    QThread::msleep(20);
    // CURRENT_TIME gives the server's present time, later than the program's claim, so the
    // takeover succeeds.
    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *taken =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->owner, window);
    std::free(taken);
    // No event loop runs in between, so the program has not heard of it.
    ASSERT_TRUE(clipboard->holdsManagerRole());
    clipboard->releaseManagerRole();
    QCoreApplication::processEvents();
    // The late release left the other manager's ownership in place.
    EXPECT_EQ(selectionOwner("CLIPBOARD_MANAGER"), window);
    // After the release and the queued events, the program no longer counts itself as manager.
    EXPECT_FALSE(clipboard->holdsManagerRole());
}

} // namespace
