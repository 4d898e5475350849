#pragma once

#include <QString>

namespace vb {

// What a double-click or Enter on a clip row does (`DblClick`: 1 and 2;
// every other value does nothing).
enum class DoubleClickAction { Nothing = 0, OpenProperties = 1, CopyBack = 2 };
// Where addresses open (`URLLaunch`; the web tab only where one exists).
enum class UrlLaunchTarget { DesktopBrowser = 0, WebTab = 1 };
// How pictures are shown (`ImageScale`).
enum class ImageScale { NaturalSize = 0, ScaleToFit = 1, Stretch = 2 };

// The settings as the last load step found them, held by the application
// core for the features that act on them. Options changes reach these fields
// only through the next load. Defaults here are those of a fresh database.
struct HeldSettings {
    // Counts and sizes.
    int numClips = 10;
    int numBaks = 3;
    DoubleClickAction doubleClick = DoubleClickAction::OpenProperties;
    int commentSize = 10;
    int defSize = 10;
    int sizeClipListFont = 8;
    int sizeCatFont = 8;
    // `StartMin`, `WinStart` and `CloseButton` set to "1".
    bool startMinimised = false;
    bool startWithSession = false;
    bool closeHidesToTray = true;

    // Fonts.
    QString commentFont = QStringLiteral("Arial");
    QString defFont = QStringLiteral("Arial");
    QString clipListFont = QStringLiteral("Arial");
    QString catFont = QStringLiteral("Arial");

    // Capture filters and sound.
    QString wavFile;
    bool playWav = false;
    bool ignoreText = false;
    int textSize = 20480;
    bool ignoreImage = false;
    int imageSize = 512000;
    bool ignoreHdrops = false;

    // Links.
    int saveWhen = 1;
    UrlLaunchTarget urlLaunch = UrlLaunchTarget::DesktopBrowser;
    int urlColor = 16711680;
    bool disableUrls = false;
    QString altIE;

    // E-mail and bookmarking; the password is held in clear, never stored so.
    QString email;
    QString smtpServer;
    QString smtpUser;
    QString smtpPassword;
    QString delicious;

    // Tree, editor and viewer.
    bool autoExpand = false;
    bool wordWrap = true;
    ImageScale imageScale = ImageScale::NaturalSize;

    int cacheSize = 100;
    // Starts so far, this one included.
    int startCount = 1;

    bool relayPaste = false;
    bool captureOff = false;
    bool backup = false;
    bool pastePicker = false;
    bool showTrash = false;
    // From the settings key: only "N" turns the splash screen off.
    bool splashScreen = true;
};

} // namespace vb
