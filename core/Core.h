#pragma once

#include "capture/CaptureFlags.h"
#include "platform/Platform.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vb {

class CaptureEngine;
class ClipboardMonitor;
class BackgroundPurge;
class CoreWindow;
class RuleEngine;
class SecretStore;
class SourceProbe;

// Where the program runs: the desktop, the secret store, and the data
// directory the launcher decided on (no trailing separator), with the reason
// it cannot be used when it cannot (start-up then stops with that message).
struct CoreContext {
    Platform platform;
    SecretStore &secrets;
    QString dataDirectory;
    QString dataDirectoryError;
};

// The application core: it owns the clip database and its settings, the
// settings as last loaded, the process-wide capture flags, the scratch
// holders, the rules engine and the capture side (engine, clipboard
// monitor, source probe), and it runs the start-up and shutdown sequences
// in their fixed order, asking the main window (CoreWindow) for the window's
// steps. Nothing here shows a widget.
//
// Life cycle: construct, attachWindow() once, startUp(), then events until
// shutDown() (which runs once; the main window's destructor runs it when
// nobody did).
class Core final : public QObject {
    Q_OBJECT
public:
    // The context's services must outlive the core.
    explicit Core(CoreContext context, QObject *parent = nullptr);
    ~Core() override;

    // Creates the capture side for the window, which must outlive the core
    // or call nothing after its own destruction began.
    void attachWindow(CoreWindow &window);

    // The start-up steps after the data directory. A failure is shown
    // through the window and skips the remaining steps.
    void startUp();
    // The shutdown steps; each failure is shown and the next step runs.
    // Does nothing once it has run.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }

    // Reads the settings into held() and tells the window; throws
    // StoreError when the store refuses.
    void loadSettings();
    // Copies the database into a new folder under Backups; returns the
    // folder's name. Throws StoreError.
    QString backUp();

    Platform &platform() { return m_context.platform; }
    SecretStore &secrets() { return m_context.secrets; }
    QString dataDirectory() const { return m_context.dataDirectory; }
    // The Options dialog moved the data (the store follows on its own).
    void setDataDirectory(const QString &directory) { m_context.dataDirectory = directory; }

    ClipStore &store() { return m_store; }
    SettingsStore &settings() { return m_settings; }
    const HeldSettings &held() const { return m_held; }
    CaptureFlags &flags() { return m_flags; }
    EditCache &editCache() { return m_editCache; }
    ImageCache &imageCache() { return m_imageCache; }
    RuleEngine &rules() { return *m_rules; }
    CaptureEngine &capture() { return *m_capture; }
    ClipboardMonitor &monitor() { return *m_monitor; }
    SourceProbe &probe() { return *m_probe; }

    // The store is open with its tables; the settings were loaded.
    bool isStoreReady() const { return m_storeReady; }
    bool areSettingsLoaded() const { return m_settingsLoaded; }
    // Whether the window's web tab can run; without it "URLLaunch" counts
    // as 0 (the held value follows at once).
    void setWebBrowserAvailable(bool available);
    bool isWebBrowserAvailable() const { return m_webBrowserAvailable; }
    bool isTreeLoaded() const { return m_treeLoaded; }
    // The start-up purge runs in the background from the tree's load on
    // (BackgroundPurge); false once it has finished or was stopped.
    bool isPurging() const;

Q_SIGNALS:
    // The background purge deleted `deleted` clips so far; `finished` once,
    // at its end (after which the lists may show clips that are gone).
    void purgeProgress(qint64 deleted, bool finished);

public:
    // Clipboard changes heard since start-up finished, captured or not.
    int copyCount() const { return m_copyCount; }

private:
    void openDatabase();
    void startPurge();
    // Runs store work as one commit instead of one per statement (each costs
    // a file sync); what ran before a failure stays done.
    void batched(const std::function<void()> &work);
    // Runs a step; a failure is shown through the window and the step ends.
    bool guarded(const std::function<void()> &step);

    CoreContext m_context;
    CoreWindow *m_window = nullptr;
    ClipStore m_store;
    SettingsStore m_settings{m_store};
    HeldSettings m_held;
    CaptureFlags m_flags;
    EditCache m_editCache;
    ImageCache m_imageCache;
    std::unique_ptr<RuleEngine> m_rules;
    std::unique_ptr<CaptureEngine> m_capture;
    std::unique_ptr<ClipboardMonitor> m_monitor;
    SourceProbe *m_probe = nullptr;
    std::unique_ptr<BackgroundPurge> m_purge;

    bool m_storeReady = false;
    bool m_settingsLoaded = false;
    bool m_treeLoaded = false;
    bool m_shutDown = false;
    bool m_webBrowserAvailable = false;
    int m_copyCount = 0;
};

} // namespace vb
