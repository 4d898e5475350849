// The capture pipeline over the real X11 backend: copies made by xclip while
// an xterm with a known title is in front become clips.

#include "capture/CaptureEngine.h"
#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RuleEngine.h"
#include "desktop/clipboard/DesktopProcess.h"
#include "platform/x11/X11Platform.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Host final : CaptureHost {
    QStringList errors;
    // Runs inside clipStored, as the main window's list and viewer work do.
    std::function<void()> onStored;
    bool isCaptureOn() const override { return true; }
    bool isAppendMode() const override { return false; }
    void clipStored(const StoredClip &) override {
        if (onStored)
            onStored();
    }
    std::optional<QString> askForComments() override { return std::nullopt; }
    void showError(const QString &message) override { errors.append(message); }
    void pasteIntoWindow(const QString &) override {}
};

struct Clip {
    QString name, type, window;
    QByteArray payload;
};

class CaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform.isValid());
        store.open(dir.filePath(u"vellumbox.db3"_s));
        store.createTables();
        store.execute(u"INSERT INTO CATEGORIES (ParentID, CatName) VALUES (0, 'Default')"_s);
        engine.setForwarder([this] { monitor.forwardChange(); });
        monitor.start();
        ASSERT_TRUE(monitor.isUsingFormatListener());
    }

    // The first visible top-level window titled `title`, once it appears.
    WindowHandle waitForWindow(const QString &title) {
        WindowHandle found = 0;
        waitUntil([&] {
            for (const WindowHandle window : platform.windows().topLevelWindows()) {
                if (platform.windows().windowTitle(window) == title &&
                    platform.windows().isWindowVisible(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // An xterm titled `title`, once it is the window in front: the source
    // of the copies that follow. Null (with the failure added) otherwise.
    std::unique_ptr<DesktopProcess> startWindowInFront(const QString &title) {
        auto xterm = std::make_unique<DesktopProcess>(
            u"xterm"_s, QStringList{u"-title"_s, title, u"-e"_s, u"sleep"_s, u"120"_s});
        if (!xterm->started()) {
            ADD_FAILURE() << "xterm did not start";
            return nullptr;
        }
        const WindowHandle source = waitForWindow(title);
        if (source == 0) {
            ADD_FAILURE() << "no window titled " << title.toStdString();
            return nullptr;
        }
        platform.windows().activateWindow(source);
        if (!waitUntil([&] { return platform.windows().foregroundWindow() == source; })) {
            ADD_FAILURE() << title.toStdString() << " did not come to the front";
            return nullptr;
        }
        return xterm;
    }

    QList<Clip> clips() {
        QList<Clip> result;
        Cursor cursor = store.query(u"SELECT ROWID, Name, Type, Window FROM CLIPDATA"_s);
        while (cursor.step())
            result.append({cursor.text(1), cursor.text(2), cursor.text(3),
                           store.readPayload(cursor.int64(0))});
        return result;
    }

    QTemporaryDir dir;
    X11Platform platform{nullptr, dir.filePath(u"settings.ini"_s)};
    ClipStore store;
    SettingsStore settingsStore{store};
    RuleEngine rules{store, settingsStore, [] { return qint64(1); }};
    EditCache editCache;
    ImageCache imageCache;
    HeldSettings settings;
    CaptureFlags flags;
    Host host;
    CaptureEngine engine{CaptureServices{platform.clipboard(), platform.windows(), platform.sound(),
                                         store, rules, editCache, imageCache, settings, flags,
                                         host}};
    ClipboardMonitor monitor{platform.clipboard(), flags, [this] { engine.onClipboardChange(); }};
};

// Starts `xclip -quiet FILE` from any thread; it serves the copy until the
// next one takes the clipboard.
pid_t spawnXclip(const QString &file) {
    QByteArray path = QFile::encodeName(file);
    QByteArray args[] = {"xclip", "-selection", "clipboard", "-quiet", path};
    char *argv[] = {args[0].data(), args[1].data(), args[2].data(),
                    args[3].data(), args[4].data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "xclip", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    return failed ? -1 : pid;
}

TEST_F(CaptureDesktopTest, TextCopyBecomesATextClipWithTheWindowTitle) {
    const auto xterm = startWindowInFront(u"Capture Source"_s);
    ASSERT_TRUE(xterm);

    DesktopProcess xclip(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s},
                         "copied on the desktop");
    ASSERT_TRUE(waitUntil([&] { return !clips().isEmpty(); })) << "no clip";
    // The same text again is a duplicate; another one is a second clip.
    {
        DesktopProcess again(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s},
                             "copied on the desktop");
        ASSERT_TRUE(waitUntil([&] { return engine.copyCount() >= 2; }));
    }
    DesktopProcess other(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s},
                         "https://example.org/ second");
    ASSERT_TRUE(waitUntil([&] { return clips().size() == 2; }));

    const QList<Clip> stored = clips();
    EXPECT_EQ(stored[0].name, u"copied on the desktop"_s);
    EXPECT_EQ(stored[0].type, u"Text"_s);
    EXPECT_EQ(stored[0].window, u"Capture Source"_s);
    EditCache check;
    check.loadPayload(stored[0].payload);
    EXPECT_EQ(check.plainText(), u"copied on the desktop"_s);
    EXPECT_EQ(stored[1].name, u"https://example.org/ second"_s);
    EXPECT_TRUE(host.errors.isEmpty());
}

// The program's UI thread is busy (here inside the list step of the first
// clip) while three more copies come and go, each owner leaving as the next
// one copies: all are stored, in order, with the window they came from.
TEST_F(CaptureDesktopTest, CopiesMadeWhileTheProgramIsBusyAreAllStored) {
    const auto xterm = startWindowInFront(u"Busy Source"_s);
    ASSERT_TRUE(xterm);

    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files.append(dir.filePath(u"copy-%1.txt"_s.arg(i)));
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("copy " + QByteArray::number(i) + " made while the program was busy");
    }
    std::vector<pid_t> owners;
    std::mutex ownersMutex;
    // The copies' owners end with the test, also when it fails.
    const auto endOwners = qScopeGuard([&] {
        const std::lock_guard lock(ownersMutex);
        for (const pid_t pid : owners) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    });
    const auto copy = [&](int i) {
        const pid_t pid = spawnXclip(files.at(i));
        const std::lock_guard lock(ownersMutex);
        owners.push_back(pid);
    };
    bool busy = false;
    host.onStored = [&] {
        if (busy)
            return;
        busy = true;
        std::thread copier([&] {
            for (int i = 1; i < 4; ++i) {
                copy(i);
                std::this_thread::sleep_for(150ms);
            }
        });
        copier.join(); // the UI thread is held all along
    };
    copy(0);
    ASSERT_TRUE(waitUntil([&] { return clips().size() >= 4; }, 20s)) << clips().size();
    const QList<Clip> stored = clips();
    ASSERT_EQ(stored.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].name, u"copy %1 made while the program was busy"_s.arg(i));
        EXPECT_EQ(stored[i].window, u"Busy Source"_s);
    }
    EXPECT_TRUE(host.errors.isEmpty());
}

// Whose copy it is, the clipboard's new owner tells, not the window in
// front: another program's copy made while a window of the program is in
// front is stored; a copy the program makes itself (through Qt's clipboard,
// as its editor does) is not, unless a screen capture asks for it.
TEST_F(CaptureDesktopTest, TheClipboardsOwnerTellsWhoseCopyItIs) {
    QRasterWindow own;
    own.setTitle(u"Own Window"_s);
    own.resize(300, 200);
    own.show();
    const WindowHandle window = waitForWindow(u"Own Window"_s);
    ASSERT_NE(window, 0u);
    platform.windows().activateWindow(window);
    ASSERT_TRUE(waitUntil([&] { return platform.windows().foregroundWindow() == window; }));

    DesktopProcess xclip(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s},
                         "copied by another program");
    ASSERT_TRUE(waitUntil([&] { return clips().size() == 1; })) << "the copy was not stored";
    EXPECT_EQ(clips()[0].name, u"copied by another program"_s);
    EXPECT_EQ(clips()[0].window, u"Own Window"_s);

    const int before = engine.copyCount();
    QGuiApplication::clipboard()->setText(u"copied in the program itself"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.copyCount() > before; }));
    flags.allowOwnCapture = true;
    QGuiApplication::clipboard()->setText(u"a screen capture"_s);
    ASSERT_TRUE(waitUntil([&] { return clips().size() >= 2; }));
    const QList<Clip> stored = clips();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].name, u"a screen capture"_s);
    EXPECT_EQ(platform.windows().foregroundWindow(), window);
    EXPECT_TRUE(host.errors.isEmpty());
}

} // namespace
