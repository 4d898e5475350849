#include "core/Core.h"

#include "capture/CaptureEngine.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RuleEngine.h"
#include "capture/SourceProbe.h"
#include "categories/BackgroundPurge.h"
#include "core/CoreWindow.h"
#include "platform/PrivateFiles.h"
#include "store/Backup.h"
#include "store/SettingsLoader.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcCore, "vb.core", QtInfoMsg)

const QString kDatabaseFile = QStringLiteral("vellumbox.db3");
const QString kReformatUndoFile = QStringLiteral("bak.tmp");

} // namespace

Core::Core(CoreContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {
    m_rules = std::make_unique<RuleEngine>(
        m_store, m_settings, [this] { return m_window ? m_window->defaultCategoryId() : 0; });
}

Core::~Core() {
    // The capture side refers to the window; it goes first.
    m_monitor.reset();
    m_capture.reset();
}

void Core::attachWindow(CoreWindow &window) {
    m_window = &window;
    Platform &platform = m_context.platform;
    m_capture = std::make_unique<CaptureEngine>(CaptureServices{
        .clipboard = platform.clipboard,
        .windows = platform.windows,
        .sound = platform.sound,
        .store = m_store,
        .rules = *m_rules,
        .editCache = m_editCache,
        .imageCache = m_imageCache,
        .settings = m_held,
        .flags = m_flags,
        .host = window,
    });
    m_probe = new SourceProbe(platform.windows, m_flags, m_held, window, this);
    m_capture->setSourceProbe(m_probe);
    // Every change the monitor passes on is counted, captured or not.
    m_monitor = std::make_unique<ClipboardMonitor>(platform.clipboard, m_flags, [this] {
        ++m_copyCount;
        m_capture->onClipboardChange();
    });
    m_capture->setForwarder([this] { m_monitor->forwardChange(); });
}

// ---------------------------------------------------------------- start-up

void Core::startUp() {
    guarded([this] {
        if (!m_context.dataDirectoryError.isEmpty())
            throw StoreError(m_context.dataDirectoryError);
        openDatabase();
        batched([this] { loadSettings(); });
        // With StartMin the layout waits for the window's first show.
        if (!m_held.startMinimised)
            m_window->applyLayout();
        m_window->startupProgress(10);
        batched([this] { m_window->loadCategoryTree(); });
        m_treeLoaded = true;
        startPurge();
        // From here on copies are heard and captured.
        m_monitor->start();
        m_window->captureStarted(m_monitor->isViewerChainInUse());
        m_probe->start();
        // Hotkey presses are handled from here on.
        m_window->startDelivery();
        m_window->startupProgress(90);
        m_window->startClipCycling();
        m_window->startupProgress(100);
        m_copyCount = 0;
        m_window->startupFinished();
    });
}

void Core::startPurge() {
    // Every category is purged at start-up; the deleting happens on the
    // purge's own connection in short batches, so a large purge never holds
    // the window or capture back.
    m_purge = std::make_unique<BackgroundPurge>(m_store);
    QPointer<Core> self(this);
    m_purge->start([self](const BackgroundPurge::Progress &progress) {
        QMetaObject::invokeMethod(
            self,
            [self, progress] {
                if (!self)
                    return;
                if (!progress.error.isEmpty() && self->m_window)
                    self->m_window->showError(progress.error);
                Q_EMIT self->purgeProgress(progress.deleted, progress.finished);
            },
            Qt::QueuedConnection);
    });
}

bool Core::isPurging() const {
    return m_purge && m_purge->isRunning();
}

void Core::openDatabase() {
    const QString path = QDir(m_context.dataDirectory).filePath(kDatabaseFile);
    // A file made under a wider mask by an earlier version (or copied in) is
    // narrowed before it is used: its log and journal take their rights
    // from it.
    if (PrivateFiles::tightenFile(path))
        qCInfo(lcCore, "the database was readable by other users; it is now the owner's alone "
                       "(mode 0600)");
    // Its write-ahead log and the log's index, left by a run that did not
    // close the file, hold clip text too; new ones take the file's rights.
    for (const char *suffix : {"-wal", "-shm"})
        PrivateFiles::tightenFile(path + QLatin1String(suffix));
    m_store.open(path);
    // A file that is not a database (or is damaged) fails here, before
    // anything is written to it.
    m_store.createTables();
    // Payload rows whose clip is gone would be read as the payload of a
    // later clip that takes the same id.
    if (!m_store.isReadOnly())
        if (const qint64 stray = m_store.removeStrayPayloads())
            qCInfo(lcCore, "removed %lld payload rows that belonged to no clip",
                   static_cast<long long>(stray));
    m_storeReady = true;
}

void Core::loadSettings() {
    m_held = SettingsLoader::load(m_settings, m_context.platform.settingsKey, m_context.secrets,
                                  m_webBrowserAvailable);
    m_settingsLoaded = true;
    m_window->settingsLoaded();
}

void Core::setWebBrowserAvailable(bool available) {
    m_webBrowserAvailable = available;
    if (!available)
        m_held.urlLaunch = UrlLaunchTarget::DesktopBrowser;
}

QString Core::backUp() {
    return Backup(m_store, m_settings, m_context.dataDirectory).run();
}

// ---------------------------------------------------------------- shutdown

void Core::shutDown() {
    if (m_shutDown || !m_window)
        return;
    m_shutDown = true;
    // The purge's writes end before the close sequence writes its own.
    if (m_purge)
        m_purge->stop();
    m_window->stopHotkeyFilter();
    m_monitor->stop();
    m_probe->stop();
    m_window->stopDelivery();
    // An edit still pending in the viewer is kept, not lost with the window.
    if (m_storeReady)
        m_window->savePendingEdits();
    // The tree, the layout and the start count reach the file in one commit.
    std::optional<StoreTransaction> batch;
    if (m_storeReady)
        guarded([&] { batch.emplace(m_store); });
    if (m_storeReady)
        guarded([this] { m_window->saveWindowState(); });
    const QString undoFile = QDir(m_context.dataDirectory).filePath(kReformatUndoFile);
    if (QFile::exists(undoFile))
        QFile::remove(undoFile);
    // Settings that were never loaded hold nothing worth writing back.
    if (m_settingsLoaded)
        guarded([this] { SettingsLoader::storeStartCount(m_settings, m_held); });
    if (batch)
        guarded([&batch] { batch->commit(); });
    if (m_settingsLoaded) {
        guarded([this] {
            if (m_settings.get(QStringLiteral("Backup")) == u"1")
                backUp();
        });
    }
    m_window->releaseWindowResources();
    m_store.close();
    m_storeReady = false;
}

// ---------------------------------------------------------------- helpers

void Core::batched(const std::function<void()> &work) {
    StoreTransaction batch(m_store);
    try {
        work();
    } catch (...) {
        // What ran before the failure stays done, as it would have statement
        // by statement; the failure goes on to the caller.
        batch.commit();
        throw;
    }
    batch.commit();
}

bool Core::guarded(const std::function<void()> &step) {
    try {
        step();
        return true;
    } catch (const StoreError &error) {
        m_window->showError(error.message());
    }
    return false;
}

} // namespace vb
