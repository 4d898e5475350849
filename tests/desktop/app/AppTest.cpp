// The program itself on a real desktop: first start in a fresh home, the
// single instance, and the layout kept across a restart.

#include "ProgramSession.h"
#include "store/ClipStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the window's size from xdotool's shell-style output. It returns nullopt when the WIDTH or
// HEIGHT line is missing, as when the window is gone.
std::optional<QSize> windowSize(const QString &window) {
    const QString text = runTool(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window});
    const QRegularExpressionMatch width = QRegularExpression(u"WIDTH=(\\d+)"_s).match(text);
    const QRegularExpressionMatch height = QRegularExpression(u"HEIGHT=(\\d+)"_s).match(text);
    if (!width.hasMatch() || !height.hasMatch())
        return std::nullopt;
    return QSize(width.captured(1).toInt(), height.captured(1).toInt());
}

// Each test runs the real program in the fresh home ProgramHome provides. Every launched process
// is kept so TearDown can end any copy still running.
class ProgramOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // After a failed assertion, any copy still running is killed, with up to 5 seconds each to
    // finish, so no program outlives its test.
    void TearDown() override {
        for (auto &process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString path(const QString &name) const { return home.path(name); }
    QString database() const { return home.database(); }

    // processes owns the QProcess. The returned reference stays valid when the vector grows, since
    // the unique_ptr keeps the object where it is.
    QProcess &launch(const QStringList &arguments = {}) {
        processes.push_back(std::make_unique<QProcess>());
        home.launch(*processes.back(), arguments);
        return *processes.back();
    }

    // Ends a running copy the way a session does, and checks it closed in order.
    static void terminate(QProcess &process) {
        // The process gets SIGTERM and then up to 20 seconds to exit. A normal exit with code 0
        // shows that the program handled the signal rather than being killed by it.
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end on SIGTERM";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Opens the database with a separate ClipStore and maps every SETTINGS row by name. Tests call
    // it both while the program runs and after it has ended.
    std::map<QString, QString> settings() const {
        ClipStore store;
        store.open(database());
        std::map<QString, QString> rows;
        Cursor cursor = store.query(u"SELECT NAME, VALUE FROM SETTINGS"_s);
        while (cursor.step())
            rows[cursor.text(0)] = cursor.text(1);
        return rows;
    }

    ProgramHome home;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramOnTheDesktop, VersionAndHelpAnswerWithoutStarting) {
    // runTool returns the tool's output, and --version has to print exactly the program name and
    // version.
    EXPECT_EQ(runTool(QStringLiteral(VB_PROGRAM), {u"--version"_s}), u"Vellumbox 0.1.0"_s);
    EXPECT_TRUE(
        runTool(QStringLiteral(VB_PROGRAM), {u"--help"_s}).startsWith(u"Usage: vellumbox"_s));
}

TEST_F(ProgramOnTheDesktop, FirstStartInAFreshHomeCreatesTheDataDirectoryAndDatabase) {
    QProcess &program = launch();
    QString window;
    // pollUntil retries the lambda, and the assignment inside keeps the last window id found for
    // the steps that follow.
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }))
        << "no main window appeared";
    ASSERT_TRUE(QFile::exists(database()));

    {
        ClipStore store;
        store.open(database());
        QStringList tables;
        // Sorted by name, the table list must equal this one exactly, so an extra table fails the
        // test as well.
        Cursor cursor =
            store.query(u"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"_s);
        while (cursor.step())
            tables << cursor.text(0);
        // The six tables, the purge's day table, and the search index's own
        // (the FTS5 table's shadow tables and the list of clips its matches
        // are checked in).
        EXPECT_EQ(tables, (QStringList{u"BLOBS"_s, u"CATEGORIES"_s, u"CATS"_s, u"CLIPDATA"_s,
                                       u"CLIPDAYS"_s, u"CLIPSEARCH"_s, u"CLIPSEARCHCHECK"_s,
                                       u"CLIPSEARCH_config"_s, u"CLIPSEARCH_content"_s,
                                       u"CLIPSEARCH_data"_s, u"CLIPSEARCH_docsize"_s,
                                       u"CLIPSEARCH_idx"_s, u"RULES"_s, u"SETTINGS"_s}));
    }
    // Only these keys are checked, and other rows may exist. Each of these must be present with
    // its first-start value.
    const std::map<QString, QString> fresh{
        {u"NumClips"_s, u"10"_s},        {u"NumBaks"_s, u"3"_s},
        {u"DblClick"_s, u"1"_s},         {u"CommentSize"_s, u"10"_s},
        {u"DefSize"_s, u"10"_s},         {u"SizeClipListFont"_s, u"8"_s},
        {u"SizeCatFont"_s, u"8"_s},      {u"StartMin"_s, u"0"_s},
        {u"WinStart"_s, u"0"_s},         {u"CloseButton"_s, u"1"_s},
        {u"CommentFont"_s, u"Arial"_s},  {u"DefFont"_s, u"Arial"_s},
        {u"ClipListFont"_s, u"Arial"_s}, {u"CatFont"_s, u"Arial"_s},
        {u"SaveWhen"_s, u"1"_s},         {u"URLLaunch"_s, u"0"_s},
        {u"URLColor"_s, u"16711680"_s},  {u"CacheSize"_s, u"100"_s},
        {u"RelayPaste"_s, u"0"_s},       {u"CaptureOff"_s, u"0"_s},
    };
    const std::map<QString, QString> stored = settings();
    for (const auto &[key, value] : fresh) {
        const auto found = stored.find(key);
        ASSERT_NE(found, stored.end()) << key.toStdString();
        EXPECT_EQ(found->second, value) << key.toStdString();
    }
    // The e-mail sender's module, and libcurl with it, is mapped by the
    // first send only, never by a start.
    QFile maps(u"/proc/%1/maps"_s.arg(program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"vb_mail.so", "libcurl"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is mapped at start";
    // The choice of data directory is remembered in the settings key file.
    QFile key(path(u"config/Torvex/Vellumbox.ini"_s));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_TRUE(key.readAll().contains("DataDir=")) << "DataDir not written";

    terminate(program);
    // After an orderly exit the width is in SETTINGS: 640 for a first window nobody resized.
    EXPECT_EQ(settings().at(u"Width"_s), u"640"_s);
}

// The first window is minimised first, so the test can see the second start bring it back. The
// second copy must then exit with code 0 within 20 seconds.
TEST_F(ProgramOnTheDesktop, ASecondCopyExitsAndTheFirstComesForward) {
    QProcess &first = launch();
    QString window;
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }));
    runTool(u"xdotool"_s, {u"windowminimize"_s, window});
    ASSERT_TRUE(pollUntil([&] { return visibleMainWindow().isEmpty(); }))
        << "the window did not go away";

    QProcess &second = launch();
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(pollUntil([&] { return visibleMainWindow() == window; }))
        << "the first copy stayed hidden";
    // Being visible again is not enough: the first copy's window must also be the active one.
    EXPECT_TRUE(pollUntil([&] { return runTool(u"xdotool"_s, {u"getactivewindow"_s}) == window; }))
        << "the first copy's window is not in front";
    // Still one main window: the second copy showed nothing.
    EXPECT_EQ(
        runTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
            .split(u'\n', Qt::SkipEmptyParts)
            .size(),
        1);
    terminate(first);
}

// The first run resizes to 900x650 and waits for the window manager to apply it before
// terminating, so the size saved at exit is the new one.
TEST_F(ProgramOnTheDesktop, ClosingSavesTheLayoutAndTheNextStartRestoresIt) {
    {
        QProcess &program = launch();
        QString window;
        ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }));
        runTool(u"xdotool"_s, {u"windowsize"_s, window, u"900"_s, u"650"_s});
        ASSERT_TRUE(pollUntil([&] { return windowSize(window) == QSize(900, 650); }))
            << "the window manager did not resize the window";
        terminate(program);
    }
    const std::map<QString, QString> stored = settings();
    EXPECT_EQ(stored.at(u"Width"_s), u"900"_s);
    EXPECT_EQ(stored.at(u"Height"_s), u"650"_s);

    QProcess &program = launch();
    QString window;
    ASSERT_TRUE(pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }));
    // pollUntil gives up after 5000 here. On failure the message prints the size actually
    // restored, or -1x-1 when none could be read.
    EXPECT_TRUE(pollUntil([&] { return windowSize(window) == QSize(900, 650); }, 5000))
        << "restored as " << windowSize(window).value_or(QSize()).width() << "x"
        << windowSize(window).value_or(QSize()).height();
    terminate(program);
}

} // namespace
