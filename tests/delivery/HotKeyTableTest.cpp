/*
 * Tests how HotKeyTable turns clips' HotKeyChars into table entries and registered hotkeys. Every
 * clip with characters gets an entry and an atom named by those characters, but only a valid
 * combination is registered. The table holds at most 255 entries in query order, registering again
 * replaces the previous contents, and clips with the same characters share one atom.
 */
#include "DeliveryFixture.h"

#include "store/StoreTransaction.h"

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class HotKeyTableTest : public DeliveryFixture {};

// A leading digit from 1 to 6 selects the modifiers; "F" plus a number is a function key with
// none. Entries are numbered from 1, and a clip without characters gets no entry, so the count
// equals the number of cases.
TEST_F(HotKeyTableTest, EachEncodingRegistersItsCombination) {
    struct Case {
        QString chars;
        std::optional<SimHotkey> registered;
    };
    const Case cases[] = {
        {u"1A"_s, SimHotkey{ModControl | ModAlt, 'A'}},
        {u"2B"_s, SimHotkey{ModShift | ModAlt, 'B'}},
        {u"37"_s, SimHotkey{ModControl | ModShift, '7'}},
        {u"4C"_s, SimHotkey{ModAlt, 'C'}},
        {u"5D"_s, SimHotkey{ModControl, 'D'}},
        {u"6Z"_s, SimHotkey{ModShift, 'Z'}},
        {u"F1"_s, SimHotkey{0, vk::F1}},
        {u"F12"_s, SimHotkey{0, vk::F12}},
        // Written by earlier versions: Ctrl+Alt with the one character.
        {u"Q"_s, SimHotkey{ModControl | ModAlt, 'Q'}},
        // Outside the encoding: an entry, but nothing registered.
        {u"9A"_s, std::nullopt},
        {u"FX"_s, std::nullopt},
    };
    QList<qint64> ids;
    for (const Case &c : cases) {
        ids.append(addTextClip(c.chars));
        setHotkey(ids.back(), c.chars, 1);
    }
    addTextClip(u"no hotkey"_s);
    table.registerClipHotkeys();

    ASSERT_EQ(table.count(), int(std::size(cases)));
    for (int i = 0; i < table.count(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.chars.toStdString());
        const HotkeyEntry &entry = table.entry(i + 1);
        EXPECT_EQ(entry.ClipId, QString::number(ids[i]));
        EXPECT_EQ(entry.Action, 1);
        EXPECT_EQ(desktop.atoms().atomName(quint16(entry.HotkeyId)), c.chars);
        EXPECT_EQ(desktop.hotkeys().registration(entry.HotkeyId), c.registered);
    }

    // Unregistering releases every combination and atom.
    const int firstAtom = table.entry(1).HotkeyId;
    table.unregisterClipHotkeys();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(desktop.hotkeys().registeredCount(), 0);
    EXPECT_EQ(desktop.atoms().referenceCount(quint16(firstAtom)), 0);
}

// Worked index: the 84 invalid texts come first, and digits 1 to 4 add 4 × 36 = 144 more, so digit
// 5 starts at 228. Index 254 is 26 keys in, and keys[26] is '0', giving "50". Of the first 255
// texts, 255 − 84 = 171 register.
TEST_F(HotKeyTableTest, TakesTheFirst255ClipsInQueryOrder) {
    // 300 distinct texts: the first 84 with modifier digits 7 to 9 (entries
    // that register nothing), then 216 distinct valid combinations.
    const QString keys = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    QStringList texts;
    for (QChar digit : {u'7', u'8', u'9'})
        for (QChar key : keys)
            texts.append(QString(digit) + key);
    texts = texts.mid(0, 84);
    for (QChar digit : {u'1', u'2', u'3', u'4', u'5', u'6'})
        for (QChar key : keys)
            texts.append(QString(digit) + key);
    ASSERT_EQ(texts.size(), 300);
    QList<qint64> ids;
    {
        // The 300 inserts and updates are done in one transaction and committed together.
        StoreTransaction batch(temp.store);
        for (const QString &text : texts) {
            ids.append(addClip(u"Text"_s, QByteArray()));
            setHotkey(ids.back(), text, 0);
        }
        batch.commit();
    }
    table.registerClipHotkeys();

    ASSERT_EQ(table.count(), HotKeyTable::Capacity);
    EXPECT_EQ(table.entry(255).ClipId, QString::number(ids[254]));
    EXPECT_EQ(desktop.hotkeys().registeredCount(), 255 - 84);
    // texts[254] is "50" (Ctrl+0); texts[255], "51", stays free.
    ASSERT_EQ(texts[254], u"50"_s);
    EXPECT_TRUE(desktop.hotkeys().isRegistered(ModControl, '0'));
    EXPECT_FALSE(desktop.hotkeys().isRegistered(ModControl, '1'));

    // Registering again starts from scratch: the same table, no leftovers.
    table.registerClipHotkeys();
    EXPECT_EQ(table.count(), HotKeyTable::Capacity);
    EXPECT_EQ(desktop.hotkeys().registeredCount(), 255 - 84);
    EXPECT_EQ(desktop.atoms().referenceCount(quint16(table.entry(1).HotkeyId)), 1);
}

// Two clips with "1A" share one atom, and find returns the earlier clip's entry. "4B" is already
// held by another program, so it keeps an entry but is not registered.
TEST_F(HotKeyTableTest, ClipsSharingAHotkeyShareItsAtomAndTheFirstOneAnswers) {
    const qint64 first = addTextClip(u"first"_s);
    const qint64 second = addTextClip(u"second"_s);
    setHotkey(first, u"1A"_s, 1);
    setHotkey(second, u"1A"_s, 2);
    desktop.hotkeys().holdByOtherProgram(ModAlt, 'B');
    const qint64 taken = addTextClip(u"taken"_s);
    setHotkey(taken, u"4B"_s, 0);
    table.registerClipHotkeys();

    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.entry(1).HotkeyId, table.entry(2).HotkeyId);
    const HotkeyEntry *found = table.find(table.entry(1).HotkeyId);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ClipId, QString::number(first));
    // A combination held elsewhere keeps its entry, registered or not.
    EXPECT_EQ(table.entry(3).ClipId, QString::number(taken));
    EXPECT_FALSE(desktop.hotkeys().registration(table.entry(3).HotkeyId).has_value());
    // An id with no entry gives a null pointer.
    EXPECT_EQ(table.find(12345), nullptr);
}

} // namespace
