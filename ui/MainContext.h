#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vb {

// What the launcher hands the main window besides the core: where the
// program lives, and the start-up and interaction hooks. Interaction hooks
// left empty use the standard message boxes and QApplication::quit; tests
// replace them.
struct MainContext {
    // The running executable's directory and path.
    QString programDir;
    QString executablePath;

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
