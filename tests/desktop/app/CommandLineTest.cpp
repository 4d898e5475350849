// The command line for scripts: the real `vellumbox` client talking to the
// real running program through its per-user socket.

#include "ProgramSession.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Status stays -1 when the client did not start, was killed after hanging, or did not exit
// normally; out and err hold the client's raw standard output and error.
struct ClientRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class CommandLineOnTheDesktop : public ::testing::Test {
protected:
    // Stops the program whether the test started it or not; the client runs are separate processes
    // that vellumbox() has already waited for.
    void TearDown() override { stopProcess(program); }

    // The client, as a script runs it, in the program's home.
    ClientRun vellumbox(const QStringList &arguments, const QByteArray &input = {}) {
        // The client gets the home's environment, so it reaches the program launched in that same
        // home.
        QProcess client;
        client.setProcessEnvironment(home.environment());
        client.start(QStringLiteral(VB_PROGRAM), arguments);
        ClientRun run;
        // A client that does not start within 5 s gives a run with status -1 and empty output.
        if (!client.waitForStarted(5000))
            return run;
        // Fed in pieces, so a client that stops reading is seen, not waited for.
        for (qsizetype at = 0; at < input.size() && client.state() == QProcess::Running;
             at += 1 << 20) {
            // Pieces are 1 << 20 = 1,048,576 bytes, so a 100,000,000-byte input goes in 96 pieces,
            // each flushed before the next; the loop stops early once the client has exited, for
            // example after refusing a text as too large.
            client.write(input.mid(at, 1 << 20));
            while (client.bytesToWrite() > 0 && client.waitForBytesWritten(5000)) {
            }
        }
        // Closing standard input gives the client end-of-file, which "--add -" needs before it can
        // finish; with empty input the loop never runs and this happens at once.
        client.closeWriteChannel();
        // A client still running after 90 s is killed and reported with status -1, so a hung
        // client fails the status checks instead of stalling the suite.
        if (client.state() != QProcess::NotRunning && !client.waitForFinished(90000)) {
            client.kill();
            client.waitForFinished(5000);
            return run;
        }
        // A crash maps to -1 like a timeout, so it can never pass for the 0, 1 or 2 that tests
        // expect.
        run.status = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        run.out = client.readAllStandardOutput();
        run.err = client.readAllStandardError();
        return run;
    }

    // The ASSERT only leaves this helper, so callers wrap start() in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    void start() {
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
    }

    // A failing client is recorded as a non-fatal failure; output that is not a number parses to
    // 0.
    qint64 count() {
        const ClientRun run = vellumbox({u"--count"_s});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out.trimmed().toLongLong();
    }

    // The newest clip as --list prints it: id, type, name.
    QList<QByteArray> newest() {
        // One line "id<TAB>type<TAB>name" splits into three fields, e.g. {"42", "Text", "Hello
        // from a script"}; empty output gives one empty field, so value(1) and value(2) return
        // empty rather than failing.
        return vellumbox({u"--list"_s, u"1"_s}).out.trimmed().split('\t');
    }

    // Converted to UTF-8 so it compares directly with byte literals.
    QByteArray clipboardText() {
        return runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}).toUtf8();
    }

    ProgramHome home;
    QProcess program;
    // Puts text or pictures on the clipboard as another program would, for the running program to
    // capture.
    ClipboardOwners owners;
};

// Exit codes: 2 when no program runs, 0 for --help, 1 for a usage error such as --read without an
// id.
TEST_F(CommandLineOnTheDesktop, WithoutARunningCopyTheClientSaysSoAndExitsWithTwo) {
    const ClientRun run = vellumbox({u"--count"_s});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("not running")) << run.err.toStdString();
    // Nor did the client start a copy of its own.
    EXPECT_TRUE(visibleMainWindow().isEmpty());

    const ClientRun help = vellumbox({u"--help"_s});
    EXPECT_EQ(help.status, 0);
    for (const char *name : {"--count", "--list", "--read", "--copy", "--add", "--search",
                             "--capture", "--show", "--json", "--png"})
        EXPECT_TRUE(help.out.contains(name)) << name;
    const ClientRun wrong = vellumbox({u"--read"_s});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains("--help")) << wrong.err.toStdString();
}

TEST_F(CommandLineOnTheDesktop, AddedTextsAreListedReadAndSearched) {
    ASSERT_NO_FATAL_FAILURE(start());
    const qint64 before = count();
    // A fresh home already holds one clip, so the count starts at 1 or more.
    ASSERT_GE(before, 1) << "the welcome clip";

    const ClientRun added = vellumbox({u"--add"_s, u"Hello from a script"_s});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const QByteArray id = added.out.trimmed();
    ASSERT_GT(id.toLongLong(), 0) << added.out.toStdString();
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(newest(), (QList<QByteArray>{id, "Text", "Hello from a script"}));
    EXPECT_EQ(vellumbox({u"--read"_s, QString::fromLatin1(id)}).out, "Hello from a script");

    // From standard input: several lines, beyond ASCII.
    const QByteArray lines = "first line\n\tsecond line \xc3\xa9\xe2\x82\xac\nthird";
    const ClientRun piped = vellumbox({u"--add"_s, u"-"_s}, lines);
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    const QString pipedId = QString::fromLatin1(piped.out.trimmed());
    EXPECT_EQ(vellumbox({u"--read"_s, pipedId}).out, lines);
    // Listed as one line; JSON keeps the name as stored.
    const QList<QByteArray> listed = vellumbox({u"--list"_s, u"2"_s}).out.split('\n');
    ASSERT_GE(listed.size(), 2);
    // In --list the newline and the tab each print as one space: "first line\n\tsecond" becomes
    // "first line  second", with two spaces.
    EXPECT_EQ(listed[0],
              pipedId.toLatin1() + "\tText\tfirst line  second line \xc3\xa9\xe2\x82\xac third");
    EXPECT_EQ(listed[1], id + "\tText\tHello from a script");
    const ClientRun json = vellumbox({u"--list"_s, u"1"_s, u"--json"_s});
    ASSERT_EQ(json.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out.trimmed()).object();
    EXPECT_EQ(object.value(u"id"_s).toInteger(), pipedId.toLongLong());
    EXPECT_EQ(object.value(u"type"_s).toString(), u"Text"_s);
    EXPECT_EQ(object.value(u"name"_s).toString(), QString::fromUtf8(lines));
    // --list without a number prints every clip, one per line: the earlier clips plus the two
    // added here.
    EXPECT_EQ(vellumbox({u"--list"_s}).out.count('\n'), before + 2);

    // Search: the body's text, A-Z in either case, other letters exactly.
    ASSERT_EQ(vellumbox({u"--add"_s, u"\u00c9COLE des beaux-arts"_s}).status, 0);
    const QString ecole = QString::fromLatin1(newest().value(0));
    EXPECT_EQ(vellumbox({u"--search"_s, u"hello FROM"_s}).out,
              id + "\tText\tHello from a script\n");
    EXPECT_TRUE(vellumbox({u"--search"_s, u"\u00c9cole"_s})
                    .out.startsWith(QByteArray(ecole.toLatin1() + "\t")));
    // Lower-case é does not match the stored É, since only A-Z fold.
    EXPECT_TRUE(vellumbox({u"--search"_s, u"\u00e9cole"_s}).out.isEmpty());
    const ClientRun none = vellumbox({u"--search"_s, u"nowhere to be found"_s});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.isEmpty());

    // A missing clip: 1 and the reason.
    const ClientRun missing = vellumbox({u"--read"_s, u"999999"_s});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains("no clip 999999")) << missing.err.toStdString();
    // --copy of a missing clip fails the same way as --read.
    EXPECT_EQ(vellumbox({u"--copy"_s, u"999999"_s}).status, 1);
}

TEST_F(CommandLineOnTheDesktop, CopyPutsTheClipOnTheClipboardWithoutStoringItAgain) {
    ASSERT_NO_FATAL_FAILURE(start());
    const ClientRun added = vellumbox({u"--add"_s, u"back to the clipboard"_s});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    ASSERT_TRUE(owners.copyText("something else first"));
    // Waiting until the outside copy is stored keeps it from landing in the count taken next.
    ASSERT_TRUE(pollUntil([&] { return newest().value(2) == "something else first"; }));
    const qint64 clips = count();

    const ClientRun copied = vellumbox({u"--copy"_s, QString::fromLatin1(added.out.trimmed())});
    ASSERT_EQ(copied.status, 0) << copied.err.toStdString();
    EXPECT_TRUE(pollUntil([&] { return clipboardText() == "back to the clipboard"; }))
        << clipboardText().toStdString();
    // The pause gives the program time to store its own copy if it were going to; an unchanged
    // count then shows it did not.
    QThread::msleep(500);
    EXPECT_EQ(count(), clips);
}

TEST_F(CommandLineOnTheDesktop, CaptureCanBeTurnedOffAndOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(vellumbox({u"--capture"_s, u"off"_s}).status, 0);
    const qint64 clips = count();
    ASSERT_TRUE(owners.copyText("copied while capture is off"));
    // Nothing should arrive, so there is no state to poll for and a fixed wait stands in.
    QThread::msleep(1500);
    EXPECT_EQ(count(), clips);

    ASSERT_EQ(vellumbox({u"--capture"_s, u"on"_s}).status, 0);
    ASSERT_TRUE(owners.copyText("copied once capture is on"));
    EXPECT_TRUE(pollUntil([&] { return newest().value(2) == "copied once capture is on"; }));
    EXPECT_EQ(count(), clips + 1);
}

TEST_F(CommandLineOnTheDesktop, PicturesComeOutAsPng) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The red pixels run diagonally and wrap at row 21 (x = 21 lands on row 0 again), so any
    // mix-up of rows or columns changes the compared image.
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    for (int x = 0; x < 37; ++x)
        image.setPixelColor(x, x % 21, QColor(250, 10, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    ASSERT_TRUE(owners.copyWithXclip({u"-t"_s, u"image/png"_s}, png));
    ASSERT_TRUE(pollUntil([&] { return newest().value(1) == "Bitmap"; }));
    const QString id = QString::fromLatin1(newest().value(0));

    const ClientRun read = vellumbox({u"--read"_s, id, u"--png"_s});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QImage back = QImage::fromData(read.out, "PNG");
    ASSERT_FALSE(back.isNull());
    // The decoded PNG may come back in another pixel format, so both sides are compared as RGB32.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);

    const ClientRun asText = vellumbox({u"--read"_s, id});
    // A picture read without --png fails with a hint naming --png, and --png on a text clip fails
    // too.
    EXPECT_EQ(asText.status, 1);
    EXPECT_TRUE(asText.err.contains("--png")) << asText.err.toStdString();
    ASSERT_EQ(vellumbox({u"--add"_s, u"words"_s}).status, 0);
    EXPECT_EQ(vellumbox({u"--read"_s, QString::fromLatin1(newest().value(0)), u"--png"_s}).status,
              1);
}

TEST_F(CommandLineOnTheDesktop, AHugeTextIsRefusedAndTheProgramGoesOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    const qint64 clips = count();
    // 100,000,000 bytes of 'a' is refused as too large without being stored; an empty argument is
    // refused as well.
    const ClientRun huge = vellumbox({u"--add"_s, u"-"_s}, QByteArray(100 * 1000 * 1000, 'a'));
    EXPECT_EQ(huge.status, 1);
    EXPECT_TRUE(huge.err.contains("too large")) << huge.err.toStdString();
    EXPECT_EQ(count(), clips);
    const ClientRun empty = vellumbox({u"--add"_s, u""_s});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(count(), clips);
}

TEST_F(CommandLineOnTheDesktop, StoringWaitsUntilNoDialogIsOpen) {
    ASSERT_NO_FATAL_FAILURE(start());
    const QString window = visibleMainWindow();
    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    // Alt+T then O, 100 ms apart, opens the Options dialog from the focused main window.
    runTool(u"xdotool"_s, {u"key"_s, u"--delay"_s, u"100"_s, u"alt+t"_s, u"o"_s});
    ASSERT_TRUE(pollUntil([] { return !visibleWindow(u"^Options$"_s).isEmpty(); }))
        << "the Options dialog did not open";
    const qint64 clips = count();
    const ClientRun refused = vellumbox({u"--add"_s, u"while Options is open"_s});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("dialog is open")) << refused.err.toStdString();
    // The count() here must still succeed: only storing waits while a dialog is open.
    EXPECT_EQ(count(), clips) << "reading commands are answered meanwhile";

    runTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
    ASSERT_TRUE(pollUntil([] { return visibleWindow(u"^Options$"_s).isEmpty(); }));
    EXPECT_EQ(vellumbox({u"--add"_s, u"once Options is closed"_s}).status, 0);
    EXPECT_EQ(count(), clips + 1);
}

TEST_F(CommandLineOnTheDesktop, ShowBringsAMinimisedWindowBack) {
    ASSERT_NO_FATAL_FAILURE(start());
    const QString window = visibleMainWindow();
    // --sync waits for the window to be minimised before the visibility poll begins.
    runTool(u"xdotool"_s, {u"windowminimize"_s, u"--sync"_s, window});
    ASSERT_TRUE(pollUntil([] { return visibleMainWindow().isEmpty(); }));
    const ClientRun shown = vellumbox({u"--show"_s});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); }));
    // --show must also make the window active, not only map it again.
    EXPECT_TRUE(pollUntil(
        [&] { return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == visibleMainWindow(); }));
}

TEST_F(CommandLineOnTheDesktop, ACommandSentDuringStartUpIsAnsweredOnceStartUpIsDone) {
    // Sent as soon as the program listens, long before its window is up.
    home.launch(program);
    // The socket file appears once the program listens; the client asks then, and its 90 s wait in
    // vellumbox() covers the rest of start-up.
    ASSERT_TRUE(pollUntil(
        [&] { return QFile::exists(home.path(u"runtime/Vellumbox_Single_Instance"_s)); }, 20000));
    const ClientRun run = vellumbox({u"--count"_s});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_GE(run.out.trimmed().toLongLong(), 1);
}

} // namespace
