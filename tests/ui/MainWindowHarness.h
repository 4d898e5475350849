/*
 * Builds a main window the way a program run does and keeps it alive for a test. The constructor
 * makes a Core over the simulated desktop's platform, a key-file secret store and the temporary
 * data directory. It wraps the Core in a MainWindow whose context appends error and information
 * texts to the public lists, answers yes to every question and ignores quit. It then runs startUp
 * before showInitially. Tests drive the public `window` and read `store()`, `errors` and
 * `informations` afterwards.
 */
#pragma once

// A main window over the simulated desktop and a temporary data directory,
// started as the program starts it, with message boxes recorded instead of
// shown: for tests of the window's commands.

#include "core/Core.h"
#include "platform/sim/SimDesktop.h"
#include "store/ClipStore.h"
#include "store/KeyFileSecretStore.h"
#include "ui/MainWindow.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vb::test {

class MainWindowHarness {
public:
    MainWindowHarness() {
        m_core = std::make_unique<Core>(CoreContext{
            .platform = desktop.platform(),
            .secrets = m_secrets,
            .dataDirectory = dataDir.path(),
            .dataDirectoryError = {},
        });
        MainContext context{
            .programDir = programDir.path(),
            .executablePath = programDir.filePath(QStringLiteral("vellumbox")),
            .splashProgress = {},
            .trayAvailable = [this] { return trayAvailable; },
            .quit = [] {},
            .showError = [this](QWidget *, const QString &text) { errors.append(text); },
            .showInformation = [this](QWidget *,
                                      const QString &text) { informations.append(text); },
            .askYesNo = [](QWidget *, const QString &) { return true; },
        };
        window = std::make_unique<MainWindow>(*m_core, std::move(context));
        window->core().startUp();
        window->showInitially();
    }
    // Members are destroyed in reverse declaration order, so m_core would go before `window`;
    // resetting the window first keeps the Core it refers to alive until the window is gone.
    ~MainWindowHarness() { window.reset(); }

    ClipStore &store() { return window->core().store(); }

    SimDesktop desktop;
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    QStringList errors;
    QStringList informations;
    bool trayAvailable = true;
    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir m_keyDir;
    // Initialised from m_keyDir, which is declared just above and so is constructed first.
    KeyFileSecretStore m_secrets{m_keyDir.filePath(QStringLiteral("key"))};
    std::unique_ptr<Core> m_core;
};

} // namespace vb::test
