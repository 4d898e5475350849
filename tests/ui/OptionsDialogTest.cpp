/*
 * Exercises the Options dialog end to end over a temporary database, a simulated registry, shell
 * and sound player, and a key-file secret store. Every file, folder and colour chooser and every
 * message box is replaced by a fixture callback, so tests steer choosers through fields and
 * collect messages and errors in lists. Each test seeds SETTINGS rows or category purge codes,
 * optionally reloads the held settings the dialog starts from, and opens the dialog. It then
 * drives widgets by object name and reads back SETTINGS, the categories' PURGEOPTS, the registry
 * and the shell.
 */
#include "ui/OptionsDialog.h"
#include "platform/sim/SimSettingsKey.h"
#include "platform/sim/SimShell.h"
#include "platform/sim/SimSoundPlayer.h"
#include "store/KeyFileSecretStore.h"
#include "store/SettingsLoader.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QValidator>

#include <gtest/gtest.h>

#include <QScreen>

#include <functional>
#include <map>
#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

using Rows = std::map<QString, QString>;

// A database loaded once as at a first start, with a default category that
// keeps the latest 100 clips and a Trash that is never purged.
class OptionsFixture : public ::testing::Test {
public: // the table cases of EachControlWritesItsKey reach in through a reference
    // Purge codes are a letter and five digits: L00100 for the default category and N00000 for
    // Trash; the two row ids become the category ids handed to every dialog.
    OptionsFixture() {
        temp.store.execute(
            u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Default', 'L00100')"_s);
        defaultId = temp.store.lastInsertId();
        temp.store.execute(
            u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Trash', 'N00000')"_s);
        trashId = temp.store.lastInsertId();
        // The last argument is the same web-browser flag that WithoutAWebBrowserLinksOpenOutside
        // clears and passes here.
        held = SettingsLoader::load(settings, registry, secrets, true);
    }

    // Builds the dialog over the current held settings and shows it.
    OptionsDialog &open(QWidget *parent = nullptr) {
        // Each call builds a fresh context, so choosers return whatever chosenPath or chosenColor
        // hold at click time, and messages and errors pile up across dialogs until a test clears
        // them; an empty chosenPath or unset chosenColor acts as a cancelled chooser in the tests
        // below.
        OptionsContext context{
            .store = temp.store,
            .settings = settings,
            .registry = registry,
            .secrets = secrets,
            .shell = shell,
            .sound = &sound,
            .held = held,
            .defaultCategoryId = defaultId,
            .trashCategoryId = trashId,
            .dataDirectory = temp.dir.path(),
            .executablePath = u"/opt/vellumbox/bin/vellumbox"_s,
            .haveWebBrowser = haveWebBrowser,
            .chooseWavFile = [this](QWidget *, const QString &) { return chosenPath; },
            .chooseFolder = [this](QWidget *, const QString &) { return chosenPath; },
            .chooseColor = [this](QWidget *, const QColor &) { return chosenColor; },
            .showInformation = [this](QWidget *, const QString &text) { messages << text; },
            .showError = [this](QWidget *, const QString &text) { errors << text; },
            .clearWebAddresses = [this] { ++webAddressesCleared; },
        };
        // Assigning destroys the previous dialog once the new one has been built.
        dialog = std::make_unique<OptionsDialog>(std::move(context), parent);
        dialog->show();
        return *dialog;
    }

    // Looks a widget up by object name inside the open dialog; a missing name is recorded as a
    // test failure carrying that name.
    template <typename T> T *child(const char *name) {
        T *widget = dialog->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char *name) { child<QAbstractButton>(name)->click(); }
    void type(const char *name, const QString &text) { child<QLineEdit>(name)->setText(text); }

    // Reads the whole SETTINGS table into a name-to-value map, so comparisons ignore the order
    // rows were written in.
    Rows rows() {
        Rows result;
        Cursor cursor = temp.store.query(u"SELECT NAME, VALUE FROM SETTINGS"_s);
        while (cursor.step())
            result[cursor.text(0)] = cursor.text(1);
        return result;
    }
    // Ordering by ROWID follows insertion order for rows appended without deletions in between,
    // which lets a test see the sequence in which OK adds keys.
    QStringList keysInWriteOrder() {
        QStringList keys;
        Cursor cursor = temp.store.query(u"SELECT NAME FROM SETTINGS ORDER BY ROWID"_s);
        while (cursor.step())
            keys << cursor.text(0);
        return keys;
    }
    // Gives an empty string when no category has that row id.
    QString purgeOf(qint64 id) {
        Cursor cursor = temp.store.query(u"SELECT PURGEOPTS FROM CATEGORIES WHERE ROWID=?"_s, {id});
        return cursor.step() ? cursor.text(0) : QString();
    }

    test::TempStore temp;
    SettingsStore settings{temp.store};
    SimSettingsKey registry;
    SimShell shell;
    SimSoundPlayer sound;
    KeyFileSecretStore secrets{temp.dir.filePath(u"secret.key"_s)};
    // What the dialog is opened with; tests reload it from the stored settings when they want a
    // reopened dialog to see what was written.
    HeldSettings held;
    qint64 defaultId = 0;
    qint64 trashId = 0;

    // Goes into the context as it stands, so clearing it before open() hides the in-app browser
    // choice.
    bool haveWebBrowser = true;
    QString chosenPath;
    std::optional<QColor> chosenColor;
    QStringList messages;
    QStringList errors;
    int webAddressesCleared = 0;
    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(OptionsFixture, OkOnAFreshDatabaseWritesEveryKeyInOrder) {
    // Captured before the dialog opens, so every key past this count was appended by OK.
    const QStringList loaded = keysInWriteOrder();
    OptionsDialog &options = open();
    EXPECT_EQ(options.windowTitle(), u"Options"_s);
    EXPECT_EQ(child<QTabWidget>("pages")->currentIndex(), 0);
    EXPECT_TRUE(child<QPushButton>("ok")->isDefault());
    click("ok");
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Keys the load had not written appear in the order "OK" writes them.
    const QStringList added = keysInWriteOrder().mid(loaded.size());
    const QStringList expectedAdded = {
        u"WavFile"_s,      u"email"_s,        u"smtpserver"_s, u"smtpuser"_s,      u"smtppass"_s,
        u"delicious"_s,    u"livespelling"_s, u"PlayWav"_s,    u"IgnoreText"_s,    u"IgnoreImage"_s,
        u"PastePicker"_s,  u"ShowTrash"_s,    u"PPickerHK"_s,  u"TextSize"_s,      u"ImageSize"_s,
        u"DisableURLs"_s,  u"Backup"_s,       u"AutoExpand"_s, u"ExpandOnStart"_s, u"AltIE"_s,
        u"IgnoreHDROPS"_s, u"ImageScale"_s,
    };
    EXPECT_EQ(added, expectedAdded);

    const Rows stored = rows();
    // OK on untouched controls writes every key, with empty strings for blank text fields and
    // hotkey, and False rather than 0 for the two expand options.
    const Rows expected = {
        {u"NumClips"_s, u"10"_s},
        {u"NumBaks"_s, u"3"_s},
        {u"DblClick"_s, u"1"_s},
        {u"CommentSize"_s, u"10"_s},
        {u"DefSize"_s, u"10"_s},
        {u"SizeClipListFont"_s, u"8"_s},
        {u"SizeCatFont"_s, u"8"_s},
        {u"StartMin"_s, u"0"_s},
        {u"WinStart"_s, u"0"_s},
        {u"CloseButton"_s, u"1"_s},
        {u"CommentFont"_s, u"Arial"_s},
        {u"DefFont"_s, u"Arial"_s},
        {u"ClipListFont"_s, u"Arial"_s},
        {u"CatFont"_s, u"Arial"_s},
        {u"SaveWhen"_s, u"1"_s},
        {u"URLLaunch"_s, u"0"_s},
        {u"URLColor"_s, u"16711680"_s},
        {u"CacheSize"_s, u"100"_s},
        {u"RelayPaste"_s, u"0"_s},
        {u"CaptureOff"_s, u"0"_s},
        {u"WavFile"_s, QString()},
        {u"email"_s, QString()},
        {u"smtpserver"_s, QString()},
        {u"smtpuser"_s, QString()},
        {u"smtppass"_s, QString()},
        {u"delicious"_s, QString()},
        {u"livespelling"_s, u"0"_s},
        {u"PlayWav"_s, u"0"_s},
        {u"IgnoreText"_s, u"0"_s},
        {u"IgnoreImage"_s, u"0"_s},
        {u"PastePicker"_s, u"0"_s},
        {u"ShowTrash"_s, u"0"_s},
        {u"PPickerHK"_s, QString()},
        {u"TextSize"_s, u"20480"_s},
        {u"ImageSize"_s, u"512000"_s},
        {u"DisableURLs"_s, u"0"_s},
        {u"Backup"_s, u"0"_s},
        {u"AutoExpand"_s, u"False"_s},
        {u"ExpandOnStart"_s, u"False"_s},
        {u"AltIE"_s, QString()},
        {u"IgnoreHDROPS"_s, u"0"_s},
        {u"ImageScale"_s, u"0"_s},
    };
    EXPECT_EQ(stored, expected);
    // The splash-screen flag is a registry value, not a SETTINGS row, and OK writes Y when its box
    // is left as loaded.
    EXPECT_EQ(registry.value(u"SplashScreen4"_s), u"Y"_s);
    EXPECT_FALSE(shell.startsAtLogin());
    // The keep-latest policy was shown as a day limit, and confirming made it one.
    EXPECT_EQ(purgeOf(defaultId), u"D00100"_s);
    // Trash's never-purge code is written back unchanged.
    EXPECT_EQ(purgeOf(trashId), u"N00000"_s);
}

TEST_F(OptionsFixture, EachControlWritesItsKey) {
    struct Case {
        const char *what;
        std::function<void(OptionsFixture &)> change;
        QString key;
        QString value;
    };
    // Keys with this prefix name a registry value; purge:trash and purge:default name a category's
    // PURGEOPTS; any other key is read from SETTINGS after OK.
    const QString registryKey = u"registry:"_s;
    const std::vector<Case> cases = {
        {"clips", [](OptionsFixture &f) { f.child<QSpinBox>("numClips")->setValue(25); },
         u"NumClips"_s, u"25"_s},
        {"backups", [](OptionsFixture &f) { f.child<QSpinBox>("numBaks")->setValue(7); },
         u"NumBaks"_s, u"7"_s},
        {"double click copies", [](OptionsFixture &f) { f.click("dblClick1"); }, u"DblClick"_s,
         u"2"_s},
        {"links off", [](OptionsFixture &f) { f.click("enableUrls"); }, u"DisableURLs"_s, u"1"_s},
        {"auto expand", [](OptionsFixture &f) { f.click("autoExpand"); }, u"AutoExpand"_s,
         u"True"_s},
        {"expand on start", [](OptionsFixture &f) { f.click("expandOnStart"); }, u"ExpandOnStart"_s,
         u"True"_s},
        {"stretch", [](OptionsFixture &f) { f.click("imageScale2"); }, u"ImageScale"_s, u"2"_s},
        {"web tab", [](OptionsFixture &f) { f.click("urlLaunch1"); }, u"URLLaunch"_s, u"1"_s},
        {"spelling", [](OptionsFixture &f) { f.click("liveSpelling"); }, u"livespelling"_s,
         u"-1"_s},
        {"start minimised", [](OptionsFixture &f) { f.click("startMin"); }, u"StartMin"_s, u"1"_s},
        {"close exits", [](OptionsFixture &f) { f.click("closeButton"); }, u"CloseButton"_s,
         u"0"_s},
        {"backup", [](OptionsFixture &f) { f.click("backup"); }, u"Backup"_s, u"1"_s},
        {"drop files", [](OptionsFixture &f) { f.click("ignoreHdrops"); }, u"IgnoreHDROPS"_s,
         u"1"_s},
        {"browser title",
         [](OptionsFixture &f) {
             // The browser title is stored only with its box checked; the next case types the same
             // text unchecked and gets an empty value.
             f.click("altBrowser");
             f.type("altBrowserTitle", u"Lynx"_s);
         },
         u"AltIE"_s, u"Lynx"_s},
        {"browser title unchecked", [](OptionsFixture &f) { f.type("altBrowserTitle", u"Lynx"_s); },
         u"AltIE"_s, QString()},
        {"text limit",
         [](OptionsFixture &f) {
             f.click("ignoreText");
             f.type("textSize", u"100"_s);
         },
         u"TextSize"_s, u"100"_s},
        {"category font size", [](OptionsFixture &f) { f.type("catSize", u"12"_s); },
         u"SizeCatFont"_s, u"12"_s},
        {"unknown font kept",
         [](OptionsFixture &f) { f.child<QComboBox>("defFont")->setEditText(u"No Such Font"_s); },
         u"DefFont"_s, u"No Such Font"_s},
        {"red links",
         [](OptionsFixture &f) {
             // Red (255,0,0) is stored as 255; the following case clicks with no colour chosen and
             // keeps the loaded value.
             f.chosenColor = QColor(255, 0, 0);
             f.click("urlColor");
         },
         u"URLColor"_s, u"255"_s},
        {"colour browse cancelled", [](OptionsFixture &f) { f.click("urlColor"); }, u"URLColor"_s,
         u"16711680"_s},
        {"picker on gets Ctrl+V", [](OptionsFixture &f) { f.click("pastePicker"); }, u"PPickerHK"_s,
         u"Ctrl+V"_s},
        {"picker", [](OptionsFixture &f) { f.click("pastePicker"); }, u"PastePicker"_s, u"1"_s},
        {"trash purge",
         [](OptionsFixture &f) {
             // With the box checked the day field must hold a number; 30 is written as D00030.
             f.click("purgeTrash");
             f.type("purgeTrashDays", u"30"_s);
         },
         u"purge:trash"_s, u"D00030"_s},
        {"default purge off", [](OptionsFixture &f) { f.click("purgeDefault"); },
         u"purge:default"_s, u"N00000"_s},
        {"splash off", [](OptionsFixture &f) { f.click("splashScreen"); },
         registryKey + u"SplashScreen4"_s, u"N"_s},
    };
    for (const Case &c : cases) {
        OptionsFixture &f = *this;
        // Each case starts from the seeded purge codes, since the previous case's OK turned the
        // default's L00100 into D00100.
        temp.store.execute(u"UPDATE CATEGORIES SET PURGEOPTS='L00100' WHERE ROWID=?"_s,
                           {defaultId});
        temp.store.execute(u"UPDATE CATEGORIES SET PURGEOPTS='N00000' WHERE ROWID=?"_s, {trashId});
        // Otherwise a colour chosen in one case would be returned to a later case's urlColor
        // click.
        chosenColor.reset();
        open();
        c.change(f);
        click("ok");
        QString actual;
        if (c.key == u"purge:trash")
            actual = purgeOf(trashId);
        else if (c.key == u"purge:default")
            actual = purgeOf(defaultId);
        else if (c.key.startsWith(registryKey))
            actual = registry.value(c.key.mid(registryKey.size()));
        else
            actual = settings.get(c.key);
        EXPECT_EQ(actual, c.value) << c.what;
        EXPECT_TRUE(errors.isEmpty()) << c.what;
        // Back to the first-start state for the next case.
        temp.store.execute(u"DELETE FROM SETTINGS"_s);
        registry.remove(u"SplashScreen4"_s);
        // Reloaded after the reset so the next dialog starts from freshly loaded values, not from
        // what this case wrote.
        held = SettingsLoader::load(settings, registry, secrets, true);
    }
}

// A dark blue link colour on a dark theme: the button's text keeps the
// theme's colour (a text drawn in the chosen colour would vanish) and a
// swatch shows the colour itself.
TEST_F(OptionsFixture, UrlColourShowsAsASwatchBesideAReadableName) {
    open();
    // Set after open(): the chooser callback reads chosenColor when the button is clicked, not
    // when the dialog is built.
    chosenColor = QColor(0, 0, 139);
    click("urlColor");
    auto *button = child<QPushButton>("urlColor");
    // QColor(0,0,139) is named by its lowercase hex form, and no style sheet recolours the button
    // text.
    EXPECT_EQ(button->text(), u"#00008b"_s);
    EXPECT_TRUE(button->styleSheet().isEmpty());
    const QImage swatch = button->icon().pixmap(button->iconSize()).toImage();
    ASSERT_FALSE(swatch.isNull());
    // The icon's centre pixel carries the exact chosen colour.
    EXPECT_EQ(swatch.pixelColor(swatch.rect().center()), QColor(0, 0, 139));
}

TEST_F(OptionsFixture, BoxesEnableTheirFields) {
    open();
    const std::vector<std::pair<const char *, std::vector<const char *>>> rules = {
        {"playWav", {"wavFile", "wavBrowse"}}, {"ignoreText", {"textSize"}},
        {"ignoreImage", {"imageSize"}},        {"purgeDefault", {"purgeDefaultDays"}},
        {"purgeTrash", {"purgeTrashDays"}},    {"altBrowser", {"altBrowserTitle"}},
        {"pastePicker", {"pickerHotkey"}},
    };
    for (const auto &[boxName, fields] : rules) {
        auto *box = child<QCheckBox>(boxName);
        // Two clicks per box check both directions: the first flips the loaded state, the second
        // flips it back, and the fields follow each time.
        for (int round = 0; round < 2; ++round) {
            box->click();
            for (const char *field : fields)
                EXPECT_EQ(child<QWidget>(field)->isEnabled(), box->isChecked())
                    << boxName << " -> " << field;
        }
    }
    // The default category's keep-latest policy shows as a checked day limit.
    EXPECT_TRUE(child<QCheckBox>("purgeDefault")->isChecked());
    EXPECT_EQ(child<QLineEdit>("purgeDefaultDays")->text(), u"100"_s);

    // Number fields take digits only.
    for (const char *name : {"textSize", "imageSize", "purgeTrashDays", "commentSize"}) {
        const QValidator *validator = child<QLineEdit>(name)->validator();
        ASSERT_NE(validator, nullptr) << name;
        // Letters, a sign, a decimal point and a leading space each make the text Invalid, not
        // merely Intermediate.
        for (QString text : {u"12a"_s, u"-1"_s, u"1.5"_s, u" 1"_s}) {
            int position = 0;
            EXPECT_EQ(validator->validate(text, position), QValidator::Invalid) << name;
        }
        QString digits = u"0123456789"_s;
        int position = 0;
        EXPECT_EQ(validator->validate(digits, position), QValidator::Acceptable) << name;
    }
}

TEST_F(OptionsFixture, PickerHotkeyFollowsItsBox) {
    settings.set(u"PastePicker"_s, u"1"_s);
    settings.set(u"PPickerHK"_s, u"Ctrl+Shift+P"_s);
    settings.set(u"ShowTrash"_s, u"1"_s);
    open();
    auto *hotkey = child<QKeySequenceEdit>("pickerHotkey");
    EXPECT_EQ(hotkey->keySequence(), QKeySequence(u"Ctrl+Shift+P"_s));
    EXPECT_TRUE(child<QCheckBox>("showTrash")->isChecked());
    click("pastePicker"); // off: no key
    EXPECT_TRUE(hotkey->keySequence().isEmpty());
    click("pastePicker"); // on again, stored picker already on: no Ctrl+V
    // Ctrl+V is filled in when the box goes on over a stored picker that was off, as the table
    // case "picker on gets Ctrl+V" shows, but not here, where the stored picker was already on.
    EXPECT_TRUE(hotkey->keySequence().isEmpty());
    click("ok");
    EXPECT_EQ(settings.get(u"PastePicker"_s), u"1"_s);
    EXPECT_EQ(settings.get(u"PPickerHK"_s), QString());

    // A stored hotkey with the picker off is not shown, nor is ShowTrash.
    settings.set(u"PastePicker"_s, u"0"_s);
    settings.set(u"PPickerHK"_s, u"Ctrl+Shift+P"_s);
    open();
    EXPECT_TRUE(child<QKeySequenceEdit>("pickerHotkey")->keySequence().isEmpty());
    EXPECT_FALSE(child<QCheckBox>("showTrash")->isChecked());
}

TEST_F(OptionsFixture, CancelWritesOnlyThePurgeCodes) {
    // Seven digits, more than the five a purge code holds, so the held form differs from what is
    // stored.
    temp.store.execute(u"UPDATE CATEGORIES SET PURGEOPTS='D1234567' WHERE ROWID=?"_s, {trashId});
    const Rows before = rows();
    open();
    child<QSpinBox>("numClips")->setValue(40);
    click("purgeDefault");
    click("cancel");
    // Cancel leaves SETTINGS, the registry and the default category's code as stored, although OK
    // would have turned L00100 into D00100 and the purgeDefault box was clicked.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(registry.value(u"SplashScreen4"_s), QString());
    EXPECT_EQ(purgeOf(defaultId), u"L00100"_s);
    // Rewritten in the held form: the number cut to its first five digits.
    EXPECT_EQ(purgeOf(trashId), u"D12345"_s);
}

TEST(OptionsDialog, PurgeCodes) {
    // The letter followed by the number zero-padded to five digits; a longer number keeps its
    // leading five digits, so 1234567 gives D12345 rather than a clamped D99999.
    EXPECT_EQ(OptionsDialog::purgeCode(u'D', 30), u"D00030"_s);
    EXPECT_EQ(OptionsDialog::purgeCode(u'N', 0), u"N00000"_s);
    EXPECT_EQ(OptionsDialog::purgeCode(u'L', 99999), u"L99999"_s);
    EXPECT_EQ(OptionsDialog::purgeCode(u'D', 1234567), u"D12345"_s);
}

TEST_F(OptionsFixture, EmptyDayFieldKeepsTheDialogOpenAfterTheEarlierKeys) {
    open();
    // Checking the box leaves its day field empty, which OK rejects with an error quoting the
    // empty text.
    click("purgeTrash");
    child<QSpinBox>("numClips")->setValue(20);
    click("enableUrls");
    click("ok");
    // Only one error is raised, and the dialog stays open with the keys before the purge step
    // already stored, so fixing the field and pressing OK again writes the rest.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], u"'' is not a valid integer value"_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(settings.get(u"NumClips"_s), u"20"_s);      // written before the purge step
    EXPECT_EQ(settings.get(u"DisableURLs"_s), QString()); // not reached

    type("purgeTrashDays", u"7"_s);
    click("ok");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings.get(u"DisableURLs"_s), u"1"_s);
    EXPECT_EQ(purgeOf(trashId), u"D00007"_s);
}

TEST_F(OptionsFixture, PasswordIsMaskedAndNeverStoredInClear) {
    open();
    auto *password = child<QLineEdit>("smtpPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    type("smtpPassword", u"hunter2"_s);
    click("ok");
    const QString stored = settings.get(u"smtppass"_s);
    // The stored value is non-empty and differs from the clear text, and the raw database file is
    // searched too, so the text appears nowhere in it.
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(u"hunter2"_s));
    QFile database(temp.path());
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_FALSE(database.readAll().contains("hunter2"));

    // Reloading through the secret store recovers the clear text, and a reopened dialog shows it
    // in the field.
    held = SettingsLoader::load(settings, registry, secrets, true);
    EXPECT_EQ(held.smtpPassword, u"hunter2"_s);
    open();
    EXPECT_EQ(child<QLineEdit>("smtpPassword")->text(), u"hunter2"_s);
}

TEST_F(OptionsFixture, RunAtStartTurnsTheLoginEntryOnAndOff) {
    open();
    click("winStart");
    click("ok");
    EXPECT_TRUE(shell.startsAtLogin());
    // The login entry runs the executablePath given in the context.
    EXPECT_EQ(shell.startAtLoginCommand(), u"/opt/vellumbox/bin/vellumbox"_s);
    EXPECT_EQ(settings.get(u"WinStart"_s), u"1"_s);

    held = SettingsLoader::load(settings, registry, secrets, true);
    open();
    EXPECT_TRUE(child<QCheckBox>("winStart")->isChecked());
    click("winStart");
    click("ok");
    EXPECT_FALSE(shell.startsAtLogin());
    EXPECT_EQ(settings.get(u"WinStart"_s), u"0"_s);

    // A shell that cannot make the entry is reported; the key is still written.
    shell.setStartAtLoginFails(true);
    held = SettingsLoader::load(settings, registry, secrets, true);
    open();
    click("winStart");
    click("ok");
    EXPECT_EQ(errors, QStringList{u"The start-at-login entry could not be changed."_s});
    EXPECT_FALSE(shell.startsAtLogin());
    EXPECT_EQ(settings.get(u"WinStart"_s), u"1"_s);
}

TEST_F(OptionsFixture, HistoryButtonsDeleteTheirFiles) {
    const QDir data(temp.dir.path());
    // Empty files under the two names the history buttons delete, in the data directory given in
    // the context.
    for (const QString &name : {u"_history"_s, u"_emails"_s}) {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    open();
    click("deleteWebHistory");
    EXPECT_FALSE(data.exists(u"_history"_s));
    EXPECT_TRUE(data.exists(u"_emails"_s));
    // Deleting web history also calls the clearWebAddresses callback.
    EXPECT_EQ(webAddressesCleared, 1);
    click("deleteEmailHistory");
    EXPECT_FALSE(data.exists(u"_emails"_s));
    click("deleteEmailHistory"); // nothing left to delete: still reported
    EXPECT_EQ(messages, (QStringList{u"Web history deleted."_s, u"Email history deleted."_s,
                                     u"Email history deleted."_s}));
}

TEST_F(OptionsFixture, WavBrowsePlaysTheChosenFileOnce) {
    const QString wav = temp.dir.filePath(u"ding.wav"_s);
    {
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only four bytes are written; the simulated player just records each path it is asked to
        // play.
        file.write("RIFF");
    }
    open();
    click("playWav");
    click("wavBrowse"); // cancelled
    EXPECT_EQ(child<QLineEdit>("wavFile")->text(), QString());
    chosenPath = wav;
    click("wavBrowse");
    EXPECT_EQ(child<QLineEdit>("wavFile")->text(), wav);
    // Choosing a file plays it once, and the earlier cancelled browse played nothing.
    EXPECT_EQ(sound.played(), QStringList{wav});
    click("ok");
    EXPECT_EQ(settings.get(u"WavFile"_s), wav);
    EXPECT_EQ(settings.get(u"PlayWav"_s), u"1"_s);
}

TEST_F(OptionsFixture, CentredOnTheMainWindowUnlessThatLeavesTheScreen) {
    // Destroyed when the test body ends, before the fixture's dialog pointer; the dialog is reset
    // first because the main window, as its Qt parent, deletes its children on destruction.
    QWidget mainWindow;
    const QRect screen = mainWindow.screen()->availableGeometry();
    // Offset 20 right and 10 down from the available area, so centring on the main window gives a
    // point other than the screen centre.
    mainWindow.setGeometry(screen.adjusted(20, 10, 20, 10));
    mainWindow.show();
    open(&mainWindow);
    EXPECT_EQ(dialog->frameGeometry().center(), mainWindow.frameGeometry().center());
    dialog.reset();

    // Near the bottom-right corner, centring on the main window would put the dialog partly off
    // screen, so it is centred on the available geometry instead.
    mainWindow.move(screen.right() - 50, screen.bottom() - 50);
    open(&mainWindow);
    EXPECT_EQ(dialog->frameGeometry().center(), screen.center());
    dialog.reset(); // before its parent goes
}

TEST_F(OptionsFixture, WithoutAWebBrowserLinksOpenOutside) {
    settings.set(u"URLLaunch"_s, u"1"_s);
    // Cleared for both the load and the context, so the stored URLLaunch of 1 cannot show: its
    // radio is disabled, the other one is checked and OK writes 0.
    haveWebBrowser = false;
    held = SettingsLoader::load(settings, registry, secrets, haveWebBrowser);
    open();
    EXPECT_FALSE(child<QRadioButton>("urlLaunch1")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>("urlLaunch0")->isChecked());
    click("ok");
    EXPECT_EQ(settings.get(u"URLLaunch"_s), u"0"_s);
}

class DataLocationTest : public OptionsFixture {
protected:
    // A second temporary folder to move the database into, removed with the fixture.
    QTemporaryDir target;
};

TEST_F(DataLocationTest, OkMovesTheDatabaseAndRemembersTheDirectory) {
    // A marker row shows that the moved file is the same database and not a fresh one.
    settings.set(u"Marker"_s, u"kept"_s);
    open();
    click("dataBrowse"); // cancelled: nothing changes
    EXPECT_EQ(child<QLineEdit>("dataLocation")->text(), temp.dir.path());
    chosenPath = target.path();
    click("dataBrowse");
    // OK moves the database file into the chosen folder as vellumbox.db3, reopens the store there,
    // removes the old file and records the folder in the registry as DataDir.
    click("ok");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QString moved = QDir(target.path()).filePath(u"vellumbox.db3"_s);
    EXPECT_TRUE(QFile::exists(moved));
    EXPECT_FALSE(QFile::exists(temp.path()));
    EXPECT_EQ(temp.store.path(), moved);
    EXPECT_EQ(settings.get(u"Marker"_s), u"kept"_s);
    EXPECT_EQ(registry.value(u"DataDir"_s), target.path());
    EXPECT_EQ(dialog->dataDirectory(), target.path());
    // The purge codes written after closing reach the moved database.
    EXPECT_EQ(purgeOf(defaultId), u"D00100"_s);
}

TEST_F(DataLocationTest, AFailedMoveKeepsTheOldLocation) {
    // Both choices fail: a folder that does not exist, and a folder already holding a
    // vellumbox.db3, which must be left as it was.
    const std::vector<std::pair<const char *, QString>> cases = {
        {"missing folder", QDir(target.path()).filePath(u"does/not/exist"_s)},
        {"database already there", target.path()},
    };
    {
        QFile existing(QDir(target.path()).filePath(u"vellumbox.db3"_s));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("someone else's");
    }
    for (const auto &[what, folder] : cases) {
        errors.clear();
        open();
        chosenPath = folder;
        click("dataBrowse");
        click("ok");
        EXPECT_EQ(errors.size(), 1) << what;
        // After a failure the store stays open at its old path, settings still read from there and
        // no DataDir is recorded.
        EXPECT_TRUE(QFile::exists(temp.path())) << what;
        EXPECT_EQ(temp.store.path(), temp.path()) << what;
        EXPECT_TRUE(temp.store.isOpen()) << what;
        EXPECT_EQ(settings.get(u"NumClips"_s), u"10"_s) << what;
        EXPECT_FALSE(registry.contains(u"DataDir"_s)) << what;
        EXPECT_EQ(dialog->dataDirectory(), temp.dir.path()) << what;
    }
    QFile existing(QDir(target.path()).filePath(u"vellumbox.db3"_s));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("someone else's"));
}

} // namespace
