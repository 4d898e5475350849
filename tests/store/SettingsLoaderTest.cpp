#include "store/SettingsLoader.h"
#include "platform/SettingsKey.h"
#include "store/KeyFileSecretStore.h"
#include "store/SettingsCatalog.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// A SettingsKey held in a hash, so tests can set keys such as SplashScreen4 directly through
// `values`; a missing name reads back as an empty QString.
class MemorySettingsKey final : public SettingsKey {
public:
    QString value(const QString &name) override { return values.value(name); }
    void setValue(const QString &name, const QString &value) override { values[name] = value; }
    void remove(const QString &name) override { values.remove(name); }
    QHash<QString, QString> values;
};

using Rows = std::vector<std::pair<QString, QString>>;

class SettingsLoaderTest : public ::testing::Test {
protected:
    // Every test except the bad-number one loads through this fixture state, so later loads see
    // the rows earlier loads wrote.
    HeldSettings load(bool haveWebBrowser = true) {
        return SettingsLoader::load(settings, registry, secrets, haveWebBrowser);
    }
    void put(const char *key, const char *value) {
        settings.set(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    QString stored(const char *key) { return settings.get(QString::fromUtf8(key)); }
    // Reads rows in ROWID order, so the comparison below also checks the order in which a load
    // first writes its defaults.
    Rows rows() {
        Rows result;
        Cursor cursor =
            temp.store.query(QStringLiteral("SELECT NAME, VALUE FROM SETTINGS ORDER BY ROWID"));
        while (cursor.step())
            result.emplace_back(cursor.text(0), cursor.text(1));
        return result;
    }

    test::TempStore temp;
    SettingsStore settings{temp.store};
    MemorySettingsKey registry;
    KeyFileSecretStore secrets{temp.dir.filePath(QStringLiteral("key"))};
};

// A fresh database starts with no rows, so every row afterwards was written by the loader.
TEST_F(SettingsLoaderTest, FreshDatabaseGetsExactlyTheWrittenDefaultsInLoadOrder) {
    const HeldSettings held = load();
    const Rows expected = {
        {u"NumClips"_s, u"10"_s},        {u"NumBaks"_s, u"3"_s},
        {u"DblClick"_s, u"1"_s},         {u"CommentSize"_s, u"10"_s},
        {u"DefSize"_s, u"10"_s},         {u"SizeClipListFont"_s, u"8"_s},
        {u"SizeCatFont"_s, u"8"_s},      {u"StartMin"_s, u"0"_s},
        {u"WinStart"_s, u"0"_s},         {u"CloseButton"_s, u"1"_s},
        {u"CommentFont"_s, u"Arial"_s},  {u"DefFont"_s, u"Arial"_s},
        {u"ClipListFont"_s, u"Arial"_s}, {u"CatFont"_s, u"Arial"_s},
        {u"SaveWhen"_s, u"1"_s},         {u"URLLaunch"_s, u"0"_s},
        {u"URLColor"_s, u"16711680"_s},  {u"CacheSize"_s, u"100"_s},
        {u"RelayPaste"_s, u"0"_s},       {u"CaptureOff"_s, u"0"_s},
    };
    // Only these 20 keys are written; keys such as TextSize or WordWrap are held at their defaults
    // without a row.
    EXPECT_EQ(rows(), expected);

    // The held values of a fresh database are the struct's own defaults.
    const HeldSettings fresh;
    EXPECT_EQ(held.numClips, fresh.numClips);
    EXPECT_EQ(held.textSize, 20480);
    EXPECT_EQ(held.imageSize, 512000);
    EXPECT_EQ(held.urlColor, 16711680);
    EXPECT_EQ(held.startCount, 1);
    EXPECT_TRUE(held.wordWrap);
    EXPECT_TRUE(held.splashScreen);
    EXPECT_FALSE(held.relayPaste);
    EXPECT_EQ(held.catFont, u"Arial"_s);

    // A second load writes nothing new and changes nothing.
    load();
    EXPECT_EQ(rows(), expected);
}

TEST_F(SettingsLoaderTest, StoredValuesWinAndEmptyCountsAsMissing) {
    put("NumClips", "25");
    put("DefFont", "");
    put("TextSize", "");
    put("CatFont", "DejaVu Sans");
    // A negative value below zero still fits in an int and is held exactly as stored.
    put("URLColor", "-2147483635");
    const HeldSettings held = load();
    EXPECT_EQ(held.numClips, 25);
    EXPECT_EQ(stored("NumClips"), u"25"_s);
    // An empty DefFont is treated as missing: the default is held and, because DefFont is a key
    // written at load, the empty row is overwritten with it.
    EXPECT_EQ(held.defFont, u"Arial"_s);
    EXPECT_EQ(stored("DefFont"), u"Arial"_s);
    EXPECT_EQ(held.catFont, u"DejaVu Sans"_s);
    EXPECT_EQ(held.urlColor, -2147483635);
    // Not a written-at-load key: the default is held, the row stays empty.
    EXPECT_EQ(held.textSize, 20480);
    EXPECT_EQ(stored("TextSize"), QString());
}

// Table-driven check of each flag parser, because the keys follow different rules for which text
// counts as true and whether the row is rewritten.
TEST_F(SettingsLoaderTest, FlagReadingAndNormalisation) {
    struct Case {
        const char *key;
        const char *value; // nullptr: missing
        // Pointer to the HeldSettings bool the case checks, read through `held.*c.field`.
        bool HeldSettings::*field;
        bool held;
        const char *storedAfter;
    };
    // RelayPaste and CaptureOff hold true only for "1" and rewrite any other value as "0".
    // WordWrap holds "1" as true, defaults to true when missing and keeps odd text unchanged.
    // AutoExpand holds true only for the exact text "True". IgnoreHDROPS needs "1". " 1" shows
    // that the value is not trimmed.
    const Case cases[] = {
        {"RelayPaste", "yes", &HeldSettings::relayPaste, false, "0"},
        {"RelayPaste", "1", &HeldSettings::relayPaste, true, "1"},
        {"RelayPaste", "-1", &HeldSettings::relayPaste, false, "0"},
        {"CaptureOff", "1", &HeldSettings::captureOff, true, "1"},
        {"CaptureOff", "true", &HeldSettings::captureOff, false, "0"},
        {"WordWrap", nullptr, &HeldSettings::wordWrap, true, ""},
        {"WordWrap", "1", &HeldSettings::wordWrap, true, "1"},
        {"WordWrap", "0", &HeldSettings::wordWrap, false, "0"},
        {"WordWrap", "yes", &HeldSettings::wordWrap, false, "yes"},
        {"AutoExpand", "True", &HeldSettings::autoExpand, true, "True"},
        {"AutoExpand", "true", &HeldSettings::autoExpand, false, "true"},
        {"AutoExpand", "1", &HeldSettings::autoExpand, false, "1"},
        {"IgnoreHDROPS", "1", &HeldSettings::ignoreHdrops, true, "1"},
        {"IgnoreHDROPS", "True", &HeldSettings::ignoreHdrops, false, "True"},
        {"PlayWav", "1", &HeldSettings::playWav, true, "1"},
        {"DisableURLs", " 1", &HeldSettings::disableUrls, false, " 1"},
        {"PastePicker", "1", &HeldSettings::pastePicker, true, "1"},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // Each case removes the key's row first, because the previous case's load may have
        // rewritten it; a case with no value therefore starts from a missing row.
        temp.store.execute(u"DELETE FROM SETTINGS WHERE NAME=?"_s, {key});
        if (c.value)
            settings.set(key, QString::fromUtf8(c.value));
        const HeldSettings held = load();
        const std::string label = std::string(c.key) + "=" + (c.value ? c.value : "(missing)");
        EXPECT_EQ(held.*c.field, c.held) << label;
        EXPECT_EQ(settings.get(key), QString::fromUtf8(c.storedAfter)) << label;
    }
}

TEST_F(SettingsLoaderTest, ImageScaleAndSplashScreen) {
    // Empty text and any number outside 0 to 2 fall back to NaturalSize.
    const std::pair<const char *, ImageScale> scales[] = {{"", ImageScale::NaturalSize},
                                                          {"0", ImageScale::NaturalSize},
                                                          {"1", ImageScale::ScaleToFit},
                                                          {"2", ImageScale::Stretch},
                                                          {"3", ImageScale::NaturalSize}};
    for (const auto &[value, mode] : scales) {
        put("ImageScale", value);
        EXPECT_EQ(load().imageScale, mode) << value;
    }
    EXPECT_TRUE(load().splashScreen);
    // The splash screen is read from the platform key, not the database; only an uppercase "N"
    // turns it off, so "n" below leaves it on.
    registry.values[u"SplashScreen4"_s] = u"N"_s;
    EXPECT_FALSE(load().splashScreen);
    registry.values[u"SplashScreen4"_s] = u"n"_s;
    EXPECT_TRUE(load().splashScreen);
}

// Stored value 1 selects the in-app web tab only when a web browser is available; without one the
// desktop browser is held, and the stored "1" is not rewritten.
TEST_F(SettingsLoaderTest, InternalBrowserChoiceHeldOffWithoutWebBrowser) {
    put("URLLaunch", "1");
    EXPECT_EQ(load(true).urlLaunch, UrlLaunchTarget::WebTab);
    EXPECT_EQ(load(false).urlLaunch, UrlLaunchTarget::DesktopBrowser);
    EXPECT_EQ(stored("URLLaunch"), u"1"_s);
}

// Each case uses its own fresh store, so the defaults written by one failing load cannot hide what
// the next one writes. "99999999999" fails because it is larger than an int.
TEST_F(SettingsLoaderTest, StoredNumberThatIsNotANumberStopsTheLoad) {
    const std::pair<const char *, const char *> cases[] = {
        {"NumBaks", "three"}, {"TextSize", "20k"},          {"URLColor", "$FF0000"},
        {"&H001E", "1.5"},    {"CacheSize", "99999999999"},
    };
    for (const auto &[key, value] : cases) {
        test::TempStore fresh;
        SettingsStore store(fresh.store);
        store.set(QString::fromUtf8(key), QString::fromUtf8(value));
        try {
            SettingsLoader::load(store, registry, secrets, true);
            // Reached only if load returned instead of throwing StoreError.
            ADD_FAILURE() << key << " = " << value << " loaded";
        } catch (const StoreError &error) {
            EXPECT_EQ(
                error.message(),
                QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(value)));
        }
        // Keys read before the bad one keep the defaults already written.
        EXPECT_EQ(store.get(u"NumClips"_s), u"10"_s) << key;
    }
}

// Each load adds one to the stored count, and storeStartCount writes it back; without that call
// every load would report 1.
TEST_F(SettingsLoaderTest, StartCountCountsEveryStart) {
    for (int start = 1; start <= 3; ++start) {
        const HeldSettings held = load();
        EXPECT_EQ(held.startCount, start);
        SettingsLoader::storeStartCount(settings, held);
    }
    // The start count is kept under the key "&H001E".
    EXPECT_EQ(stored("&H001E"), u"3"_s);
}

// An old clear-text password is returned as it is, and a value sealed by the same
// KeyFileSecretStore is opened again, so both forms load.
TEST_F(SettingsLoaderTest, PasswordIsRevealedWhetherProtectedOrOldClearText) {
    put("smtppass", "plain old secret");
    EXPECT_EQ(load().smtpPassword, u"plain old secret"_s);

    const std::optional<QString> sealed = secrets.protect(u"s3cret"_s);
    ASSERT_TRUE(sealed);
    settings.set(u"smtppass"_s, *sealed);
    EXPECT_EQ(load().smtpPassword, u"s3cret"_s);
}

// Duplicate keys would make find ambiguous, so every catalog key is checked against the ones
// already seen.
TEST(SettingsCatalog, KeysAreUniqueAndLookupIsCaseSensitive) {
    QSet<QString> seen;
    for (const SettingDefinition &entry : SettingsCatalog::entries()) {
        const QString key = entry.key.toString();
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
    }
    ASSERT_NE(SettingsCatalog::find(u"RelayPaste"), nullptr);
    EXPECT_EQ(SettingsCatalog::find(u"RelayPaste")->writtenAtLoad, WrittenAtLoad::Normalised);
    // Lookup compares exactly, so a lowercase spelling finds no entry.
    EXPECT_EQ(SettingsCatalog::find(u"relaypaste"), nullptr);
    EXPECT_EQ(SettingsCatalog::defaultOf(u"ImageSize"), u"512000");
    EXPECT_EQ(SettingsCatalog::defaultOf(u"Unknown"), QStringView());
}

} // namespace
