/*
 * Runs X11Platform against a live X server. A valid instance must hand out a Platform whose
 * windows service is the desktop's own object, whose clipboard has an application window, and
 * whose settings store keeps a value in an ini file inside a temporary directory. A hotkey
 * registered there must reach the handler when xdotool presses it. An instance aimed at a display
 * that doesn't answer must report invalid and give empty answers.
 */
#include "InputTestSupport.h"

#include "platform/Clipboard.h"
#include "platform/HotkeyService.h"
#include "platform/SettingsKey.h"
#include "platform/WindowSystem.h"
#include "platform/x11/X11Platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;

namespace {

TEST(X11PlatformTest, HandsOutWorkingServices) {
    QTemporaryDir dir;
    X11Platform desktop(nullptr, dir.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(desktop.isValid());
    Platform platform = desktop.platform();

    EXPECT_EQ(&platform.windows, &desktop.windows());
    EXPECT_NE(platform.clipboard.applicationWindow(), 0u);
    platform.settingsKey.setValue(QStringLiteral("DataDir"), QStringLiteral("/data"));
    EXPECT_EQ(platform.settingsKey.value(QStringLiteral("DataDir")), QStringLiteral("/data"));

    QList<int> pressed;
    platform.hotkeys.setHotkeyHandler([&](int id) { pressed.append(id); });
    // Id 7 must come back to the handler unchanged when the combination is pressed.
    ASSERT_TRUE(platform.hotkeys.registerHotKey(7, ModControl | ModShift, 'K'));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("key"), QStringLiteral("ctrl+shift+k")}));
    EXPECT_TRUE(waitUntil([&] { return pressed.contains(7); }));
}

TEST(X11PlatformTest, NoDisplayMakesItInvalid) {
    X11Platform nowhere(":4711", QString());
    EXPECT_FALSE(nowhere.isValid());
    // With no connection, each query gives its empty answer instead of failing.
    EXPECT_EQ(nowhere.windows().foregroundWindow(), 0u);
    EXPECT_FALSE(nowhere.hotkeys().registerHotKey(1, ModControl, 'A'));
    EXPECT_EQ(nowhere.keyboard().vkKeyScan(u'a'), -1);
}

} // namespace
