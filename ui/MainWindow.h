#pragma once

#include "capture/CaptureFlags.h"
#include "capture/CaptureHost.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/HeldSettings.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"
#include "tools/UrlLauncher.h"
#include "ui/CategoryHost.h"
#include "ui/MainContext.h"
#include "ui/ViewerHost.h"
#include "ui/WindowLayout.h"

#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeView;

namespace vb {

class CaptureEngine;
class CategoryController;
class ClipboardMonitor;
class SourceProbe;
class RuleEngine;
struct CategoryContext;
class CategoryTreeView;
class ClipListModel;
class ClipListView;
class ClipViewer;
class MoveLastClip;
class UrlCellDelegate;
class DeliveryController;

// The program's one long-lived window. It owns the clip database, the held
// settings and the process-wide flags, lays out the category tree, the clip
// list, the viewer tabs, the toolbar and the three-panel status bar, hides
// to the notification area and comes back, and runs the start-up and
// shutdown sequences in their fixed order. Each command's work lives in its
// own subsystem; this class wires them.
//
// Life cycle, driven by the launcher: construct (widgets only), create()
// (database, settings, layout, subsystems), showInitially() (first show and
// first activation), then events until exitProgram() or the close box runs
// the close sequence and calls the context's quit hook.
class MainWindow final : public QMainWindow,
                       public CategoryHost,
                       public ViewerHost,
                       public CaptureHost {
    Q_OBJECT
public:
    static constexpr int kStatusPanel1Width = 200;
    static constexpr int kStatusPanel2Width = 200;
    static constexpr int kStatusPanel3Width = 322;

    explicit MainWindow(MainContext context, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The creation steps after the data directory. A failure shows its message
    // and skips the remaining steps; the window still opens.
    void create();
    // First show and first activation: shows the window, or with `StartMin`
    // hides it straight to the tray; then the tray icon appears.
    void showInitially();
    // Another copy of the program was started: come back to the screen and to
    // the front.
    void activateFromAnotherCopy();
    // "E&xit" and "Exit Vellumbox": run the close sequence and end the program.
    void exitProgram();
    // The close sequence, when the program ends without its window being
    // closed (the session ending). Does nothing once it has run.
    void shutdown();

    // Process-wide state other parts read.
    bool isHiddenToTray() const { return m_hidden; }
    bool listEventsSuspended() const override { return m_listEventsSuspended; }
    bool captureOn() const;
    bool fullPaneOn() const { return m_fullPane; }
    int copyCount() const { return m_copyCount; }
    const HeldSettings &heldSettings() const { return m_held; }
    QString dataDirectory() const override { return m_context.dataDirectory; }
    ClipStore &store() { return m_store; }
    SettingsStore &settings() { return m_settings; }
    WindowLayout currentLayout() const;

    // Commands.
    void backupDatabase();
    // Hides the window to the notification area (minimised where there is none).
    void hideToTray();
    void toggleFullPane();
    void toggleCapture();
    void openOptions();
    void openAbout();
    void openRules();
    void openClipProperties();
    void filterSelectedClips();
    // "&Launch URL": opens the selected clip's address.
    void launchSelectedClipUrl();
    // Opens an address (a link in the list or the editor, the Launch URL
    // command); a refused address is explained in an information box.
    void launchUrl(const QString &address);
    void openSelectedClip();
    void toggleWindowFromTray();
    void bringBackFromTray();

    // The clip list.
    void showSelectedClip();
    void updateSelectionActions();
    void sortByColumn(int column);
    void deleteSelectedClips();
    void selectAllClips();
    int sortKey() const { return m_sortKey; }
    bool sortDescending() const { return m_sortDescending; }

    // Status bar panels 1 (hints), 2 (RelayPaste and progress), 3 (category).
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);

    CategoryController &categories() { return *m_categories; }
    // Copy-back, the clip hotkeys and the other delivery commands.
    DeliveryController &delivery() { return *m_delivery; }
    RuleEngine &rules() { return *m_rules; }

    // What the category pane asks of the window.
    int fillClipList(qint64 categoryId) override;
    void selectFirstClip() override;
    void clearClipList() override;
    std::optional<qint64> selectedClipId() const override;
    void resetViewer() override;
    void savePendingEdits() override;
    QString statusText() const override { return statusText(2); }
    void setStatusText(const QString &text) override { setStatusText(2, text); }
    bool isClipDrag(const QMimeData &data) const override;
    void dropClips(qint64 categoryId, const QMimeData &data) override;

    // What the clip viewer asks of the window.
    std::optional<ViewerClip> selectedClip() const override;
    bool listDragInProgress() const override;
    void resetShownRow() override { m_shownRow = -1; }
    bool firstActivationPending() const override { return m_firstActivationPending; }
    void showError(const QString &text) override;
    ClipViewer &viewer() { return *m_viewer; }

    // What the capture asks of the window.
    bool isCaptureOn() const override { return m_captureOn; }
    bool isAppendMode() const override { return m_appendMode; }
    // The RelayPaste check mark.
    bool isRelayPasteOn() const override;
    void clipStored(const StoredClip &clip) override;
    std::optional<QString> askForComments() override;
    void pasteIntoWindow(const QString &title) override;
    void captureFinished() override { m_shownRow = -1; }
    void showRelayPasteStatus(const QString &text) override { setStatusText(2, text); }
    CaptureFlags &captureFlags() { return m_flags; }
    ClipboardMonitor &monitor() { return *m_monitor; }
    void toggleAppendMode();
    void toggleHotkeyItemsOnly();
    void reconnectClipboard();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildPanes();
    void buildCategoryPane();
    void buildCapture();
    void buildDelivery();
    void refreshListStatus();
    // The commands that work on a clip's text, disabled while a picture is
    // in front (the viewer handles its own).
    void setTextCommandsEnabled(bool enabled);
    // The URL cell of a list row, trimmed; empty for no row.
    QString urlOfRow(int row) const;
    // Takes the selected rows from the first selected one down, running
    // `each` on each clip id before its row leaves the list.
    void takeSelectedRows(const std::function<void(qint64 clipId)> &each);
    void buildStatusBar();
    void buildTray();

    // Creation steps.
    void openDatabase();
    void loadSettings();
    void applyLayout();
    void progress(int percent);

    // Close sequence.
    void stopServicesAndSave();
    void releaseResources();
    void saveLayout();

    void bringBack();
    void setFullPane(bool on);
    void reposition();
    void setCaptureChecked(bool on);
    // Runs store work as one commit instead of one per statement (each costs
    // a file sync).
    void batched(const std::function<void()> &work);
    // Runs a step; a store failure is shown and the step ends there.
    bool guarded(const std::function<void()> &step);
    void showInformation(const QString &text);
    bool trayAvailable() const;

    MainContext m_context;
    ClipStore m_store;
    SettingsStore m_settings{m_store};
    HeldSettings m_held;

    // Flags.
    bool m_storeReady = false;
    bool m_settingsLoaded = false;
    bool m_treeLoaded = false;
    bool m_hidden = false;
    bool m_firstActivationPending = false;
    bool m_listEventsSuspended = true;
    bool m_fullPane = false;
    bool m_closeDone = false;
    bool m_exiting = false;
    bool m_optionsOpen = false;
    bool m_aboutOpen = false;
    bool m_everShown = false;
    bool m_captureOn = true;
    bool m_appendMode = false;
    bool m_hotkeyItemsOnly = false;
    int m_copyCount = 0;
    // Clip list state: the sort (key 0 name ... 6 hotkey; not saved), the
    // row whose clip the viewer shows (-1 none), a delete in progress.
    int m_sortKey = 0;
    bool m_sortDescending = false;
    int m_shownRow = -1;
    bool m_deleting = false;
    QTimer *m_showStoredClip = nullptr;
    // The layout as last applied, for saving a window that was never shown.
    WindowLayout m_layout;
    QList<int> m_fullPaneTreeSizes;
    QList<int> m_fullPaneListSizes;

    // Controls.
    QToolBar *m_toolbar = nullptr;
    CategoryTreeView *m_categoryView = nullptr;
    ClipListView *m_clipListView = nullptr;
    ClipListModel *m_clipListModel = nullptr;
    ClipViewer *m_viewer = nullptr;
    QSplitter *m_vSplit = nullptr;
    QSplitter *m_hSplit = nullptr;
    QLabel *m_panels[3] = {};
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;

    // Menu entries.
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_clipListPopup = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_categoriesMenu = nullptr;
    QMenu *m_toolsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_backupAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QAction *m_popupDeleteAction = nullptr;
    QAction *m_popupSelectAllAction = nullptr;
    QAction *m_deleteClipButton = nullptr;
    QAction *m_hideAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_fullPaneAction = nullptr;
    QAction *m_captureAction = nullptr;
    QAction *m_optionsAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_rulesAction = nullptr;
    QAction *m_rulesEnabledAction = nullptr;
    QAction *m_appendAction = nullptr;
    QAction *m_propertiesAction = nullptr;
    QAction *m_popupPropertiesAction = nullptr;
    QAction *m_filterSelectedAction = nullptr;
    QAction *m_hotkeyItemsOnlyAction = nullptr;
    QAction *m_launchUrlAction = nullptr;
    QAction *m_launchOnSelectAction = nullptr;
    QAction *m_trayMoveClipAction = nullptr;
    QAction *m_reconnectAction = nullptr;
    QAction *m_reconnectSeparator = nullptr;
    QAction *m_trayShowAction = nullptr;
    QAction *m_trayCaptureAction = nullptr;
    QAction *m_trayOptionsAction = nullptr;
    QAction *m_trayExitAction = nullptr;
    // The main window's commands on a clip's text (see setTextCommandsEnabled).
    QList<QAction *> m_textCommands;

    // The category pane (after the controls it drives).
    std::unique_ptr<CategoryContext> m_categoryContext;
    std::unique_ptr<CategoryController> m_categories;
    std::unique_ptr<RuleEngine> m_rules;

    // Capture: the process-wide flags, the scratch holders, the engine, the
    // clipboard monitor and the source probe.
    CaptureFlags m_flags;
    EditCache m_editCache;
    ImageCache m_imageCache;
    std::unique_ptr<CaptureEngine> m_capture;
    std::unique_ptr<ClipboardMonitor> m_monitor;
    SourceProbe *m_probe = nullptr;

    // Delivery (after the capture's flags and holders it shares).
    std::unique_ptr<DeliveryController> m_delivery;
    std::unique_ptr<MoveLastClip> m_moveLastClip;
    UrlLauncher m_urlLauncher{m_context.platform.shell};
    UrlCellDelegate *m_listDelegate = nullptr;
};

} // namespace vb
