/*
 * Builds a HeldSettings from the SETTINGS rows, with Reader applying the catalogue defaults and
 * write-back rules, and converts each stored text to its held form. The results are integers, "1"
 * flags, enums chosen from number codes, the SMTP password opened by the SecretStore, and the
 * splash choice read from the SettingsKey. Keys are read in a fixed order, so when toInteger
 * throws, the defaults already written back stay written and the later keys are not read.
 * storeStartCount writes the counter back for the next load to raise.
 */
#include "store/SettingsLoader.h"

#include "platform/SettingsKey.h"
#include "store/SecretStore.h"
#include "store/SettingsCatalog.h"
#include "store/SettingsStore.h"

namespace vb {

namespace {

class Reader {
public:
    explicit Reader(SettingsStore &settings)
        : m_settings(settings) {}

    // The stored text, or the catalogue default when missing or empty; the
    // default is written back only for keys the catalogue marks so.
    QString text(const QString &key) {
        // get() returns empty for a missing key and for an empty value alike, so both fall back to
        // the default.
        QString value = m_settings.get(key);
        if (!value.isEmpty())
            return value;
        const SettingDefinition *entry = SettingsCatalog::find(key);
        if (!entry)
            return {};
        value = entry->defaultValue.toString();
        // Only Yes keys are written; No, Normalised and RebuildOnly keys return the default
        // without storing it.
        if (entry->writtenAtLoad == WrittenAtLoad::Yes)
            m_settings.set(key, value);
        return value;
    }

    // Throws StoreError through toInteger when the text, whether stored or the default, is not
    // decimal.
    int integer(const QString &key) { return SettingsStore::toInteger(text(key)); }

    // Reads the raw value with no default: a missing key, "0" or any text other than "1" is off.
    bool flag(const QString &key) { return m_settings.get(key) == u"1"; }

    // Held as "1" or "0" and written back so.
    bool normalisedFlag(const QString &key) {
        const bool on = flag(key);
        // Written on every load, even when unchanged; for example a stored "yes" reads as off and
        // becomes "0".
        m_settings.set(key, on ? QStringLiteral("1") : QStringLiteral("0"));
        return on;
    }

private:
    SettingsStore &m_settings;
};

} // namespace

HeldSettings SettingsLoader::load(SettingsStore &settings, SettingsKey &registry,
                                  SecretStore &secrets, bool haveWebBrowser) {
    Reader read(settings);
    HeldSettings held;

    held.numClips = read.integer(QStringLiteral("NumClips"));
    held.numBaks = read.integer(QStringLiteral("NumBaks"));
    // "1" opens properties, "2" copies back, and any other number, 0 included, does nothing; the
    // default "1" is written when the key is missing.
    switch (read.integer(QStringLiteral("DblClick"))) {
    case 1:
        held.doubleClick = DoubleClickAction::OpenProperties;
        break;
    case 2:
        held.doubleClick = DoubleClickAction::CopyBack;
        break;
    default:
        held.doubleClick = DoubleClickAction::Nothing;
        break;
    }
    held.commentSize = read.integer(QStringLiteral("CommentSize"));
    held.defSize = read.integer(QStringLiteral("DefSize"));
    held.sizeClipListFont = read.integer(QStringLiteral("SizeClipListFont"));
    held.sizeCatFont = read.integer(QStringLiteral("SizeCatFont"));
    // Only exactly 1 is on; a stored "2" reads as off.
    held.startMinimised = read.integer(QStringLiteral("StartMin")) == 1;
    held.startWithSession = read.integer(QStringLiteral("WinStart")) == 1;
    held.closeHidesToTray = read.integer(QStringLiteral("CloseButton")) == 1;

    held.commentFont = read.text(QStringLiteral("CommentFont"));
    held.defFont = read.text(QStringLiteral("DefFont"));
    held.clipListFont = read.text(QStringLiteral("ClipListFont"));
    held.catFont = read.text(QStringLiteral("CatFont"));

    held.wavFile = read.text(QStringLiteral("WavFile"));
    held.playWav = read.flag(QStringLiteral("PlayWav"));
    held.ignoreText = read.flag(QStringLiteral("IgnoreText"));
    held.textSize = read.integer(QStringLiteral("TextSize"));
    held.ignoreImage = read.flag(QStringLiteral("IgnoreImage"));
    held.imageSize = read.integer(QStringLiteral("ImageSize"));

    held.saveWhen = read.integer(QStringLiteral("SaveWhen"));
    // WebTab needs both a stored 1 and a web browser; otherwise URLs go to the desktop browser.
    held.urlLaunch = read.integer(QStringLiteral("URLLaunch")) == 1 && haveWebBrowser
                         ? UrlLaunchTarget::WebTab
                         : UrlLaunchTarget::DesktopBrowser;
    held.urlColor = read.integer(QStringLiteral("URLColor"));

    held.email = read.text(QStringLiteral("email"));
    held.smtpServer = read.text(QStringLiteral("smtpserver"));
    held.smtpUser = read.text(QStringLiteral("smtpuser"));
    // The stored text goes to reveal() as it is, a missing key as the empty text.
    held.smtpPassword = secrets.reveal(read.text(QStringLiteral("smtppass")));
    held.delicious = read.text(QStringLiteral("delicious"));

    // Read without the catalogue: only the exact text "True" is on, and the "False" default is not
    // written back.
    held.autoExpand = settings.get(QStringLiteral("AutoExpand")) == u"True";

    held.cacheSize = read.integer(QStringLiteral("CacheSize"));
    // Held one above the stored value, for example "4" gives 5; storeStartCount stores it for the
    // next load.
    held.startCount = read.integer(QStringLiteral("&H001E")) + 1;

    held.relayPaste = read.normalisedFlag(QStringLiteral("RelayPaste"));
    held.captureOff = read.normalisedFlag(QStringLiteral("CaptureOff"));

    const QString wordWrap = settings.get(QStringLiteral("WordWrap"));
    // Unlike flag(), a missing or empty value is on here; only "1" and no value count as on.
    held.wordWrap = wordWrap.isEmpty() || wordWrap == u"1";

    held.altIE = read.text(QStringLiteral("AltIE"));
    held.backup = read.flag(QStringLiteral("Backup"));
    held.disableUrls = read.flag(QStringLiteral("DisableURLs"));

    held.pastePicker = read.flag(QStringLiteral("PastePicker"));
    held.showTrash = read.flag(QStringLiteral("ShowTrash"));

    // The splash screen shows unless the value is exactly "N".
    held.splashScreen = registry.value(QStringLiteral("SplashScreen4")) != u"N";

    const QString imageScale = settings.get(QStringLiteral("ImageScale"));
    // "2" stretches, "1" scales to fit, and anything else, an empty value included, keeps the
    // natural size.
    held.imageScale = imageScale == u"2"   ? ImageScale::Stretch
                      : imageScale == u"1" ? ImageScale::ScaleToFit
                                           : ImageScale::NaturalSize;

    held.ignoreHdrops = read.flag(QStringLiteral("IgnoreHDROPS"));
    return held;
}

void SettingsLoader::storeStartCount(SettingsStore &settings, const HeldSettings &held) {
    settings.set(QStringLiteral("&H001E"), QString::number(held.startCount));
}

} // namespace vb
