// The program itself on a real desktop: first start in a fresh home, the
// single instance, and the layout kept across a restart.

#include "store/ClipStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// What an X client prints; empty when it fails.
QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Polls until `condition` holds or `ms` pass.
template <typename Condition> bool waitFor(Condition condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

QString visibleMainWindow() {
    return run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

std::optional<QSize> windowSize(const QString &window) {
    const QString text = run(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window});
    const QRegularExpressionMatch width = QRegularExpression(u"WIDTH=(\\d+)"_s).match(text);
    const QRegularExpressionMatch height = QRegularExpression(u"HEIGHT=(\\d+)"_s).match(text);
    if (!width.hasMatch() || !height.hasMatch())
        return std::nullopt;
    return QSize(width.captured(1).toInt(), height.captured(1).toInt());
}

class ProgramOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {"config", "data", "cache", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(path(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override {
        for (auto &process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString path(const QString &name) const { return QDir(home.path()).filePath(name); }
    QString database() const { return path(u"data/Vellumbox/vellumbox.db3"_s); }

    QProcess &launch(const QStringList &arguments = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, path(u"cache"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, path(u"runtime"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(VB_PROGRAM), arguments);
        processes.push_back(std::move(process));
        return *processes.back();
    }

    // Ends a running copy the way a session does, and checks it closed in order.
    static void terminate(QProcess &process) {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end on SIGTERM";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    std::map<QString, QString> settings() const {
        ClipStore store;
        store.open(database());
        std::map<QString, QString> rows;
        Cursor cursor = store.query(u"SELECT NAME, VALUE FROM SETTINGS"_s);
        while (cursor.step())
            rows[cursor.text(0)] = cursor.text(1);
        return rows;
    }

    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramOnTheDesktop, VersionAndHelpAnswerWithoutStarting) {
    EXPECT_EQ(run(QStringLiteral(VB_PROGRAM), {u"--version"_s}), u"Vellumbox 0.1.0"_s);
    EXPECT_TRUE(run(QStringLiteral(VB_PROGRAM), {u"--help"_s}).startsWith(u"Usage: vellumbox"_s));
}

TEST_F(ProgramOnTheDesktop, FirstStartInAFreshHomeCreatesTheDataDirectoryAndDatabase) {
    QProcess &program = launch();
    QString window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleMainWindow()).isEmpty(); }))
        << "no main window appeared";
    ASSERT_TRUE(QFile::exists(database()));

    {
        ClipStore store;
        store.open(database());
        QStringList tables;
        Cursor cursor =
            store.query(u"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"_s);
        while (cursor.step())
            tables << cursor.text(0);
        EXPECT_EQ(tables, (QStringList{u"BLOBS"_s, u"CATEGORIES"_s, u"CATS"_s, u"CLIPDATA"_s,
                                       u"RULES"_s, u"SETTINGS"_s}));
    }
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
    // The choice of data directory is remembered in the settings key file.
    QFile key(path(u"config/Torvex/Vellumbox.ini"_s));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_TRUE(key.readAll().contains("DataDir=")) << "DataDir not written";

    terminate(program);
    EXPECT_EQ(settings().at(u"Width"_s), u"640"_s);
}

TEST_F(ProgramOnTheDesktop, ASecondCopyExitsAndTheFirstComesForward) {
    QProcess &first = launch();
    QString window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleMainWindow()).isEmpty(); }));
    run(u"xdotool"_s, {u"windowminimize"_s, window});
    ASSERT_TRUE(waitFor([&] { return visibleMainWindow().isEmpty(); }))
        << "the window did not go away";

    QProcess &second = launch();
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(waitFor([&] { return visibleMainWindow() == window; }))
        << "the first copy stayed hidden";
    EXPECT_TRUE(waitFor([&] { return run(u"xdotool"_s, {u"getactivewindow"_s}) == window; }))
        << "the first copy's window is not in front";
    // Still one main window: the second copy showed nothing.
    EXPECT_EQ(run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
                  .split(u'\n', Qt::SkipEmptyParts)
                  .size(),
              1);
    terminate(first);
}

TEST_F(ProgramOnTheDesktop, ClosingSavesTheLayoutAndTheNextStartRestoresIt) {
    {
        QProcess &program = launch();
        QString window;
        ASSERT_TRUE(waitFor([&] { return !(window = visibleMainWindow()).isEmpty(); }));
        run(u"xdotool"_s, {u"windowsize"_s, window, u"900"_s, u"650"_s});
        ASSERT_TRUE(waitFor([&] { return windowSize(window) == QSize(900, 650); }))
            << "the window manager did not resize the window";
        terminate(program);
    }
    const std::map<QString, QString> stored = settings();
    EXPECT_EQ(stored.at(u"Width"_s), u"900"_s);
    EXPECT_EQ(stored.at(u"Height"_s), u"650"_s);

    QProcess &program = launch();
    QString window;
    ASSERT_TRUE(waitFor([&] { return !(window = visibleMainWindow()).isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return windowSize(window) == QSize(900, 650); }, 5000))
        << "restored as " << windowSize(window).value_or(QSize()).width() << "x"
        << windowSize(window).value_or(QSize()).height();
    terminate(program);
}

} // namespace
