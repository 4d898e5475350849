// Copies made by real X clients while the program runs become clips.

#include "store/ClipStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

template <typename Condition> bool waitFor(Condition condition, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

struct Clip {
    QString name, type, window;
};

class CaptureOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *folder : {"config", "data", "cache", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VB_PROGRAM), {});
        ASSERT_TRUE(waitFor([] {
            return !run(u"xdotool"_s,
                        {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Vellumbox$"_s})
                        .isEmpty();
        })) << "no main window";

        // The program the user copies from: a terminal with a known title, in front.
        target.start(u"xterm"_s, {u"-title"_s, u"Capture Source"_s, u"-e"_s, u"sleep"_s, u"120"_s});
        QString window;
        ASSERT_TRUE(waitFor([&] {
            window = run(u"xdotool"_s,
                         {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Capture Source$"_s})
                         .split(u'\n', Qt::SkipEmptyParts)
                         .value(0);
            return !window.isEmpty();
        }));
        run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        // A copy made while the program's own window is in front is not captured.
        ASSERT_TRUE(waitFor([&] { return run(u"xdotool"_s, {u"getactivewindow"_s}) == window; }))
            << "the source window did not come to the front";
    }

    void TearDown() override {
        for (QProcess *process : {&target, &program}) {
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
        }
        for (auto &owner : owners)
            owner->kill(), owner->waitForFinished(5000);
    }

    // xclip keeps serving the copy until another program takes the clipboard.
    void copyWithXclip(const QByteArray &text, const QString &target = u"UTF8_STRING"_s) {
        auto owner = std::make_unique<QProcess>();
        owner->start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, target});
        ASSERT_TRUE(owner->waitForStarted(5000));
        owner->write(text);
        owner->closeWriteChannel();
        // xclip forks a child that serves the copy; the parent ends once the
        // selection is owned.
        ASSERT_TRUE(owner->waitForFinished(5000));
        owners.push_back(std::move(owner));
    }

    std::vector<Clip> clips() {
        ClipStore store;
        store.open(home.filePath(u"data/Vellumbox/vellumbox.db3"_s));
        std::vector<Clip> out;
        Cursor cursor = store.query(u"SELECT Name, Type, Window FROM CLIPDATA ORDER BY ROWID"_s);
        while (cursor.step())
            out.push_back({cursor.text(0), cursor.text(1), cursor.text(2)});
        return out;
    }

    bool hasClip(const QString &name) {
        for (const Clip &clip : clips())
            if (clip.name == name)
                return true;
        return false;
    }

    QTemporaryDir home;
    QProcess program;
    QProcess target;
    std::vector<std::unique_ptr<QProcess>> owners;
};

TEST_F(CaptureOnTheDesktop, ATextCopyBecomesAClipOnceWithItsSourceWindow) {
    copyWithXclip("copied in the terminal");
    ASSERT_TRUE(waitFor([&] { return hasClip(u"copied in the terminal"_s); }))
        << "the copy was not stored; the clipboard holds \""
        << run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}).toStdString()
        << "\"; clips: " << clips().size();
    const Clip clip = clips().back();
    EXPECT_EQ(clip.type, u"Text"_s);
    EXPECT_EQ(clip.window, u"Capture Source"_s);

    // The same text again is not stored twice; the next distinct one is.
    const size_t count = clips().size();
    copyWithXclip("copied in the terminal");
    copyWithXclip("and something else");
    ASSERT_TRUE(waitFor([&] { return hasClip(u"and something else"_s); }));
    EXPECT_EQ(clips().size(), count + 1);
}

} // namespace

namespace {

TEST_F(CaptureOnTheDesktop, ACopyMarkedSecretIsNeverStored) {
    QTemporaryDir files;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString hint = write(u"hint"_s, "secret");
    const QString password = write(u"password"_s, "hunter2-correct-horse");
    QProcess owner;
    owner.start(QStringLiteral(VB_CLIP_OWNER),
                {u"x-kde-passwordManagerHint="_s + hint, u"UTF8_STRING="_s + password,
                 u"TEXT="_s + password});
    ASSERT_TRUE(owner.waitForReadyRead(10000));
    EXPECT_TRUE(owner.readAllStandardOutput().contains("ready"));

    // A later ordinary copy is captured, so the secret one has been handled.
    QThread::msleep(300);
    copyWithXclip("an ordinary copy after the password");
    ASSERT_TRUE(waitFor([&] { return hasClip(u"an ordinary copy after the password"_s); }));
    for (const Clip &clip : clips())
        EXPECT_FALSE(clip.name.contains(u"hunter2"_s)) << clip.name.toStdString();
    // Nothing but the hint was asked of the password manager.
    const QByteArray requests = owner.readAllStandardOutput();
    EXPECT_FALSE(requests.contains("request UTF8_STRING")) << requests.toStdString();
    owner.kill();
    owner.waitForFinished(5000);
}

} // namespace
