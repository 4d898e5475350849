/*
 * Checks ClipPropertiesDialog against a temporary store: how it shows one CLIPDATA row, its fixed
 * layout and Ctrl+Tab switching, how its hotkey controls open from the stored hotkey and follow
 * each other, and what save writes or refuses. addClip inserts a row from a StoredClip, always in
 * category 7 with the notes 'old note', and returns its id; each test builds a dialog on that id,
 * edits it through its exposed widgets and calls save(). Messages reach `infos` and `errors`
 * through the hooks, and results are read back with ClipRecord::load and compared with the
 * rowEdited signal and savedRecord.
 */
#include "ui/ClipPropertiesDialog.h"

#include "store/HotkeyText.h"
#include "tests/store/StoreTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Column values for one row; cases override single fields by designated initializer, and an empty
// hotkeyChars means the row has no hotkey.
struct StoredClip {
    QString name = u"clip"_s;
    QString type = u"Text"_s;
    QString url{};
    QString hotkeyChars{};
    qint64 hotkeyAction = 0;
    QString window = u"Editor"_s;
    QString date = u"03/04/2026 101112"_s;
    qint64 size = 42;
};

class ClipPropertiesDialogTest : public ::testing::Test {
protected:
    // Set in the constructor so every dialog a test builds reports into this fixture's lists.
    ClipPropertiesDialogTest() {
        hooks.showInfo = [this](QWidget *, const QString &text) { infos.append(text); };
        hooks.showError = [this](QWidget *, const QString &text) { errors.append(text); };
    }

    // The values bind to the placeholders in order; lastInsertId gives the new row's id, which the
    // dialog takes as the clip id.
    qint64 addClip(const StoredClip &clip) {
        temp.store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                           u"Notes, HotkeyChars, HotkeyAction) VALUES (7, ?, ?, ?, ?, ?, ?, "
                           u"'old note', ?, ?)"_s,
                           {clip.name, clip.size, clip.date, clip.window, clip.type, clip.url,
                            clip.hotkeyChars, clip.hotkeyAction});
        return temp.store.lastInsertId();
    }

    // value() throws when the row is gone, so reading a missing clip fails the test at this point.
    ClipRecord stored(qint64 id) { return ClipRecord::load(temp.store, id).value(); }

    test::TempStore temp;
    PropertiesHooks hooks;
    QStringList infos;
    QStringList errors;
};

// The icon index follows type and trimmed URL: Bitmap gives 0 whatever its URL, text gives 1
// without a URL and 2 with one (a blank URL counts as none), a file list gives 3 even with a
// leading blank in its type, and Metafile gives 4.
TEST_F(ClipPropertiesDialogTest, ShowsTheRecordWithItsTypeLabelsAndIcon) {
    const struct {
        const char *what;
        StoredClip clip;
        QString typeLabel;
        int icon;
    } cases[] = {
        {"text without URL", {.name = u"  padded name \t"_s}, u"Type : Text"_s, 1},
        {"text with URL", {.url = u" http://example.org "_s}, u"Type : Text"_s, 2},
        {"blank URL", {.type = u"RTF"_s, .url = u"   "_s}, u"Type : RTF"_s, 1},
        {"bitmap whatever its URL",
         {.type = u"Bitmap"_s, .url = u"http://x"_s},
         u"Type : Bitmap"_s,
         0},
        {"metafile", {.type = u"Metafile"_s}, u"Type : Metafile"_s, 4},
        {"file list",
         {.type = u" Drop Files"_s},
         u"Type : Drop File (Converts to Text if edited)"_s,
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClipPropertiesDialog dialog(temp.store, addClip(c.clip), nullptr, hooks);
        EXPECT_EQ(dialog.typeLabel()->text(), c.typeLabel);
        EXPECT_EQ(dialog.iconIndex(), c.icon);
        // The static typeIconIndex must agree with the index the dialog chose for the same type
        // and URL.
        EXPECT_EQ(ClipPropertiesDialog::typeIconIndex(c.clip.type, c.clip.url), c.icon);
        EXPECT_FALSE(dialog.typeImage()->pixmap().isNull());
        EXPECT_EQ(dialog.sizeLabel()->text(), u"Size : 42 (bytes)"_s);
        EXPECT_EQ(dialog.dateLabel()->text(), c.clip.date);
        // Name and URL are shown trimmed, while the date string is shown exactly as stored.
        EXPECT_EQ(dialog.nameEdit()->text(), c.clip.name.trimmed());
        EXPECT_EQ(dialog.windowEdit()->text(), u"Editor"_s);
        EXPECT_EQ(dialog.urlEdit()->text(), c.clip.url.trimmed());
        EXPECT_EQ(dialog.memo()->toPlainText(), u"old note"_s);
    }

    // A clip that is gone: empty boxes, the default captions, and a save
    // that changes no row.
    ClipPropertiesDialog gone(temp.store, 999, nullptr, hooks);
    // No row has id 999; the Size caption keeps its trailing blank while Type and Date show the
    // bare prefix.
    EXPECT_EQ(gone.typeLabel()->text(), u"Type :"_s);
    EXPECT_EQ(gone.sizeLabel()->text(), u"Size : "_s);
    EXPECT_EQ(gone.dateLabel()->text(), u"Date :"_s);
    EXPECT_TRUE(gone.nameEdit()->text().isEmpty());
    gone.nameEdit()->setText(u"new"_s);
    // Saving a missing clip still counts as saved, but no row is created by it.
    gone.save();
    EXPECT_TRUE(gone.wasSaved());
    EXPECT_FALSE(ClipRecord::load(temp.store, 999).has_value());
}

TEST_F(ClipPropertiesDialogTest, LooksAsDescribedAndCtrlTabSwitchesTabs) {
    ClipPropertiesDialog dialog(temp.store, addClip({}), nullptr, hooks);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"Properties"_s);
    // Minimum equals maximum, so the dialog cannot be resized.
    EXPECT_EQ(dialog.size(), QSize(357, 383));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.tabs()->tabText(0), u"Details"_s);
    EXPECT_EQ(dialog.tabs()->tabText(1), u"Comments"_s);
    EXPECT_EQ(dialog.hotkeyGroup()->title(), u"Hot Key : "_s);
    EXPECT_TRUE(dialog.saveButton()->isDefault());
    EXPECT_EQ(dialog.typeImage()->size(), QSize(57, 57));
    QStringList captions;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        captions.append(label->text());
    for (const QString &caption : {u"Name :"_s, u"Window :"_s, u"URL :"_s, u"-"_s})
        EXPECT_TRUE(captions.contains(caption)) << caption.toStdString();
    // With SHIFT at 5, F1 at 6 and F12 at 17, the modifier list ends in twelve function keys; with
    // A at 0 and the digit 0 at 26, the 36 keys are 26 letters and 10 digits, so 35 is the digit
    // 9.
    EXPECT_EQ(dialog.modifierList()->count(), 18);
    EXPECT_EQ(dialog.modifierList()->itemText(5), u"SHIFT"_s);
    EXPECT_EQ(dialog.modifierList()->itemText(17), u"F12"_s);
    EXPECT_EQ(dialog.keyList()->count(), 36);
    EXPECT_EQ(dialog.keyList()->itemText(26), u"0"_s);

    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    EXPECT_TRUE(dialog.nameEdit()->isVisible());
    EXPECT_FALSE(dialog.memo()->isVisible());
    dialog.nameEdit()->setFocus();
    // Ctrl+Tab from the name box moves to Comments, where the hotkey group is hidden; from the
    // memo it moves back, and the memo text is unchanged, so the key typed nothing into it.
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(dialog.memo()->isVisible());
    EXPECT_FALSE(dialog.hotkeyGroup()->isVisible());
    dialog.memo()->setFocus();
    QTest::keyClick(dialog.memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(dialog.nameEdit()->isVisible());
    EXPECT_TRUE(dialog.memo()->toPlainText() == u"old note"_s);

    // Escape closes the dialog without saving.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.wasSaved());
}

// Stored hotkeyChars are the modifier index plus one followed by the key: "63" is modifier 5 with
// the digit 3 at 26 + 3 = 29. A single character opens with modifier 0, and a function key name
// selects 6 + its number - 1 (F5 is 10) with no key. Action 1 ticks paste and 2 ticks send keys.
TEST_F(ClipPropertiesDialogTest, TheHotkeyGroupOpensFromTheStoredHotkey) {
    const struct {
        const char *what;
        StoredClip clip;
        int modifier;
        int key;
        bool keysEnabled;
        bool paste, sendKeys;
    } cases[] = {
        {"none", {}, -1, -1, false, false, false},
        {"ctrl-alt letter, paste",
         {.hotkeyChars = u"1A"_s, .hotkeyAction = 1},
         0,
         0,
         true,
         true,
         false},
        {"shift digit, send keys",
         {.hotkeyChars = u"63"_s, .hotkeyAction = 2},
         5,
         29,
         true,
         false,
         true},
        {"single character is ctrl-alt", {.hotkeyChars = u"Q"_s}, 0, 16, true, false, false},
        {"function key", {.hotkeyChars = u"F5"_s, .hotkeyAction = 1}, 10, -1, false, true, false},
        {"F12", {.hotkeyChars = u"F12"_s}, 17, -1, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClipPropertiesDialog dialog(temp.store, addClip(c.clip), nullptr, hooks);
        // The hotkey counts as assigned only when hotkeyChars is non-empty; the key list is
        // enabled only for a modifier combination and never for a function key.
        const bool assigned = !c.clip.hotkeyChars.isEmpty();
        EXPECT_EQ(dialog.assignBox()->isChecked(), assigned);
        EXPECT_EQ(dialog.modifierList()->isEnabled(), assigned);
        EXPECT_EQ(dialog.modifierList()->currentIndex(), c.modifier);
        EXPECT_EQ(dialog.keyList()->currentIndex(), c.key);
        EXPECT_EQ(dialog.keyList()->isEnabled(), c.keysEnabled);
        EXPECT_EQ(dialog.pasteBox()->isEnabled(), assigned);
        EXPECT_EQ(dialog.sendKeysBox()->isEnabled(), assigned);
        EXPECT_EQ(dialog.pasteBox()->isChecked(), c.paste);
        EXPECT_EQ(dialog.sendKeysBox()->isChecked(), c.sendKeys);
    }
}

// For every type, ticking the box selects the first entry of both lists; a padded " RTF " still
// counts as text for send keys.
TEST_F(ClipPropertiesDialogTest, TheHotkeyControlsFollowEachOther) {
    // Ticking offers CTRL-ALT A; typing keys is only for text clips.
    for (const auto &[type, sendKeys] :
         {std::pair{u"Text"_s, true}, std::pair{u" RTF "_s, true}, std::pair{u"Bitmap"_s, false},
          std::pair{u"Drop Files"_s, false}}) {
        SCOPED_TRACE(type.toStdString());
        ClipPropertiesDialog dialog(temp.store, addClip({.type = type}), nullptr, hooks);
        dialog.assignBox()->setChecked(true);
        EXPECT_EQ(dialog.modifierList()->currentIndex(), 0);
        EXPECT_EQ(dialog.keyList()->currentIndex(), 0);
        EXPECT_TRUE(dialog.pasteBox()->isEnabled());
        EXPECT_EQ(dialog.sendKeysBox()->isEnabled(), sendKeys);
    }

    // "2B" opens with modifier 1, key B and paste ticked.
    ClipPropertiesDialog dialog(temp.store, addClip({.hotkeyChars = u"2B"_s, .hotkeyAction = 1}),
                                nullptr, hooks);
    // Paste and send keys exclude each other, so ticking one unticks the other.
    dialog.sendKeysBox()->setChecked(true);
    EXPECT_FALSE(dialog.pasteBox()->isChecked());
    dialog.pasteBox()->setChecked(true);
    EXPECT_FALSE(dialog.sendKeysBox()->isChecked());

    dialog.modifierList()->setCurrentIndex(6); // F1
    EXPECT_EQ(dialog.keyList()->currentIndex(), -1);
    EXPECT_FALSE(dialog.keyList()->isEnabled());
    dialog.modifierList()->setCurrentIndex(4); // CTRL: a key is offered again
    EXPECT_TRUE(dialog.keyList()->isEnabled());
    EXPECT_EQ(dialog.keyList()->currentIndex(), 0);

    // Unticking clears both lists to no entry, and unticks and disables both action boxes.
    dialog.assignBox()->setChecked(false);
    EXPECT_EQ(dialog.modifierList()->currentIndex(), -1);
    EXPECT_EQ(dialog.keyList()->currentIndex(), -1);
    EXPECT_FALSE(dialog.modifierList()->isEnabled());
    EXPECT_FALSE(dialog.keyList()->isEnabled());
    EXPECT_FALSE(dialog.pasteBox()->isChecked());
    EXPECT_FALSE(dialog.pasteBox()->isEnabled());
    EXPECT_FALSE(dialog.sendKeysBox()->isEnabled());
}

// Every case makes the same text edits and then its own hotkey edit. rowEdited carries name,
// window and URL trimmed, but the store and savedRecord keep the text as typed, blanks included;
// notes are untrimmed in both.
TEST_F(ClipPropertiesDialogTest, SaveWritesTheEditedColumnsOnly) {
    const struct {
        const char *what;
        StoredClip clip;
        std::function<void(ClipPropertiesDialog &)> edit;
        QString chars;
        HotkeyAction action;
    } cases[] = {
        {"function key that types",
         {},
         [](ClipPropertiesDialog &d) {
             d.assignBox()->setChecked(true);
             // Modifier 8 is F3 (F1 sits at 6), so the stored hotkey is "F3" with no key.
             d.modifierList()->setCurrentIndex(8);
             d.sendKeysBox()->setChecked(true);
         },
         u"F3"_s,
         HotkeyAction::SendKeys},
        {"modifier and digit that pastes",
         {},
         [](ClipPropertiesDialog &d) {
             d.assignBox()->setChecked(true);
             // Modifier 2 stores the digit 3, and key 35 is the digit 9, giving "39".
             d.modifierList()->setCurrentIndex(2);
             d.keyList()->setCurrentIndex(35);
             d.pasteBox()->setChecked(true);
         },
         u"39"_s,
         HotkeyAction::Paste},
        {"unticking clears the hotkey",
         {.hotkeyChars = u"1Z"_s, .hotkeyAction = 2},
         [](ClipPropertiesDialog &d) { d.assignBox()->setChecked(false); },
         QString(),
         HotkeyAction::CopyOnly},
        {"an unchanged hotkey is kept",
         {.hotkeyChars = u"Q"_s, .hotkeyAction = 1},
         [](ClipPropertiesDialog &) {},
         u"1Q"_s,
         HotkeyAction::Paste},
    };
    // The "Q" row is saved unchanged yet comes back as "1Q": the one-character form is written in
    // the two-character form with modifier 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = addClip(c.clip);
        const ClipRecord before = stored(id);
        ClipPropertiesDialog dialog(temp.store, id, nullptr, hooks);
        QSignalSpy rows(&dialog, &ClipPropertiesDialog::rowEdited);
        dialog.nameEdit()->setText(u"  new name "_s);
        dialog.windowEdit()->setText(u" Terminal"_s);
        dialog.urlEdit()->setText(u"http://new/ "_s);
        dialog.memo()->setPlainText(u"line 1\nline 2 "_s);
        c.edit(dialog);
        dialog.save();

        // One rowEdited per save, with its PropertiesRowEdit carried in the signal's first
        // argument.
        ASSERT_EQ(rows.size(), 1);
        const auto row = rows.front().front().value<PropertiesRowEdit>();
        EXPECT_EQ(row.clipId, id);
        EXPECT_EQ(row.name, u"new name"_s);
        EXPECT_EQ(row.window, u"Terminal"_s);
        EXPECT_EQ(row.url, u"http://new/"_s);
        EXPECT_EQ(row.notes, u"line 1\nline 2 "_s);

        EXPECT_TRUE(errors.isEmpty());
        ASSERT_TRUE(dialog.wasSaved());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ClipRecord expected = before;
        expected.name = u"  new name "_s;
        expected.window = u" Terminal"_s;
        expected.url = u"http://new/ "_s;
        expected.notes = u"line 1\nline 2 "_s;
        expected.hotkeyChars = c.chars;
        expected.hotkeyAction = c.action;
        const ClipRecord after = stored(id);
        // The stored row and savedRecord must both match; category, size, date and type must not
        // change.
        for (const ClipRecord *record : {&after, &*dialog.savedRecord()}) {
            EXPECT_EQ(record->name, expected.name);
            EXPECT_EQ(record->window, expected.window);
            EXPECT_EQ(record->url, expected.url);
            EXPECT_EQ(record->notes, expected.notes);
            EXPECT_EQ(record->hotkeyChars, expected.hotkeyChars);
            EXPECT_EQ(record->hotkeyAction, expected.hotkeyAction);
            EXPECT_EQ(record->catId, before.catId);
            EXPECT_EQ(record->size, before.size);
            EXPECT_EQ(record->date, before.date);
            EXPECT_EQ(record->type, before.type);
        }
    }
}

TEST_F(ClipPropertiesDialogTest, AHotkeyHeldByAnotherClipIsRefused) {
    // "4K" is modifier 3 with key 10 (K), the same pair the dialog below picks.
    const qint64 holder = addClip({.name = u"holder"_s, .hotkeyChars = u"4K"_s});
    const qint64 id = addClip({.name = u"old"_s});
    ClipPropertiesDialog dialog(temp.store, id, nullptr, hooks);
    QSignalSpy rows(&dialog, &ClipPropertiesDialog::rowEdited);
    dialog.nameEdit()->setText(u"renamed"_s);
    dialog.assignBox()->setChecked(true);
    dialog.modifierList()->setCurrentIndex(3);
    dialog.keyList()->setCurrentIndex(10);
    // The clash is refused: the message goes through showInfo and nothing is written, yet
    // rowEdited has already fired with the new name.
    dialog.save();

    EXPECT_EQ(infos, QStringList{ClipPropertiesDialog::InUseText});
    EXPECT_EQ(infos.front(), u"The HotKey you have chosen is already in use, Please re-select."_s);
    EXPECT_FALSE(dialog.wasSaved());
    EXPECT_EQ(rows.size(), 1); // the list row shows the new name already
    EXPECT_EQ(stored(id).name, u"old"_s);
    EXPECT_TRUE(stored(id).hotkeyChars.isEmpty());

    // Another key saves; the holder keeps its own hotkey when it saves it.
    dialog.keyList()->setCurrentIndex(11);
    // Key 11 is L, so "4L" is saved and shown as ALT-L, modifier 3 being ALT.
    dialog.save();
    EXPECT_TRUE(dialog.wasSaved());
    EXPECT_EQ(stored(id).hotkeyChars, u"4L"_s);
    EXPECT_EQ(hotkeyDisplayText(dialog.savedRecord()->hotkeyChars), u"ALT-L"_s);
    ClipPropertiesDialog own(temp.store, holder, nullptr, hooks);
    // Saving the holder with its own unchanged hotkey is not taken as a clash, so infos still
    // holds only the first message.
    own.save();
    EXPECT_TRUE(own.wasSaved());
    EXPECT_EQ(infos.size(), 1);
}

TEST_F(ClipPropertiesDialogTest, AFailingWriteShowsTheDatabaseMessageAndKeepsTheDialogOpen) {
    const qint64 id = addClip({.name = u"old"_s});
    // The trigger aborts every update of CLIPDATA, so the dialog's write fails with the trigger's
    // message.
    temp.store.execute(u"CREATE TRIGGER noEdit BEFORE UPDATE ON CLIPDATA BEGIN "
                       u"SELECT RAISE(ABORT, 'clip is read-only'); END"_s);
    ClipPropertiesDialog dialog(temp.store, id, nullptr, hooks);
    dialog.show();
    dialog.nameEdit()->setText(u"new"_s);
    // A real click goes through the save button's handler; the failure is shown through showError,
    // the dialog stays open and the row keeps its old name.
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(u"clip is read-only"_s));
    EXPECT_FALSE(dialog.wasSaved());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stored(id).name, u"old"_s);
}

} // namespace
