#pragma once

#include "core/CoreWindow.h"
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
class QSplitter;
class QToolBar;

namespace vb {

class CategoryController;
class CategoryTreeView;
class ClipFilterBox;
class ClipListController;
class ClipListFilter;
class ClipListModel;
class ClipListView;
class ClipOutputCommands;
class ClipSearchCommand;
class ClipTextFinder;
class PrintCommands;
class ClipViewer;
class Command;
class Core;
class DeliveryController;
class DialogCommands;
class EmailClipCommand;
class HelpCommands;
class WebCommands;
class MoveLastClip;
class StoreFailureNotice;
class CompactDatabaseCommand;
class ScreenCaptureCommands;
class SearchIndexer;
class SpellingCommands;
class TextToolCommands;
class TrayController;
class UrlCellDelegate;
struct CategoryContext;

// The program's one window: the category tree, the clip list, the viewer
// tabs, the menus, the toolbar and the three-panel status bar. It owns and
// wires the widgets and the controllers behind them (categories, clip list,
// delivery, dialogs, tray); the application core owns the data and runs
// start-up and shutdown, asking the window for its steps (CoreWindow). It
// hides to the notification area and comes back.
//
// Life cycle, driven by the launcher: construct (widgets only), the core's
// startUp(), showInitially() (first show and first activation), then events
// until exitProgram() or the close box runs the core's shutdown and the
// context's quit hook.
class MainWindow final : public QMainWindow,
                         public CoreWindow,
                         public CategoryHost,
                         public ViewerHost {
    Q_OBJECT
public:
    static constexpr int kStatusPanel1Width = 200;
    static constexpr int kStatusPanel2Width = 200;
    static constexpr int kStatusPanel3Width = 322;

    // The core must outlive the window.
    MainWindow(Core &core, MainContext context, QWidget *parent = nullptr);
    ~MainWindow() override;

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

    bool isHiddenToTray() const;
    bool captureOn() const { return m_captureOn; }
    bool fullPaneOn() const { return m_fullPane; }
    WindowLayout currentLayout() const;

    // -- commands --
    // "&New (Manual Entry)": a new empty Text clip in the listed category,
    // in the editor with the focus.
    void newManualEntry();
    void backupDatabase();
    // Hides the window to the notification area (minimised where there is none).
    void hideToTray();
    void toggleFullPane();
    void toggleCapture();
    void toggleAppendMode();
    // Double-click or Enter on a row: properties or copy-back, as `DblClick` says.
    void openSelectedClip();
    // Opens an address (a link in the list or the editor, the Launch URL
    // command); a refused address is explained in an information box.
    void launchUrl(const QString &address);

    // Status bar panels 1 (hints), 2 (RelayPaste and progress), 3 (category).
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);

    Core &core() { return m_core; }
    CategoryController &categories() { return *m_categories; }
    ClipListController &clipList() { return *m_clipList; }
    DeliveryController &delivery() { return *m_delivery; }
    ClipViewer &viewer() { return *m_viewer; }
    DialogCommands &dialogs() { return *m_dialogs; }
    ClipOutputCommands &output() { return *m_output; }
    PrintCommands &printing() { return *m_printing; }
    ScreenCaptureCommands &screenCapture() { return *m_screenCapture; }
    CompactDatabaseCommand &compactDatabase() { return *m_compactDatabase; }
    SpellingCommands &spelling() { return *m_spelling; }
    HelpCommands &help() { return *m_help; }
    TextToolCommands &textTools() { return *m_textTools; }
    ClipTextFinder &textFinder() { return *m_textFinder; }
    ClipSearchCommand &clipSearch() { return *m_clipSearch; }
    ClipListFilter &listFilter() { return *m_listFilter; }

    // -- the category pane's host --
    int fillClipList(qint64 categoryId) override;
    void selectFirstClip() override;
    void clearClipList() override;
    std::optional<qint64> selectedClipId() const override;
    void resetViewer() override;
    void savePendingEdits() override;
    QString statusText() const override { return statusText(2); }
    void setStatusText(const QString &text) override { setStatusText(2, text); }
    bool listEventsSuspended() const override { return m_listEventsSuspended; }
    bool isClipDrag(const QMimeData &data) const override;
    void dropClips(qint64 categoryId, const QMimeData &data) override;
    void showRemovalProgress(const QString &text) override;

    // -- the viewer's host --
    std::optional<ViewerClip> selectedClip() const override;
    bool listDragInProgress() const override;
    void resetShownRow() override;
    bool firstActivationPending() const override { return m_firstActivationPending; }
    QString dataDirectory() const override;
    void showError(const QString &text) override;

    // -- the capture's host --
    bool isCaptureOn() const override { return m_captureOn; }
    bool isAppendMode() const override { return m_appendMode; }
    bool isRelayPasteOn() const override;
    void clipStored(const StoredClip &clip) override;
    std::optional<QString> askForComments() override;
    void pasteIntoWindow(const QString &title) override;
    void captureFinished() override;
    void captureStoreFailing(const QString &message) override;
    void captureStoreRecovered() override;
    void showRelayPasteStatus(const QString &text) override { setStatusText(2, text); }

    // -- the core's steps --
    qint64 defaultCategoryId() const override;
    void settingsLoaded() override;
    void applyLayout() override;
    void startupProgress(int percent) override;
    void loadCategoryTree() override;
    void captureStarted(bool viewerChain) override;
    void startDelivery() override;
    void startClipCycling() override;
    void startupFinished() override;
    void stopHotkeyFilter() override;
    void stopDelivery() override;
    void saveWindowState() override;
    void releaseWindowResources() override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCommands();
    QAction *addCommand(const Command &command);
    void buildPanes();
    void buildStatusBar();
    void buildCategoryPane();
    void buildClipList();
    void buildDelivery();
    void buildWebTab();
    void buildMenus();
    void buildToolbar();
    void buildTray();

    void setFullPane(bool on);
    void setCaptureChecked(bool on);
    // The commands that need a selected clip follow the selection.
    void enableClipCommands(bool any);
    // The commands that work on a clip's text, disabled while a picture is
    // in front (the viewer handles its own).
    void setTextCommandsEnabled(bool enabled);
    void startSearchIndexer();
    void showIndexingProgress(qint64 done, qint64 total, bool finished);
    void showPurgeProgress(qint64 deleted, bool finished);
    // Runs a step; a store failure is shown and the step ends there.
    bool guarded(const std::function<void()> &step);
    void showInformation(const QString &text);

    Core &m_core;
    MainContext m_context;

    // Window state.
    bool m_firstActivationPending = false;
    bool m_listEventsSuspended = true;
    bool m_fullPane = false;
    bool m_exiting = false;
    bool m_everShown = false;
    bool m_captureOn = true;
    bool m_appendMode = false;
    // The layout as last applied, for saving a window that was never shown.
    WindowLayout m_layout;
    QList<int> m_fullPaneTreeSizes;
    QList<int> m_fullPaneListSizes;

    // Panes.
    QToolBar *m_toolbar = nullptr;
    CategoryTreeView *m_categoryView = nullptr;
    ClipListView *m_clipListView = nullptr;
    ClipListModel *m_clipListModel = nullptr;
    ClipFilterBox *m_clipFilterBox = nullptr;
    UrlCellDelegate *m_listDelegate = nullptr;
    ClipViewer *m_viewer = nullptr;
    QSplitter *m_treeSplitter = nullptr;
    QSplitter *m_listViewerSplitter = nullptr;
    QLabel *m_panels[3] = {};
    QLabel *m_purgeStatus = nullptr;
    QLabel *m_removalStatus = nullptr;
    std::unique_ptr<StoreFailureNotice> m_storeFailureNotice;
    QMenu *m_clipListPopup = nullptr;

    // Commands (built from the table in buildCommands()).
    QAction *m_saveAsAction = nullptr;
    QAction *m_popupSaveAsAction = nullptr;
    QAction *m_mergeToClipAction = nullptr;
    QAction *m_mergeToFileAction = nullptr;
    QAction *m_popupMergeToClipAction = nullptr;
    QAction *m_popupMergeToFileAction = nullptr;
    QAction *m_exportListAction = nullptr;
    QAction *m_pageSetupAction = nullptr;
    QAction *m_printPreviewAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_printSelectedAction = nullptr;
    QAction *m_popupPrintAction = nullptr;
    QAction *m_newEntryAction = nullptr;
    QAction *m_backupAction = nullptr;
    QAction *m_hideAction = nullptr;
    QAction *m_emailAction = nullptr;
    QAction *m_popupEmailAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_popupDeleteAction = nullptr;
    QAction *m_deleteClipButton = nullptr;
    QAction *m_selectAllAction = nullptr;
    QAction *m_popupSelectAllAction = nullptr;
    QAction *m_hotkeyItemsOnlyAction = nullptr;
    QAction *m_fullPaneAction = nullptr;
    QAction *m_propertiesAction = nullptr;
    QAction *m_popupPropertiesAction = nullptr;
    QAction *m_rulesAction = nullptr;
    QAction *m_launchUrlAction = nullptr;
    QAction *m_spellCheckAction = nullptr;
    QAction *m_viewHtmlAction = nullptr;
    QAction *m_postBookmarkAction = nullptr;
    QAction *m_filterSelectedAction = nullptr;
    QAction *m_captureAction = nullptr;
    QAction *m_rulesEnabledAction = nullptr;
    QAction *m_appendAction = nullptr;
    QAction *m_launchOnSelectAction = nullptr;
    QAction *m_captureScreenAction = nullptr;
    QAction *m_captureScreenAreaAction = nullptr;
    QAction *m_optionsAction = nullptr;
    QAction *m_compactDatabaseAction = nullptr;
    QAction *m_helpContentsAction = nullptr;
    QAction *m_reconnectAction = nullptr;
    QAction *m_reconnectSeparator = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_trayShowAction = nullptr;
    QAction *m_trayCaptureAction = nullptr;
    QAction *m_trayOptionsAction = nullptr;
    QAction *m_trayCaptureScreenAction = nullptr;
    QAction *m_trayCaptureScreenAreaAction = nullptr;
    QAction *m_trayExitAction = nullptr;
    QAction *m_trayMoveClipAction = nullptr;
    QAction *m_searchClipsAction = nullptr;
    QAction *m_findInClipAction = nullptr;
    QAction *m_replaceInClipAction = nullptr;
    QAction *m_reformatButton = nullptr;
    // The commands enabled while a clip is selected.
    QList<QAction *> m_clipCommands;
    // The main window's commands on a clip's text (see setTextCommandsEnabled).
    QList<QAction *> m_textCommands;

    // Controllers (after the widgets they drive).
    std::unique_ptr<CategoryContext> m_categoryContext;
    std::unique_ptr<MoveLastClip> m_moveLastClip;
    std::unique_ptr<CategoryController> m_categories;
    std::unique_ptr<ClipListController> m_clipList;
    std::unique_ptr<DeliveryController> m_delivery;
    std::unique_ptr<DialogCommands> m_dialogs;
    std::unique_ptr<ClipOutputCommands> m_output;
    std::unique_ptr<PrintCommands> m_printing;
    std::unique_ptr<EmailClipCommand> m_emailClip;
    std::unique_ptr<WebCommands> m_web;
    TrayController *m_tray = nullptr;
    ScreenCaptureCommands *m_screenCapture = nullptr;
    CompactDatabaseCommand *m_compactDatabase = nullptr;
    SpellingCommands *m_spelling = nullptr;
    HelpCommands *m_help = nullptr;
    std::unique_ptr<TextToolCommands> m_textTools;
    std::unique_ptr<ClipTextFinder> m_textFinder;
    std::unique_ptr<ClipSearchCommand> m_clipSearch;
    std::unique_ptr<ClipListFilter> m_listFilter;
    // Brings clips the search index lacks into it, off the window's thread.
    std::unique_ptr<SearchIndexer> m_searchIndexer;
    UrlLauncher m_urlLauncher;
};

} // namespace vb
