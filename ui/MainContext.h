#pragma once

#include "platform/Platform.h"

#include <QString>

#include <functional>

class QWidget;

namespace vb {

class SecretStore;

// What the launcher hands the main window: the desktop, where the program
// and its data live, and the start-up hooks. The services must outlive the
// window. Interaction hooks left empty use the standard message boxes and
// QApplication::quit; tests replace them.
struct MainContext {
    Platform platform;
    SecretStore &secrets;

    // The running executable's directory and path.
    QString programDir;
    QString executablePath;
    // The data directory the launcher decided on (no trailing separator), and
    // why it cannot be used when it cannot (creation then stops with that
    // message, and the window still opens).
    QString dataDirectory;
    QString dataDirectoryError;

    // Moves the splash window's progress bar; empty when there is no splash.
    std::function<void(int percent)> splashProgress;
    // Whether a notification area exists to hide the window into.
    std::function<bool()> trayAvailable;
    // Ends the event loop once the window has closed.
    std::function<void()> quit;
    std::function<void(QWidget *parent, const QString &text)> showError;
    std::function<void(QWidget *parent, const QString &text)> showInformation;
    // A Yes/No question: true on Yes.
    std::function<bool(QWidget *parent, const QString &text)> askYesNo;
};

} // namespace vb
