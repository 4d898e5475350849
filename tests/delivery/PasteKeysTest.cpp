/*
 * Tests PasteKeys, which turns a paste into keystrokes suited to the front window. methodForClass
 * chooses a method from the window class, keysFor spells that method in the key sender's escape
 * codes, and paste() sends the keys to whatever window is in front. The table compares exact class
 * names, so near misses and an empty class fall back to Ctrl+V. The fixture tests put a window of
 * a given class in front and check the key events. They also check that clipboard text is copied
 * into the primary selection only for the Shift+Insert method.
 */
#include "DeliveryFixture.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Method = PasteKeys::Method;

// Each row pairs a window class with the method it must map to. The streamed class name identifies
// the row that failed.
TEST(PasteKeysTable, TerminalsPasteTheWayTheyBindIt) {
    const std::pair<QString, Method> cases[] = {
        // X Toolkit and rxvt terminals: the primary selection, Shift+Insert.
        {u"XTerm"_s, Method::ShiftInsertPrimary},
        {u"UXTerm"_s, Method::ShiftInsertPrimary},
        {u"URxvt"_s, Method::ShiftInsertPrimary},
        {u"st-256color"_s, Method::ShiftInsertPrimary},
        // VTE terminals, Konsole, alacritty, kitty: the clipboard, Ctrl+Shift+V.
        {u"Gnome-terminal"_s, Method::CtrlShiftV},
        {u"Xfce4-terminal"_s, Method::CtrlShiftV},
        {u"Tilix"_s, Method::CtrlShiftV},
        {u"Terminator"_s, Method::CtrlShiftV},
        {u"konsole"_s, Method::CtrlShiftV},
        {u"Alacritty"_s, Method::CtrlShiftV},
        {u"kitty"_s, Method::CtrlShiftV},
        // Everything else, and near misses, paste with Ctrl+V.
        {u"Mousepad"_s, Method::CtrlV},
        {u"firefox"_s, Method::CtrlV},
        {u"xterminal"_s, Method::CtrlV},
        {QString(), Method::CtrlV},
    };
    for (const auto &[windowClass, method] : cases)
        EXPECT_EQ(PasteKeys::methodForClass(windowClass), method) << windowClass.toStdString();
}

TEST(PasteKeysTable, KeysAreSpelledInTheSendersEscapeCodes) {
    // With true, the keys start with the same code as the sender table's relayPaste row, whose
    // first event releases Alt.
    EXPECT_EQ(PasteKeys::keysFor(Method::CtrlV, false), u"\u00FCv\u00FD"_s);
    EXPECT_EQ(PasteKeys::keysFor(Method::CtrlV, true), u"\u00FF\u00FCv\u00FD"_s);
    EXPECT_EQ(PasteKeys::keysFor(Method::CtrlShiftV, false), u"\u00FC\u00FAv\u00FB\u00FD"_s);
    EXPECT_EQ(PasteKeys::keysFor(Method::ShiftInsertPrimary, false), u"\u00FA\u00F8\u00FB"_s);
}

class PasteKeysTest : public DeliveryFixture {
protected:
    // Puts a window of the given class in front, clears the key log, and returns only the keys
    // this one paste() sent.
    QList<SimKeyEvent> pasteInto(const QString &className) {
        frontWindow(u"target"_s, className);
        desktop.keyboard().clearLog();
        paste.paste();
        return desktop.keyboard().keyEvents();
    }

    SimKeyEvent down(unsigned key) {
        return SimKeyEvent::down(key, desktop.keyboard().mapVirtualKey(key));
    }
    SimKeyEvent up(unsigned key) {
        return SimKeyEvent::up(key, desktop.keyboard().mapVirtualKey(key));
    }
};

// The same clipboard text is pasted into three windows in turn. Only the URxvt paste, the
// Shift+Insert method, copies it into the primary selection; after the kitty and Mousepad pastes
// the selection is still empty.
TEST_F(PasteKeysTest, SendsTheTerminalsKeysAndFeedsThePrimarySelectionOnlyWhereItIsPasted) {
    ClipboardContent content;
    content.text = u"echo hello"_s;
    ASSERT_TRUE(desktop.clipboard().write(content));

    EXPECT_EQ(pasteInto(u"kitty"_s),
              (QList<SimKeyEvent>{down(vk::Control), down(vk::Shift), down('V'), up('V'),
                                  up(vk::Shift), up(vk::Control)}));
    EXPECT_FALSE(desktop.clipboard().primaryText().has_value());

    EXPECT_EQ(pasteInto(u"Mousepad"_s),
              (QList<SimKeyEvent>{down(vk::Control), down('V'), up('V'), up(vk::Control)}));
    EXPECT_FALSE(desktop.clipboard().primaryText().has_value());

    EXPECT_EQ(pasteInto(u"URxvt"_s), (QList<SimKeyEvent>{down(vk::Shift), down(vk::Insert),
                                                         up(vk::Insert), up(vk::Shift)}));
    EXPECT_EQ(desktop.clipboard().primaryText(), u"echo hello"_s);
}

// The terminal still gets its four key events when nothing can go to the primary selection. This
// holds for a bitmap-only clipboard, and for text while the primary selection is marked
// unavailable.
TEST_F(PasteKeysTest, WithoutTextOrPrimarySelectionTheTerminalStillGetsItsKeys) {
    ClipboardContent picture;
    picture.bitmap = QImage(2, 2, QImage::Format_RGB32);
    ASSERT_TRUE(desktop.clipboard().write(picture));
    EXPECT_EQ(pasteInto(u"XTerm"_s).size(), 4);
    EXPECT_FALSE(desktop.clipboard().primaryText().has_value());

    ClipboardContent text;
    text.text = u"words"_s;
    ASSERT_TRUE(desktop.clipboard().write(text));
    desktop.clipboard().setPrimarySelectionAvailable(false);
    EXPECT_EQ(pasteInto(u"XTerm"_s).size(), 4);
    EXPECT_FALSE(desktop.clipboard().primaryText().has_value());
}

} // namespace
