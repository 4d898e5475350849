// The disk fills up while the program runs. SQLite's file layer is wrapped
// by a test-only library preloaded into the program that refuses to grow
// files past a budget, as a full file system refuses. While full: copies are
// not stored, the user is told once without a box per copy, nothing stored
// is damaged; once space returns, capture goes on by itself.

#include "ReliabilitySupport.h"

#include <QSaveFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using namespace std::chrono_literals;

void setSpace(const QString &file, qint64 bytes) {
    QSaveFile space(file);
    ASSERT_TRUE(space.open(QIODevice::WriteOnly));
    space.write(QByteArray::number(bytes));
    ASSERT_TRUE(space.commit());
}

// The program's visible top-level windows: the main window and its boxes
// all carry the program's name.
QStringList programWindows() {
    return runTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
        .split(u'\n', Qt::SkipEmptyParts);
}

TEST(DiskFull, CopiesAreRefusedToldOnceAndCaptureResumesWhenSpaceReturns) {
    constexpr qint64 kPlenty = 1'000'000'000;
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    const QString spaceFile = home.path(u"space"_s);
    setSpace(spaceFile, kPlenty);
    LoggedProgram program(home);
    QProcess terminal;
    ClipboardOwners owners;
    const auto stopAll = qScopeGuard([&] {
        program.stop();
        stopProcess(terminal);
    });
    // The preloaded library comes before the sanitizer's run-time library
    // in a sanitized build; the sanitizer is told that this is meant.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    program.start({{u"LD_PRELOAD"_s, QStringLiteral(VB_FULL_DISK_VFS)},
                   {u"VB_DISK_SPACE_FILE"_s, spaceFile},
                   {u"ASAN_OPTIONS"_s, (sanitizer.isEmpty() ? QString() : sanitizer + u':') +
                                           u"verify_asan_link_order=0"_s}});
    const QString mainWindow = program.waitForWindow();
    ASSERT_FALSE(mainWindow.isEmpty()) << "no main window";
    ASSERT_TRUE(program.log().contains(u"full_disk_vfs: writes limited"_s))
        << "the full-disk file layer is not in the program:\n"
        << program.log().toStdString();
    const QString source = startSourceTerminal(terminal);
    ASSERT_FALSE(source.isEmpty());

    const auto stored = [&](const QString &name) {
        return pollUntil([&] { return lookInto(home.database(), name).clips.contains(name); });
    };
    for (int i = 0; i < 3; ++i) {
        const QString text = u"before full %1"_s.arg(i);
        ASSERT_TRUE(owners.copyText(text.toUtf8()));
        ASSERT_TRUE(stored(text)) << text.toStdString();
    }

    // The disk fills up, a few pages into the next copies.
    setSpace(spaceFile, 3 * 4096);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(owners.copyText(u"while full %1"_s.arg(i).toUtf8()));
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(pollUntil([&] { return program.log().contains(u"copies are not being stored"_s); }))
        << "the program did not notice:\n"
        << program.log().toStdString();
    std::this_thread::sleep_for(2s); // the rest of the copies handled
    EXPECT_EQ(program.log().count(u"copies are not being stored"_s), 1)
        << program.log().toStdString();
    const QStringList shown = programWindows();
    ASSERT_EQ(shown.size(), 2) << "the main window and one notice";

    // Dismissed, the notice stays away while the disk stays full: no box
    // waits behind it for each refused copy.
    const QString notice = shown.at(0) == mainWindow ? shown.at(1) : shown.at(0);
    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, notice});
    runTool(u"xdotool"_s, {u"key"_s, u"--window"_s, notice, u"Return"_s});
    ASSERT_TRUE(pollUntil([&] { return programWindows().size() == 1; }, 5000));
    runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, source});
    for (int i = 10; i < 12; ++i) {
        ASSERT_TRUE(owners.copyText(u"while full %1"_s.arg(i).toUtf8()));
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(programWindows().size(), 1) << "another box came up for a refused copy";

    // What was stored is whole; of the copies into the full disk, those
    // stored have their payloads.
    const DatabaseLook full = lookInto(home.database(), u""_s);
    EXPECT_EQ(full.integrity, u"ok"_s);
    EXPECT_EQ(full.recordsWithoutPayload, 0);
    EXPECT_EQ(full.payloadsWithoutRecord, 0);
    for (int i = 0; i < 3; ++i) {
        const QString text = u"before full %1"_s.arg(i);
        EXPECT_EQ(full.clips.value(text), text);
    }
    int refused = 0;
    for (int i = 0; i < 12; ++i)
        refused += full.clips.contains(u"while full %1"_s.arg(i)) ? 0 : 1;
    std::printf("%d of 12 copies into the full disk refused\n", refused);
    EXPECT_GE(refused, 10);

    // Space comes back: the next copy is stored, nothing else to do.
    setSpace(spaceFile, kPlenty);
    ASSERT_TRUE(owners.copyText("space again"));
    EXPECT_TRUE(stored(u"space again"_s));
    EXPECT_TRUE(pollUntil([&] { return program.log().contains(u"being stored again"_s); }, 5000));
    EXPECT_EQ(lookInto(home.database(), u""_s).integrity, u"ok"_s);
}

} // namespace
