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

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Host final : CaptureHost {
    QStringList errors;
    bool isCaptureOn() const override { return true; }
    bool isAppendMode() const override { return false; }
    void clipStored(const StoredClip &) override {}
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

TEST_F(CaptureDesktopTest, TextCopyBecomesATextClipWithTheWindowTitle) {
    DesktopProcess xterm(u"xterm"_s,
                         {u"-title"_s, u"Capture Source"_s, u"-e"_s, u"sleep"_s, u"120"_s});
    ASSERT_TRUE(xterm.started());
    const WindowHandle source = waitForWindow(u"Capture Source"_s);
    ASSERT_NE(source, 0u);
    platform.windows().activateWindow(source);
    ASSERT_TRUE(waitUntil([&] { return platform.windows().foregroundWindow() == source; }));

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

} // namespace
