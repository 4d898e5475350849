#include "DeliveryFixture.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class HotkeyDispatchTest : public DeliveryFixture {
protected:
    void SetUp() override {
        dispatch.install();
        dispatch.registerClipCycling();
    }

    // A text clip with a hotkey, the table registered again.
    qint64 clipWithHotkey(const QString &text, const QString &chars, int action) {
        const qint64 id = addTextClip(text);
        setHotkey(id, chars, action);
        table.registerClipHotkeys();
        return id;
    }

    // The user presses a combination and is still holding its modifiers.
    bool press(unsigned modifiers, unsigned key) {
        desktop.keyboard().userHolds(modifiers);
        desktop.keyboard().clearLog();
        return desktop.hotkeys().press(modifiers, key);
    }

    SimKeyEvent up(unsigned key) {
        return SimKeyEvent::up(key, desktop.keyboard().mapVirtualKey(key));
    }
    SimKeyEvent down(unsigned key) {
        return SimKeyEvent::down(key, desktop.keyboard().mapVirtualKey(key));
    }
};

TEST_F(HotkeyDispatchTest, APasteHotkeyWithRelayPasteOnPastesTheClipOnce) {
    pickerOnCtrlV();
    host.relayPaste = true;
    flags.relayPasteTarget = editor;
    clipWithHotkey(u"pasted once"_s, u"1P"_s, 1);

    ASSERT_TRUE(press(ModControl | ModAlt, 'P'));
    EXPECT_EQ(desktop.clipboard().content().text, u"pasted once"_s);
    EXPECT_EQ(textOf(editor), u"pasted once"_s);
    // The mark was cleared for the copy-back only.
    EXPECT_TRUE(host.relayPaste);
    EXPECT_EQ(host.log, (QStringList{u"relay off"_s, u"relay on"_s}));
    // The hotkey's key and the held modifiers were released first, and the
    // picker is back.
    const QList<SimKeyEvent> keys = desktop.keyboard().keyEvents();
    ASSERT_GE(keys.size(), 4);
    EXPECT_EQ(keys.mid(0, 4),
              (QList<SimKeyEvent>{up('P'), up(vk::Menu), up(vk::Control), up(vk::Shift)}));
    EXPECT_EQ(desktop.keyboard().modifiersDown(), 0u);
    EXPECT_TRUE(picker.isRegistered());
    EXPECT_EQ(skipFlagAtNotification, QList<bool>{true});
}

TEST_F(HotkeyDispatchTest, WithRelayPasteOffThePasteGoesWhereTheHotkeyWasPressed) {
    // A target left over from when RelayPaste was last on.
    const WindowHandle stale = desktop.windows().createWindow({.title = u"Old target"_s});
    flags.relayPasteTarget = stale;
    desktop.windows().setForeground(editor);
    clipWithHotkey(u"here"_s, u"F7"_s, 1);

    ASSERT_TRUE(press(0, vk::F1 + 6));
    EXPECT_EQ(textOf(editor), u"here"_s);
    EXPECT_EQ(textOf(stale), QString());
    EXPECT_EQ(desktop.windows().foregroundWindow(), editor);
}

TEST_F(HotkeyDispatchTest, ASendKeysHotkeyTypesTheClipsCharactersAsThemselves) {
    clipWithHotkey(u"ab"_s, u"5K"_s, 2);
    ASSERT_TRUE(press(ModControl, 'K'));
    EXPECT_EQ(textOf(editor), u"ab"_s);
    EXPECT_EQ(desktop.keyboard().keyEvents(),
              (QList<SimKeyEvent>{up('K'), up(vk::Menu), up(vk::Control), up(vk::Shift), down('A'),
                                  up('A'), down('B'), up('B')}));

    // Characters that are escape codes to the key sender arrive as written.
    desktop.windows().setText(editor, QString());
    clipWithHotkey(u"Grüße, é\tñ"_s, u"5L"_s, 2);
    ASSERT_TRUE(press(ModControl, 'L'));
    EXPECT_EQ(textOf(editor), u"Grüße, é\tñ"_s);
}

TEST_F(HotkeyDispatchTest, ACopyOnlyHotkeyCopiesAndAFailedCopyEndsThePress) {
    clipWithHotkey(u"copied only"_s, u"4C"_s, 0);
    ASSERT_TRUE(press(ModAlt, 'C'));
    EXPECT_EQ(desktop.clipboard().content().text, u"copied only"_s);
    EXPECT_EQ(desktop.keyboard().keyEvents(), QList<SimKeyEvent>{up('C')});

    const qint64 broken = addClip(u"Bitmap"_s, "not a bitmap");
    setHotkey(broken, u"4D"_s, 1);
    table.registerClipHotkeys();
    ASSERT_TRUE(press(ModAlt, 'D'));
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(desktop.keyboard().keyEvents(), QList<SimKeyEvent>{up('D')});
    EXPECT_EQ(textOf(editor), QString());
}

TEST_F(HotkeyDispatchTest, AltUpAndAltDownCopyTheSelectedClipAndWalkTheList) {
    const QString ids[] = {QString::number(addTextClip(u"first"_s)),
                           QString::number(addTextClip(u"second"_s)),
                           QString::number(addTextClip(u"third"_s))};
    host.rows = {ids[0], ids[1], ids[2]};
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModAlt, vk::Up));
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModAlt, vk::Down));

    // No selection: nothing.
    ASSERT_TRUE(press(ModAlt, vk::Down));
    ASSERT_TRUE(press(ModAlt, vk::Up));
    EXPECT_EQ(desktop.clipboard().writeCount(), 0);

    // Alt+Down on the last row does nothing at all.
    host.selected = 2;
    ASSERT_TRUE(press(ModAlt, vk::Down));
    EXPECT_EQ(desktop.clipboard().writeCount(), 0);
    EXPECT_TRUE(host.log.isEmpty());

    // Alt+Up copies the row's clip and moves up ...
    ASSERT_TRUE(press(ModAlt, vk::Up));
    EXPECT_EQ(desktop.clipboard().content().text, u"third"_s);
    EXPECT_EQ(host.selected, 1);
    ASSERT_TRUE(press(ModAlt, vk::Up));
    EXPECT_EQ(desktop.clipboard().content().text, u"second"_s);
    // ... and on the first row copies it and keeps the selection.
    ASSERT_TRUE(press(ModAlt, vk::Up));
    EXPECT_EQ(desktop.clipboard().content().text, u"first"_s);
    EXPECT_EQ(host.selected, 0);
    ASSERT_TRUE(press(ModAlt, vk::Down));
    EXPECT_EQ(desktop.clipboard().content().text, u"first"_s);
    EXPECT_EQ(host.selected, 1);
    EXPECT_EQ(host.log, (QStringList{u"move 2 to 1"_s, u"move 1 to 0"_s, u"move 0 to 1"_s}));
    EXPECT_EQ(desktop.clipboard().writeCount(), 4);
    EXPECT_EQ(skipFlagAtNotification, QList<bool>(4, true));

    dispatch.unregisterClipCycling();
    EXPECT_FALSE(desktop.hotkeys().isRegistered(ModAlt, vk::Up));
    const int previous = dispatch.previousId();
    dispatch.deleteClipCyclingAtoms();
    EXPECT_EQ(desktop.atoms().referenceCount(quint16(previous)), 0);
}

TEST_F(HotkeyDispatchTest, ThePickerHotkeyRunsThePickerHookAndNestedPressesAreDropped) {
    pickerOnCtrlV();
    clipWithHotkey(u"never"_s, u"1N"_s, 1);
    // No picker window yet: the press does nothing.
    ASSERT_TRUE(press(ModControl, 'V'));
    EXPECT_EQ(desktop.clipboard().writeCount(), 0);

    int opened = 0;
    dispatch.setPastePicker([&] {
        ++opened;
        // A clip hotkey pressed while the picker is up.
        desktop.hotkeys().press(ModControl | ModAlt, 'N');
    });
    ASSERT_TRUE(press(ModControl, 'V'));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(desktop.clipboard().writeCount(), 0);

    // Without the filter nothing is handled.
    dispatch.remove();
    ASSERT_TRUE(press(ModControl, 'V'));
    EXPECT_EQ(opened, 1);
}

} // namespace
