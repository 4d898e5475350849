#pragma once

#include <QString>

namespace vb {

// The settings as the last load step found them, held by the main window
// for the features that act on them. Options changes reach these fields only
// through the next load. Defaults here are those of a fresh database.
struct HeldSettings {
    // Counts and sizes.
    int numClips = 10;
    int numBaks = 3;
    int dblClick = 1;
    int commentSize = 10;
    int defSize = 10;
    int sizeClipListFont = 8;
    int sizeCatFont = 8;
    int startMin = 0;
    int winStart = 0;
    int closeButton = 1;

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
    int urlLaunch = 0; // 0 external browser, 1 the web tab (0 when there is none)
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
    int imageScale = 0; // 0 scroll, 1 scale to fit, 2 stretch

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
