#include "InputTestSupport.h"

#include "delivery/KeystrokeSender.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11Windows.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

using namespace vb;
using namespace vb::test;

namespace {

const QString kText = QStringLiteral("Hello, World! € ü~|ß");

struct DisplayClose {
    void operator()(Display *d) const { XCloseDisplay(d); }
};

// The server's keyboard state as a user leaves it: locks and held keys.
class KeyboardState {
public:
    KeyboardState()
        : m_display(XOpenDisplay(nullptr)) {}
    void setCapsLock(bool on) {
        XkbLockModifiers(m_display.get(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(m_display.get(), False);
    }
    bool capsLock() {
        XkbStateRec state{};
        XkbGetState(m_display.get(), XkbUseCoreKbd, &state);
        return state.locked_mods & LockMask;
    }
    // Whether any key of the keyboard is down.
    bool anyKeyDown() {
        char keys[32] = {};
        XQueryKeymap(m_display.get(), keys);
        for (const char byte : keys) {
            if (byte != 0)
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<Display, DisplayClose> m_display;
};

class TypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyboard.isValid());
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        target = std::make_unique<TextWindow>(windows, QString::fromLatin1(info->name()));
        ASSERT_NE(target->window(), 0u);
        ASSERT_TRUE(windows.activateWindow(target->window()));
    }
    void TearDown() override {
        state.setCapsLock(false);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
        runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    X11Windows windows;
    X11Keyboard keyboard;
    KeystrokeSender keys{keyboard};
    KeyboardState state;
    std::unique_ptr<TextWindow> target;
};

TEST_F(TypingTest, TypesTextExactlyIntoAnotherWindow) {
    keys.typeText(kText);
    EXPECT_TRUE(target->waitForText(kText)) << target->text().toStdString();
    // Nothing this service pressed is left down, and once typing has paused
    // the spare keys it lent for € ü ß are given back.
    EXPECT_FALSE(state.anyKeyDown());
    EXPECT_TRUE(waitUntil([&] { return keyboard.vkKeyScan(u'€') == -1; }));
    EXPECT_EQ(keyboard.vkKeyScan(u'ß'), -1);
}

TEST_F(TypingTest, TypesWithCapsLockOnAndLeavesItOn) {
    state.setCapsLock(true);
    keys.typeText(kText);
    EXPECT_TRUE(target->waitForText(kText)) << target->text().toStdString();
    EXPECT_TRUE(state.capsLock());
}

TEST_F(TypingTest, TypesWhileTheUserStillHoldsCtrlAlt) {
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("keydown"), QStringLiteral("ctrl+alt")}));
    keys.typeText(kText);
    EXPECT_TRUE(target->waitForText(kText)) << target->text().toStdString();
}

TEST_F(TypingTest, TypesAltGrCharactersOnAGermanLayout) {
    ASSERT_TRUE(runTool(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
    // The keyboard service reads the new keymap when it is told of it.
    ASSERT_TRUE(waitUntil([&] { return keyboard.vkKeyScan(u'ü') != -1; }));
    // € is AltGr+E, reported as Ctrl+Alt on the E key, as Windows does.
    EXPECT_EQ(keyboard.vkKeyScan(u'€'), short(0x600 | 'E'));
    EXPECT_EQ(keyboard.vkKeyScan(u'ß') >> 8, 0);
    keys.typeText(kText);
    EXPECT_TRUE(target->waitForText(kText)) << target->text().toStdString();
    EXPECT_FALSE(state.anyKeyDown());
}

TEST_F(TypingTest, EscapeCodesPressSpecialKeysAndPaste) {
    keys.typeText(QStringLiteral("ab"));
    ASSERT_TRUE(target->waitForText(QStringLiteral("ab")));
    // 244 Left arrow, then an ordinary character; 8 Backspace; 240 Home.
    keys.sendKeyCodes(QString(QChar(244)) + u'X');
    EXPECT_TRUE(target->waitForText(QStringLiteral("aXb")));
    keys.sendKeyCodes(QString(QChar(8)) + QChar(240) + u'>');
    EXPECT_TRUE(target->waitForText(QStringLiteral(">ab")));

    // "üvý": Ctrl down, V, Ctrl up pastes what xclip put on the clipboard.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(QStringLiteral("pasted «text»").toUtf8());
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished()); // it goes on serving in the background
    ASSERT_TRUE(waitUntil([] {
        return toolOutput(QStringLiteral("xclip"),
                          {QStringLiteral("-o"), QStringLiteral("-selection"),
                           QStringLiteral("clipboard")}) ==
               QStringLiteral("pasted «text»").toUtf8();
    }));
    keys.sendKeyCodes(QStringLiteral("\u00FCv\u00FD"));
    EXPECT_TRUE(target->waitForText(QStringLiteral(">pasted «text»ab")))
        << target->text().toStdString();
    EXPECT_FALSE(state.anyKeyDown());
}

} // namespace
