// Process entry: the single-instance check, the splash, the data directory,
// then the application core and the main window; the core's start-up runs
// every other step.

#include "app/CommandClient.h"
#include "app/CommandLine.h"
#include "app/CommandServer.h"
#include "app/DataDirectory.h"
#include "app/ScriptCommands.h"
#include "app/SingleInstance.h"
#include "app/SplashScreen.h"
#include "app/VellumboxApplication.h"
#include "core/Core.h"
#include "platform/PrivateFiles.h"
#include "platform/ShutdownSignals.h"
#include "platform/x11/X11Platform.h"
#include "store/KeyFileSecretStore.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Answers --help and --version, and sends a command to the running copy,
// all without touching the display; nothing when the program is to start.
std::optional<int> answeredWithoutStarting(int argc, char **argv) {
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    vb::CommandLine::Parsed parsed = vb::CommandLine::parse(arguments);
    switch (parsed.action) {
    case vb::CommandLine::Action::Start:
        return std::nullopt;
    case vb::CommandLine::Action::Help:
        std::fputs(vb::CommandLine::usage(), stdout);
        return 0;
    case vb::CommandLine::Action::Version:
        std::printf("Vellumbox %s\n", VB_VERSION);
        return 0;
    case vb::CommandLine::Action::Invalid:
        std::fprintf(stderr, "vellumbox: %s\nTry \"vellumbox --help\".\n",
                     parsed.error.toLocal8Bit().constData());
        return vb::CommandClient::Refused;
    case vb::CommandLine::Action::SendCommand:
        break;
    }
    QCoreApplication app(argc, argv);
    if (parsed.addFromStandardInput &&
        !vb::CommandClient::readBounded(stdin, vb::CommandRequest::kMaxAddBytes,
                                        parsed.request.text)) {
        std::fprintf(stderr,
                     "vellumbox: the text on standard input is too large (at most %u bytes) or "
                     "cannot be read; nothing was stored\n",
                     unsigned(vb::CommandRequest::kMaxAddBytes));
        return vb::CommandClient::Refused;
    }
    return vb::CommandClient(vb::SingleInstance::defaultServerName())
        .run(parsed.request, stdout, stderr);
}

} // namespace

int main(int argc, char **argv) {
    if (const std::optional<int> status = answeredWithoutStarting(argc, argv))
        return *status;
    // Before the first file is made: what the program writes is the user's alone.
    vb::PrivateFiles::restrictNewFiles();

    vb::VellumboxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumbox"));
    QApplication::setApplicationVersion(QStringLiteral(VB_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Torvex"));
    // The installed desktop entry: desktops match the windows to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vellumbox.Vellumbox"));
    // The window hides to the tray; only the close sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second copy only tells the first to come forward.
    vb::SingleInstance instance;
    if (!instance.tryBecomePrimary())
        return 0;
    // Commands from scripts wait here until start-up is done.
    vb::CommandServer commandServer;
    QObject::connect(&instance, &vb::SingleInstance::commandConnection, &commandServer,
                     &vb::CommandServer::adopt);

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
    vb::ScriptCommands scriptCommands(core, window);
    commandServer.start(scriptCommands);

    QObject::connect(&instance, &vb::SingleInstance::activationRequested, &window,
                     &vb::MainWindow::activateFromAnotherCopy);
    // The session ending (or a terminal's Ctrl+C) closes the program in order.
    QObject::connect(&signals, &vb::ShutdownSignals::shutdownRequested, &window,
                     &vb::MainWindow::exitProgram);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.shutdown(); });

    return QApplication::exec();
}
