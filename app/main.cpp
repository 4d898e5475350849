// Process entry: the single-instance check, the splash, the data directory,
// then the application core and the main window; the core's start-up runs
// every other step.

#include "app/DataDirectory.h"
#include "app/SingleInstance.h"
#include "app/SplashScreen.h"
#include "app/VellumboxApplication.h"
#include "core/Core.h"
#include "platform/PrivateFiles.h"
#include "platform/ShutdownSignals.h"
#include "platform/x11/X11Platform.h"
#include "store/KeyFileSecretStore.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char *kUsage =
    "Usage: vellumbox [-LOCAL] [--help] [--version]\n"
    "\n"
    "Vellumbox keeps every copy you make on the desktop as a clip and gives it back\n"
    "through hotkeys, a paste picker and its main window. Only one copy runs per\n"
    "user: starting it again brings the running copy's window to the front.\n"
    "\n"
    "  -LOCAL     keep the database beside the program instead of in\n"
    "             $XDG_DATA_HOME/Vellumbox (also chosen when a vellumbox.db3\n"
    "             lies beside the program)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// Answers --help and --version without touching the display; true when one
// was given. Every other argument is left to start-up.
bool answeredInformationRequest(int argc, char **argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[index], "--version") == 0) {
            std::printf("Vellumbox %s\n", VB_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (answeredInformationRequest(argc, argv))
        return 0;
    // Before the first file is made: what the program writes is the user's alone.
    vb::PrivateFiles::restrictNewFiles();

    vb::VellumboxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumbox"));
    QApplication::setApplicationVersion(QStringLiteral(VB_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Torvex"));
    // The window hides to the tray; only the close sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second copy only tells the first to come forward.
    vb::SingleInstance instance;
    if (!instance.tryBecomePrimary())
        return 0;

    // Caught from here on; acted on once the event loop runs, so a session
    // ending during start-up still closes the program in order.
    vb::ShutdownSignals signals;

    vb::X11Platform desktop;
    if (!desktop.isValid()) {
        std::fputs("vellumbox: cannot use this X display (an X server with the XFixes and "
                   "XTEST extensions is needed)\n",
                   stderr);
        return 1;
    }
    vb::Platform platform = desktop.platform();

    std::unique_ptr<vb::SplashScreen> splash;
    if (vb::SplashScreen::wanted(platform.settingsKey)) {
        splash = std::make_unique<vb::SplashScreen>(QApplication::applicationDirPath());
        splash->showNow();
    }

    vb::DataDirectory dataDirectory(
        QApplication::applicationDirPath(), QApplication::arguments(), platform.settingsKey,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const bool dataDirectoryUsable = dataDirectory.decide();

    vb::KeyFileSecretStore secrets(vb::KeyFileSecretStore::defaultKeyFilePath());
    vb::Core core(vb::CoreContext{
        .platform = platform,
        .secrets = secrets,
        .dataDirectory = dataDirectory.path(),
        .dataDirectoryError = dataDirectoryUsable ? QString() : dataDirectory.errorText(),
    });
    vb::MainContext context{
        .programDir = QApplication::applicationDirPath(),
        .executablePath = QApplication::applicationFilePath(),
        .splashProgress = {},
        .trayAvailable = {},
        .quit = {},
        .showError = {},
        .showInformation = {},
        .askYesNo = {},
    };
    if (splash)
        context.splashProgress = [&splash](int percent) { splash->setProgress(percent); };

    vb::MainWindow window(core, std::move(context));
    core.startUp();
    splash.reset();
    window.showInitially();

    QObject::connect(&instance, &vb::SingleInstance::activationRequested, &window,
                     &vb::MainWindow::activateFromAnotherCopy);
    // The session ending (or a terminal's Ctrl+C) closes the program in order.
    QObject::connect(&signals, &vb::ShutdownSignals::shutdownRequested, &window,
                     &vb::MainWindow::exitProgram);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.shutdown(); });

    return QApplication::exec();
}
