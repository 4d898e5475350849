#include "ui/MainWindow.h"

#include "capture/CaptureEngine.h"
#include "capture/ClipFilter.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RuleEngine.h"
#include "capture/SourceProbe.h"
#include "platform/SettingsKey.h"
#include "platform/WindowSystem.h"
#include "store/Backup.h"
#include "store/SettingsLoader.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"
#include "ui/AppIcon.h"
#include "ui/CategoryContext.h"
#include "ui/CategoryController.h"
#include "ui/CategoryTreeView.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipViewer.h"
#include "ui/ColorValue.h"
#include "ui/DeliveryController.h"
#include "ui/Guarded.h"
#include "ui/Hint.h"
#include "ui/MoveLastClip.h"
#include "ui/RulesEnabledAction.h"
#include "ui/AboutDialog.h"
#include "ui/CommentsPrompt.h"
#include "ui/OptionsDialog.h"
#include "ui/ClipPropertiesDialog.h"
#include "ui/RuleListDialog.h"
#include "categories/CategoryRecord.h"
#include "ui/UrlCellDelegate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcMain, "vb.main", QtInfoMsg)

const QString kDatabaseFile = QStringLiteral("vellumbox.db3");
const QString kReformatUndoFile = QStringLiteral("bak.tmp");
const QString kPressF1 = QStringLiteral("Press F1 for Help");
constexpr int kSplitterWidth = 3;
constexpr int kToolbarHeight = 23;
constexpr int kListRowHeight = 19;

int sizeOrZero(const QList<int> &sizes, int index) {
    return index < sizes.size() ? sizes[index] : 0;
}

} // namespace

MainWindow::MainWindow(MainContext context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(std::move(context)) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Vellumbox"));
    setWindowIcon(appIcon());
    buildActions();
    buildPanes();
    buildStatusBar();
    buildCategoryPane();
    buildCapture();
    buildDelivery();
    buildMenus();
    buildToolbar();
    buildTray();
    resize(m_layout.width, m_layout.height);
}

MainWindow::~MainWindow() {
    // The window is destroyed with the application when the session ends
    // without a close; the sequence must still run once.
    shutdown();
}

// ---------------------------------------------------------------- building

void MainWindow::buildActions() {
    m_backupAction = makeAction(this, QStringLiteral("backupAction"), QStringLiteral("&Backup Database"));
    connect(m_backupAction, &QAction::triggered, this, &MainWindow::backupDatabase);

    m_deleteAction = makeAction(this, QStringLiteral("deleteAction"), QStringLiteral("&Delete"));
    m_deleteAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    m_popupDeleteAction = makeAction(this, QStringLiteral("popupDeleteAction"), QStringLiteral("&Delete Clip"));
    // Shown in the pop-up only; the Edit menu's entry owns the key.
    m_popupDeleteAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    m_popupDeleteAction->setShortcutContext(Qt::WidgetShortcut);
    m_deleteClipButton = new QAction(style()->standardIcon(QStyle::SP_DialogDiscardButton),
                               QStringLiteral("Delete Clip"), this);
    m_deleteClipButton->setObjectName(QStringLiteral("deleteClipButton"));
    setHint(m_deleteClipButton, QStringLiteral("Delete Clip|Delete selected clip"));
    for (QAction *action : {m_deleteAction, m_popupDeleteAction, m_deleteClipButton}) {
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, &MainWindow::deleteSelectedClips);
    }
    m_propertiesAction =
        makeAction(this, QStringLiteral("propertiesAction"), QStringLiteral("&Item Properties"));
    m_popupPropertiesAction =
        makeAction(this, QStringLiteral("popupPropertiesAction"), QStringLiteral("&Item Properties"));
    m_filterSelectedAction = makeAction(this, QStringLiteral("filterSelectedAction"),
                                 QStringLiteral("Filte&r Selected Clips"));
    setHint(m_filterSelectedAction, QStringLiteral("|Process Category Transfer Filters"));
    for (QAction *action : {m_propertiesAction, m_popupPropertiesAction}) {
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, &MainWindow::openClipProperties);
    }
    m_filterSelectedAction->setEnabled(false);

    m_launchUrlAction = makeAction(this, QStringLiteral("launchUrlAction"), QStringLiteral("&Launch URL"));
    m_launchUrlAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_launchUrlAction->setEnabled(false);
    connect(m_launchUrlAction, &QAction::triggered, this, &MainWindow::launchSelectedClipUrl);
    // Not stored: off at every start.
    m_launchOnSelectAction =
        makeAction(this, QStringLiteral("launchOnSelectAction"), QStringLiteral("Launch &URL on Select"));
    m_launchOnSelectAction->setCheckable(true);
    m_trayMoveClipAction =
        makeAction(this, QStringLiteral("trayMoveClipAction"), QStringLiteral("Move Last Clip ..."));
    connect(m_trayMoveClipAction, &QAction::triggered, this,
            [this] { guarded([this] { m_categories->moveLastClip(); }); });
    connect(m_filterSelectedAction, &QAction::triggered, this, &MainWindow::filterSelectedClips);

    m_selectAllAction = makeAction(this, QStringLiteral("selectAllAction"), QStringLiteral("Se&lect All"));
    m_selectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    m_popupSelectAllAction = makeAction(this, QStringLiteral("popupSelectAllAction"), QStringLiteral("Se&lect All"));
    for (QAction *action : {m_selectAllAction, m_popupSelectAllAction})
        connect(action, &QAction::triggered, this, &MainWindow::selectAllClips);

    m_hideAction = makeAction(this, QStringLiteral("hideAction"), QStringLiteral("&Hide Vellumbox"));
    connect(m_hideAction, &QAction::triggered, this, &MainWindow::hideToTray);

    m_exitAction = makeAction(this, QStringLiteral("exitAction"), QStringLiteral("E&xit"));
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitProgram);

    m_fullPaneAction =
        makeAction(this, QStringLiteral("fullPaneAction"), QStringLiteral("&Full Pane View"));
    m_fullPaneAction->setShortcut(QKeySequence(Qt::Key_F11));
    m_fullPaneAction->setCheckable(true);
    connect(m_fullPaneAction, &QAction::triggered, this, &MainWindow::toggleFullPane);

    // The two capture switches mirror each other; the click handler turns
    // both, so neither toggles itself.
    m_captureAction = makeAction(this, QStringLiteral("captureAction"), QStringLiteral("Capture O&n"));
    m_trayCaptureAction = makeAction(this, QStringLiteral("trayCaptureAction"), QStringLiteral("Capture On"));
    for (QAction *action : {m_captureAction, m_trayCaptureAction}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, [this] { toggleCapture(); });
    }

    m_optionsAction = makeAction(this, QStringLiteral("optionsAction"), QStringLiteral("&Options ..."));
    connect(m_optionsAction, &QAction::triggered, this, &MainWindow::openOptions);
    m_trayOptionsAction = makeAction(this, QStringLiteral("trayOptionsAction"), QStringLiteral("Options ..."));
    connect(m_trayOptionsAction, &QAction::triggered, this, &MainWindow::openOptions);

    m_aboutAction = makeAction(this, QStringLiteral("aboutAction"), QStringLiteral("&About Vellumbox"));
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::openAbout);

    m_trayShowAction = makeAction(this, QStringLiteral("trayShowAction"), QStringLiteral("Show Vellumbox"));
    connect(m_trayShowAction, &QAction::triggered, this, &MainWindow::toggleWindowFromTray);
    m_trayExitAction = makeAction(this, QStringLiteral("trayExitAction"), QStringLiteral("Exit Vellumbox"));
    connect(m_trayExitAction, &QAction::triggered, this, &MainWindow::exitProgram);
}

void MainWindow::buildCategoryPane() {
    m_categoryContext = std::make_unique<CategoryContext>(CategoryContext{
        .store = m_store,
        .settings = m_settings,
        .held = m_held,
        .dataDirectory = m_context.dataDirectory,
        .askYesNo = m_context.askYesNo,
        .showInformation = m_context.showInformation,
        .askCategoryName = {},
        .editProperties = {},
        .pickCategory = {},
    });
    // The category picker opens at the pointer, one at a time.
    m_moveLastClip = std::make_unique<MoveLastClip>(m_context.platform.windows);
    m_categoryContext->pickCategory = [this](QWidget *parent, CategoryPickerDialog::Mode mode,
                                             const CategoryTreeModel &tree) {
        return m_moveLastClip->pick(parent, mode, tree);
    };
    m_categories =
        std::make_unique<CategoryController>(*m_categoryContext, *this, *m_categoryView, this);
    m_rules = std::make_unique<RuleEngine>(
        m_store, m_settings, [this] { return m_categories->defaultCategoryId().value_or(0); });
    m_rulesAction = makeAction(this, QStringLiteral("rulesAction"), QStringLiteral("&Filters / Rules"));
    connect(m_rulesAction, &QAction::triggered, this, &MainWindow::openRules);
    m_rulesEnabledAction = new RulesEnabledAction(*m_rules, this);
}

void MainWindow::buildCapture() {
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
        .host = *this,
    });
    m_probe = new SourceProbe(platform.windows, m_flags, m_held, *this, this);
    m_capture->setSourceProbe(m_probe);
    // Every change the monitor passes on is counted, captured or not.
    m_monitor = std::make_unique<ClipboardMonitor>(platform.clipboard, m_flags, [this] {
        ++m_copyCount;
        m_capture->onClipboardChange();
    });
    m_capture->setForwarder([this] { m_monitor->forwardChange(); });
    // A stored clip is shown once the capture yields to the event loop: of
    // a burst of copies stored together, only the last is drawn.
    m_showStoredClip = new QTimer(this);
    m_showStoredClip->setSingleShot(true);
    m_showStoredClip->setInterval(0);
    connect(m_showStoredClip, &QTimer::timeout, this, &MainWindow::showSelectedClip);

    m_hotkeyItemsOnlyAction =
        makeAction(this, QStringLiteral("hotkeyItemsOnlyAction"), QStringLiteral("&HotKey Items Only"));
    m_hotkeyItemsOnlyAction->setCheckable(true);
    connect(m_hotkeyItemsOnlyAction, &QAction::triggered, this, &MainWindow::toggleHotkeyItemsOnly);

    m_appendAction = makeAction(this, QStringLiteral("appendAction"), QStringLiteral("&Append Clips"));
    m_appendAction->setCheckable(true);
    connect(m_appendAction, &QAction::triggered, this, &MainWindow::toggleAppendMode);
    m_reconnectAction = makeAction(this, QStringLiteral("reconnectAction"),
                              QStringLiteral("&Reconnect to Clipboard Chain"));
    connect(m_reconnectAction, &QAction::triggered, this, &MainWindow::reconnectClipboard);
}

void MainWindow::buildDelivery() {
    m_delivery = std::make_unique<DeliveryController>(
        DeliveryContext{
            .platform = m_context.platform,
            .store = m_store,
            .settings = m_settings,
            .held = m_held,
            .flags = m_flags,
            .editCache = m_editCache,
            .imageCache = m_imageCache,
            .window = this,
            .list = m_clipListView,
            .model = m_clipListModel,
            .viewer = m_viewer,
            .statusText = [this] { return statusText(2); },
            .setStatusText = [this](const QString &text) { setStatusText(2, text); },
            .showError = [this](const QString &text) { showError(text); },
            .deleteSelectedClips = [this] { deleteSelectedClips(); },
            .hideMainWindow = [this] { hideToTray(); },
            .trashCategoryId = [this] { return m_categories->trashCategoryId(); },
        },
        this);
    // The viewer's Copy and Cut (and its pop-up Copy without a selection)
    // act on the selected clip while the editor is not entered.
    connect(m_viewer, &ClipViewer::clipCopyRequested, m_delivery.get(),
            &DeliveryController::copySelectedClip);
    connect(m_viewer, &ClipViewer::clipCutRequested, this, [this] {
        m_delivery->copySelectedClip();
        deleteSelectedClips();
    });
}

void MainWindow::buildMenus() {
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_fileMenu->addAction(m_viewer->saveAction());
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_backupAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_hideAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("editMenu"));
    m_editMenu->addAction(m_viewer->undoAction());
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_viewer->cutAction());
    m_editMenu->addAction(m_viewer->copyAction());
    m_editMenu->addAction(m_viewer->pasteAction());
    m_editMenu->addAction(m_deleteAction);
    m_editMenu->addAction(m_selectAllAction);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_viewer->fontAction());

    m_clipListPopup = new QMenu(this);
    m_clipListPopup->setObjectName(QStringLiteral("clipListPopup"));
    m_clipListPopup->addAction(m_delivery->copyClipAction());
    m_clipListPopup->addAction(m_popupDeleteAction);
    m_clipListPopup->addAction(m_popupPropertiesAction);
    m_clipListPopup->addSeparator();
    m_clipListPopup->addAction(m_popupSelectAllAction);
    m_clipListView->setPopupMenu(m_clipListPopup);

    m_viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    m_viewMenu->addAction(m_categories->refreshAction());
    m_viewMenu->addAction(m_hotkeyItemsOnlyAction);
    m_viewMenu->addAction(m_viewer->toggleAction());
    m_viewMenu->addAction(m_fullPaneAction);

    m_categoriesMenu = menuBar()->addMenu(QStringLiteral("&Categories"));
    m_categoriesMenu->setObjectName(QStringLiteral("categoriesMenu"));
    m_categoriesMenu->addAction(m_categories->setDefaultAction());
    m_categoriesMenu->addAction(m_categories->propertiesAction());
    m_categoriesMenu->addSeparator();
    m_categoriesMenu->addAction(m_categories->newCategoryAction());
    m_categoriesMenu->addAction(m_categories->renameAction());
    m_categoriesMenu->addAction(m_categories->deleteAction());
    // The entries follow the selected node each time the menu opens.
    connect(m_categoriesMenu, &QMenu::aboutToShow, m_categories.get(),
            &CategoryController::updateCommandStates);

    m_toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    m_toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    m_toolsMenu->addAction(m_propertiesAction);
    m_toolsMenu->addAction(m_rulesAction);
    m_toolsMenu->addAction(m_categories->emptyTrashAction());
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_launchUrlAction);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_filterSelectedAction);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_captureAction);
    m_toolsMenu->addAction(m_rulesEnabledAction);
    m_toolsMenu->addAction(m_delivery->relayPasteAction());
    m_toolsMenu->addAction(m_appendAction);
    m_toolsMenu->addAction(m_launchOnSelectAction);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_optionsAction);

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_helpMenu->addAction(m_reconnectAction);
    m_reconnectSeparator = m_helpMenu->addSeparator();
    // Shown only while the old viewer chain is in use (start-up decides).
    m_reconnectAction->setVisible(false);
    m_reconnectSeparator->setVisible(false);
    m_helpMenu->addAction(m_aboutAction);
}

void MainWindow::buildToolbar() {
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setMinimumHeight(kToolbarHeight);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    // Buttons share the menu entries' actions, so they enable together; each
    // carries its own hint.
    auto addButton = [this](QAction *menuAction, QStyle::StandardPixmap pixmap,
                            const QString &hint) {
        auto *button = new QAction(style()->standardIcon(pixmap), menuAction->text(), this);
        button->setObjectName(QString(menuAction->objectName()).replace(QStringLiteral("Action"), QStringLiteral("Button")));
        setHint(button, hint);
        button->setEnabled(menuAction->isEnabled());
        connect(menuAction, &QAction::changed, button,
                [button, menuAction] { button->setEnabled(menuAction->isEnabled()); });
        connect(button, &QAction::triggered, menuAction, &QAction::trigger);
        m_toolbar->addAction(button);
        return button;
    };
    m_toolbar->addAction(m_deleteClipButton);
    // Copy follows the Edit menu's Copy: the clip, or the editor's selection.
    QAction *copyButton = addButton(m_viewer->copyAction(), QStyle::SP_FileIcon,
                                QStringLiteral("Copy|Copy clip or selected text"));
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy"), copyButton->icon()));
    addButton(m_viewer->fontAction(), QStyle::SP_FileDialogContentsView,
              QStringLiteral("Font|Modify properties of clip font"))
        ->setObjectName(QStringLiteral("fontButton"));
    m_toolbar->addSeparator();
    addButton(m_categories->newCategoryAction(), QStyle::SP_FileDialogNewFolder,
              QStringLiteral("New Category|Create a new category"));
    addButton(m_propertiesAction, QStyle::SP_FileDialogInfoView,
              QStringLiteral("Clip Properties|Display/Edit Clip properties"))
        ->setObjectName(QStringLiteral("propertiesButton"));
    addButton(m_rulesAction, QStyle::SP_FileDialogDetailedView,
              QStringLiteral("Filters and Rules|Edit filters and rules"));
    addButton(m_categories->emptyTrashAction(), QStyle::SP_TrashIcon,
              QStringLiteral("Empty Trash|Empty Trash folder"));
    addButton(m_launchUrlAction, QStyle::SP_DriveNetIcon,
              QStringLiteral("Launch URL|Choose browser in options"))
        ->setObjectName(QStringLiteral("launchUrlButton"));
}

void MainWindow::buildPanes() {
    m_categoryView = new CategoryTreeView;
    m_categoryView->setObjectName(QStringLiteral("categoryView"));
    setHint(m_categoryView, QLatin1Char('|') + kPressF1);

    m_clipListModel = new ClipListModel(this);
    m_clipListView = new ClipListView;
    m_clipListView->setObjectName(QStringLiteral("clipListView"));
    m_clipListView->setModel(m_clipListModel);
    m_clipListView->header()->setStretchLastSection(false);
    m_clipListView->header()->setSectionsClickable(true);
    connect(m_clipListView->header(), &QHeaderView::sectionClicked, this,
            &MainWindow::sortByColumn);
    connect(m_clipListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateSelectionActions);
    connect(m_clipListView, &QAbstractItemView::clicked, this, &MainWindow::showSelectedClip);
    connect(m_clipListView, &ClipListView::navigated, this, &MainWindow::showSelectedClip);
    // The pop-up acts on the row the click selected: its clip is shown first.
    connect(m_clipListView, &ClipListView::popupAboutToOpen, this, &MainWindow::showSelectedClip);
    connect(m_clipListView, &QAbstractItemView::doubleClicked, this, &MainWindow::openSelectedClip);
    connect(m_clipListView, &ClipListView::openRequested, this, &MainWindow::openSelectedClip);
    connect(m_clipListView, &ClipListView::deleteRequested, this, [this] {
        deleteSelectedClips();
        m_shownRow = -1;
    });
    connect(m_clipListView, &ClipListView::dragFinished, this, [this] { m_shownRow = -1; });
    // Rows leaving or joining the list update the count in status panel 3.
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_clipListModel, signal, this, [this] {
            if (!m_listEventsSuspended)
                refreshListStatus();
        });
    // URL cells are links; every row is 19 pixels high.
    m_listDelegate = new UrlCellDelegate(ClipListModel::Url, m_clipListView);
    m_listDelegate->setRowHeight(kListRowHeight);
    m_clipListView->setItemDelegate(m_listDelegate);
    m_clipListView->setUniformRowHeights(true);
    connect(m_listDelegate, &UrlCellDelegate::linkClicked, this, &MainWindow::launchUrl);
    m_clipListView->setColumnHidden(ClipListModel::ClipId, true);
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        m_clipListView->header()->resizeSection(column, m_layout.columns[column]);
    setHint(m_clipListView, QLatin1Char('|') + kPressF1);

    m_viewer = new ClipViewer(m_store, m_settings, *this);
    m_viewer->setObjectName(QStringLiteral("clipViewer"));
    connect(m_viewer, &ClipViewer::fullViewRequested, this, &MainWindow::toggleFullPane);
    // An emptied viewer shows no clip whose address could be launched.
    connect(m_viewer, &ClipViewer::viewerEmptied, this, [this] { m_launchUrlAction->setEnabled(false); });
    // Item properties follow whether a clip is shown.
    connect(m_viewer, &ClipViewer::itemPropertiesEnabledChanged, this, [this](bool enabled) {
        m_propertiesAction->setEnabled(enabled);
        m_popupPropertiesAction->setEnabled(enabled);
    });
    // A picture in front disables the text commands.
    connect(m_viewer, &ClipViewer::pictureShownChanged, this,
            [this](bool picture) { setTextCommandsEnabled(!picture); });
    m_viewer->setLaunchUrlHook([this](const QString &url) { launchUrl(url); });
    // Going over to the category tree ends the edit of the shown clip.
    connect(m_categoryView, &CategoryTreeView::entered, m_viewer, [this] { m_viewer->saveClip(); });
    connect(m_viewer, &ClipViewer::clipSaved, this,
            [this](qint64 clipId, const QString &type, qint64 size) {
                m_clipListModel->updateClip(clipId, type, size);
            });

    m_hSplit = new QSplitter(Qt::Vertical);
    m_hSplit->setObjectName(QStringLiteral("listViewerSplitter"));
    m_hSplit->setHandleWidth(kSplitterWidth);
    m_hSplit->setChildrenCollapsible(false);
    m_hSplit->addWidget(m_clipListView);
    m_hSplit->addWidget(m_viewer);
    // The list keeps its height when the window grows; the viewer takes the rest.
    m_hSplit->setStretchFactor(0, 0);
    m_hSplit->setStretchFactor(1, 1);

    m_vSplit = new QSplitter(Qt::Horizontal);
    m_vSplit->setObjectName(QStringLiteral("treeSplitter"));
    m_vSplit->setHandleWidth(kSplitterWidth);
    m_vSplit->setChildrenCollapsible(false);
    m_vSplit->setOpaqueResize(true);
    m_vSplit->addWidget(m_categoryView);
    m_vSplit->addWidget(m_hSplit);
    m_vSplit->setStretchFactor(0, 0);
    m_vSplit->setStretchFactor(1, 1);
    setCentralWidget(m_vSplit);
}

void MainWindow::buildStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    const int widths[3] = {kStatusPanel1Width, kStatusPanel2Width, kStatusPanel3Width};
    for (int panel = 0; panel < 3; ++panel) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel + 1));
        // The panels share the bar in the proportions of their design widths
        // (200, 200, 322), so a narrow window shrinks all three instead of
        // pushing the last one out of sight; long texts are cut, not wrapped.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        m_panels[panel] = label;
        bar->addWidget(label, widths[panel]);
    }
    m_panels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_panels[0]->setText(kPressF1);
}

void MainWindow::buildTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    m_trayMenu->addAction(m_trayShowAction);
    m_trayMenu->addAction(m_trayCaptureAction);
    m_trayMenu->addAction(m_delivery->trayRelayPasteAction());
    m_trayMenu->addAction(m_trayOptionsAction);
    m_trayMenu->addAction(m_categories->traySetDefaultAction());
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_trayExitAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_trayMoveClipAction);
    m_trayMenu->addAction(m_delivery->trayRecentClipsAction());
    // Whichever button opened it, the first entry says what it will do.
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        m_trayShowAction->setText(m_hidden ? QStringLiteral("Show Vellumbox")
                                   : QStringLiteral("Hide Vellumbox"));
    });

    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setToolTip(QStringLiteral("Vellumbox"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                m_trayShowAction->setText(m_hidden ? QStringLiteral("Show Vellumbox")
                                           : QStringLiteral("Hide Vellumbox"));
                if (reason == QSystemTrayIcon::Trigger)
                    bringBackFromTray();
            });
}

// ---------------------------------------------------------------- start-up

void MainWindow::create() {
    guarded([this] {
        if (!m_context.dataDirectoryError.isEmpty())
            throw StoreError(m_context.dataDirectoryError);
        // No embedded web browser in this build: the viewer keeps its "Clip"
        // and "Comments" tabs only.
        openDatabase();
        batched([this] { loadSettings(); });
        // The window stays unshown until showInitially(), so nothing needs
        // moving out of sight; with `StartMin` the layout waits for then.
        if (m_held.startMin != 1)
            applyLayout();
        progress(10);
        m_listEventsSuspended = false;
        batched([this] {
            m_categories->purgeAll();
            m_categories->loadTree();
        });
        m_treeLoaded = true;
        // From here on copies are heard and captured.
        m_monitor->start();
        const bool chain = m_monitor->isViewerChainInUse();
        m_reconnectAction->setVisible(chain);
        m_reconnectSeparator->setVisible(chain);
        m_probe->start();
        // Hotkey presses are handled from here on.
        m_delivery->installFilter();
        m_delivery->registerClipHotkeys();
        m_firstActivationPending = true;
        progress(90);
        m_delivery->registerClipCycling();
        progress(100);
        m_copyCount = 0;
        m_categories->updateEmptyTrash();
    });
}

void MainWindow::openDatabase() {
    const QString path = QDir(m_context.dataDirectory).filePath(kDatabaseFile);
    m_store.open(path);
    // A file that is not a database (or is damaged) fails here, before
    // anything is written to it.
    m_store.createTables();
    // Payload rows whose clip is gone would be read as the payload of a
    // later clip that takes the same id.
    if (!m_store.isReadOnly())
        if (const qint64 stray = m_store.removeStrayPayloads())
            qCInfo(lcMain, "removed %lld payload rows that belonged to no clip",
                   static_cast<long long>(stray));
    m_storeReady = true;
}

void MainWindow::loadSettings() {
    m_held = SettingsLoader::load(m_settings, m_context.platform.settingsKey, m_context.secrets,
                                  /*haveWebBrowser=*/false);
    m_settingsLoaded = true;

    auto fontOf = [](const QString &family, int points) {
        QFont font(family);
        if (points > 0)
            font.setPointSize(points);
        return font;
    };

    m_clipListView->setFont(fontOf(m_held.clipListFont, m_held.sizeClipListFont));
    m_listDelegate->setLinksEnabled(!m_held.disableUrls);
    m_listDelegate->setLinkColor(colorOf(m_held.urlColor));
    m_clipListView->viewport()->update();
    // Without a web tab addresses always open in the desktop's browser.
    m_urlLauncher.setLaunchInWebTab(m_held.urlLaunch == 1);
    m_categoryView->setFont(fontOf(m_held.catFont, m_held.sizeCatFont));
    setStatusText(2, m_held.relayPaste ? QStringLiteral("RelayPaste On")
                                       : QStringLiteral("RelayPaste Off"));
    setCaptureChecked(!m_held.captureOff);
    m_viewer->applySettings(m_held);
    // The RelayPaste marks, and the picker hotkey as the settings now say.
    m_delivery->settingsLoaded();
}

void MainWindow::applyLayout() {
    const WindowLayout layout = WindowLayout::read(m_settings);
    m_layout = layout;
    resize(layout.width, layout.height);
    if (layout.top || layout.left)
        move(layout.left.value_or(x()), layout.top.value_or(y()));
    m_vSplit->setSizes(
        {layout.treeWidth, qMax(1, layout.width - layout.treeWidth - kSplitterWidth)});
    m_hSplit->setSizes(
        {layout.listHeight, qMax(1, layout.height - layout.listHeight - kSplitterWidth)});
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        m_clipListView->header()->resizeSection(column, layout.columns[column]);
    reposition();
}

void MainWindow::progress(int percent) {
    if (m_context.splashProgress)
        m_context.splashProgress(percent);
}

void MainWindow::showInitially() {
    if (m_treeLoaded)
        guarded([this] { m_categories->selectDefaultCategory(); });
    if (m_held.startMin == 1 && m_settingsLoaded) {
        // Straight to the tray: the window is never on screen during start-up.
        guarded([this] { applyLayout(); });
        hideToTray();
    } else {
        show();
    }
    if (trayAvailable())
        m_tray->show();
    m_firstActivationPending = false;
}

// ---------------------------------------------------------------- shutdown

void MainWindow::exitProgram() {
    m_exiting = true;
    shutdown();
    close();
    if (m_context.quit)
        m_context.quit();
    else
        QApplication::quit();
}

void MainWindow::shutdown() {
    if (m_closeDone)
        return;
    m_closeDone = true;
    stopServicesAndSave();
    releaseResources();
}

void MainWindow::stopServicesAndSave() {
    m_delivery->cancelPastePicker();
    m_delivery->removeFilter();
    m_monitor->stop();
    m_probe->stop();
    m_listEventsSuspended = true;
    m_delivery->unregisterAllHotkeys();
    // An edit still pending in the viewer is kept, not lost with the window.
    if (m_storeReady)
        m_viewer->saveClip();
    if (m_fullPane)
        setFullPane(false);
    // The tree, the layout and the start count reach the file in one commit.
    std::optional<StoreTransaction> batch;
    if (m_storeReady)
        guarded([&] { batch.emplace(m_store); });
    if (m_treeLoaded)
        guarded([this] { m_categories->saveTree(); });
    if (m_storeReady)
        guarded([this] { saveLayout(); });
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
                Backup(m_store, m_settings, m_context.dataDirectory).run();
        });
    }
}

void MainWindow::releaseResources() {
    m_delivery->deleteAtoms();
    m_tray->hide();
    m_store.close();
    m_storeReady = false;
}

WindowLayout MainWindow::currentLayout() const {
    WindowLayout layout = m_layout;
    // A window never shown has no geometry of its own yet: keep what was applied.
    if (!m_everShown)
        return layout;
    layout.top = y();
    layout.left = x();
    layout.height = height();
    layout.width = width();
    layout.listHeight = sizeOrZero(m_hSplit->sizes(), 0);
    layout.treeWidth = sizeOrZero(m_vSplit->sizes(), 0);
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        layout.columns[column] = m_clipListView->header()->sectionSize(column);
    return layout;
}

void MainWindow::saveLayout() {
    currentLayout().write(m_settings);
}

// ---------------------------------------------------------------- hide and show

bool MainWindow::trayAvailable() const {
    return m_context.trayAvailable ? m_context.trayAvailable()
                                   : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::hideToTray() {
    if (m_hidden)
        return;
    // Without a notification area a hidden window could not be brought
    // back: it stays on the taskbar, minimised, instead.
    if (!trayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    m_hidden = true;
}

void MainWindow::bringBack() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // Qt asks politely; the platform makes sure the window manager listens.
    m_context.platform.windows.activateWindow(static_cast<WindowHandle>(winId()));
    m_hidden = false;
}

void MainWindow::activateFromAnotherCopy() {
    bringBack();
}

void MainWindow::bringBackFromTray() {
    bringBack();
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (where && x() > where->geometry().width())
        move(200, y());
}

void MainWindow::toggleWindowFromTray() {
    if (m_optionsOpen || m_aboutOpen)
        return;
    if (m_hidden)
        bringBack();
    else
        hideToTray();
}

bool MainWindow::event(QEvent *event) {
    if (event->type() == QEvent::StatusTip) {
        // Every hint's long part goes to panel 1, never to a transient message.
        setStatusText(1, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::Show)
        m_everShown = true;
    return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_hidden &&
        trayAvailable()) {
        // Minimising hides to the tray; after the state change has settled.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hideToTray();
        });
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!m_exiting && !m_closeDone && m_held.closeButton == 1) {
        event->ignore();
        hideToTray();
        return;
    }
    event->accept();
    if (!m_exiting) {
        m_exiting = true;
        shutdown();
        if (m_context.quit)
            m_context.quit();
        else
            QApplication::quit();
    }
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    reposition();
}

void MainWindow::reposition() {
    // The viewer fits its picture and repaints its editor on its own resize.
}

// ---------------------------------------------------------------- commands

void MainWindow::backupDatabase() {
    if (!m_storeReady)
        return;
    guarded([this] {
        const QString folder = Backup(m_store, m_settings, m_context.dataDirectory).run();
        showInformation(Backup::confirmationText(m_context.dataDirectory, folder));
    });
}

void MainWindow::toggleFullPane() {
    setFullPane(!m_fullPane);
}

void MainWindow::setFullPane(bool on) {
    if (on == m_fullPane) {
        m_fullPaneAction->setChecked(on);
        return;
    }
    setUpdatesEnabled(false);
    if (on) {
        m_fullPaneTreeSizes = m_vSplit->sizes();
        m_fullPaneListSizes = m_hSplit->sizes();
        m_categoryView->hide();
        m_clipListView->hide();
    } else {
        m_categoryView->show();
        m_clipListView->show();
        m_vSplit->setSizes(m_fullPaneTreeSizes);
        m_hSplit->setSizes(m_fullPaneListSizes);
    }
    m_fullPane = on;
    m_fullPaneAction->setChecked(on);
    setUpdatesEnabled(true);
}

bool MainWindow::captureOn() const {
    return m_captureOn;
}

void MainWindow::setCaptureChecked(bool on) {
    // The held flag is the truth; a clicked entry has already toggled its own
    // mark, so both marks are set from it.
    m_captureOn = on;
    m_captureAction->setChecked(on);
    m_trayCaptureAction->setChecked(on);
    if (m_capture)
        m_capture->refreshPolicy();
}

void MainWindow::toggleCapture() {
    const bool nowOn = !m_captureOn;
    setCaptureChecked(nowOn);
    if (m_storeReady)
        guarded([this, nowOn] {
            m_settings.set(QStringLiteral("CaptureOff"),
                           nowOn ? QStringLiteral("0") : QStringLiteral("1"));
        });
}

void MainWindow::openOptions() {
    if (m_optionsOpen || !m_storeReady)
        return;
    Platform &platform = m_context.platform;
    OptionsContext options{
        .store = m_store,
        .settings = m_settings,
        .registry = platform.settingsKey,
        .secrets = m_context.secrets,
        .shell = platform.shell,
        .sound = &platform.sound,
        .held = m_held,
        .defaultCategoryId = m_categories->defaultCategoryId().value_or(0),
        .trashCategoryId = m_categories->trashCategoryId().value_or(0),
        .dataDirectory = m_context.dataDirectory,
        .executablePath = m_context.executablePath,
        .haveWebBrowser = false,
        .treeAutoExpand = m_held.autoExpand,
        .rootExpandedAtStart = m_categories->rootExpandedAtStart(),
        .imageScaleMode = m_held.imageScale,
        .chooseWavFile = {},
        .chooseFolder = {},
        .chooseColor = {},
        .showInformation = m_context.showInformation,
        .showError = m_context.showError,
        .clearWebAddresses = {},
    };
    m_optionsOpen = true;
    // The hotkey field must be able to take the picker's own key; loading
    // the settings afterwards registers it again.
    m_delivery->unregisterPickerHotkey();
    {
        OptionsDialog dialog(std::move(options), this);
        dialog.exec();
        m_context.dataDirectory = dialog.dataDirectory();
        m_categoryContext->dataDirectory = m_context.dataDirectory;
    }
    m_optionsOpen = false;
    guarded([this] {
        loadSettings();
        m_categories->applySettings();
    });
}

void MainWindow::openRules() {
    if (!m_storeReady)
        return;
    guarded([this] {
        // Every category a rule can file into, by name.
        RuleCategories categories;
        for (const CategoryRecord &category : CategoryRecord::allByName(m_store))
            categories.append({category.id, category.name});
        RuleEditorHooks hooks;
        hooks.newCategory = [this](QWidget *parent) {
            return m_categories->createTopLevelCategory(parent);
        };
        RuleListDialog dialog(m_store, m_settings, categories, this, std::move(hooks));
        dialog.exec();
    });
}

void MainWindow::openSelectedClip() {
    // 1 opens the clip's properties, 2 copies the clip back.
    if (m_held.dblClick == 1)
        openClipProperties();
    else if (m_held.dblClick == 2)
        m_delivery->copyClipOrText();
}

void MainWindow::openClipProperties() {
    const std::optional<ViewerClip> clip = selectedClip();
    if (!clip || !m_storeReady)
        return;
    PropertiesHooks hooks;
    hooks.showError = [this](QWidget *, const QString &text) { showError(text); };
    ClipPropertiesDialog dialog(m_store, clip->id, this, hooks);
    connect(&dialog, &ClipPropertiesDialog::rowEdited, this, [this](const PropertiesRowEdit &edit) {
        m_clipListModel->updateDetails(edit.clipId, edit.name, edit.window, edit.url);
        m_viewer->showNotes(edit.clipId, edit.notes);
    });
    connect(&dialog, &ClipPropertiesDialog::saved, this, [this](const ClipRecord &record) {
        m_clipListModel->updateHotkey(record.id, record.hotkeyChars);
    });
    dialog.exec();
    // Saved or not, the table follows the database again.
    m_delivery->registerClipHotkeys();
}

void MainWindow::filterSelectedClips() {
    QModelIndexList selected = m_clipListView->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<ClipFilter::Row> rows;
    for (const QModelIndex &index : selected) {
        const int row = index.row();
        rows.append({m_clipListModel->clipIdAt(row), m_clipListModel->cellAt(row, ClipListModel::Name),
                     m_clipListModel->cellAt(row, ClipListModel::Window),
                     m_clipListModel->cellAt(row, ClipListModel::Type),
                     m_clipListModel->cellAt(row, ClipListModel::Url)});
    }
    if (rows.isEmpty())
        return;
    guarded([&] {
        ClipFilter(m_store, *m_rules)
            .run(rows, m_clipListModel->categoryId(), m_categories->defaultCategoryId().value_or(0),
                 [this](const ClipFilter::Move &move) {
                     m_clipListModel->removeClipRow(m_clipListModel->rowOf(move.clipId));
                     refreshListStatus();
                 });
    });
    resetViewer();
    m_shownRow = -1;
}

void MainWindow::openAbout() {
    if (m_aboutOpen)
        return;
    AboutFacts facts;
    facts.startCount = m_held.startCount;
    facts.copyCount = m_copyCount;
    m_aboutOpen = true;
    {
        AboutDialog about(facts, this);
        about.exec();
    }
    m_aboutOpen = false;
}

// ---------------------------------------------------------------- category pane

int MainWindow::fillClipList(qint64 categoryId) {
    m_clipListModel->load(m_store, categoryId, m_hotkeyItemsOnly);
    // New rows: the next click shows its clip whatever row it lands on.
    m_shownRow = -1;
    setStatusText(3, m_clipListModel->statusText());
    return m_clipListModel->rowCount();
}

void MainWindow::selectFirstClip() {
    if (m_clipListModel->rowCount() == 0)
        return;
    m_clipListView->setCurrentIndex(m_clipListModel->index(0, 0));
    m_shownRow = -1;
    m_showStoredClip->start();
}

void MainWindow::clearClipList() {
    m_clipListModel->clear();
    setStatusText(3, m_clipListModel->statusText());
}

std::optional<qint64> MainWindow::selectedClipId() const {
    // The selected clip is the clip of the first selected row.
    const int first = m_clipListView->firstSelectedRow();
    if (first < 0)
        return std::nullopt;
    return m_clipListModel->clipIdAt(first);
}

void MainWindow::resetViewer() {
    m_viewer->resetViewer();
}

void MainWindow::savePendingEdits() {
    m_viewer->saveClip();
    m_viewer->saveNotes();
}

std::optional<ViewerClip> MainWindow::selectedClip() const {
    const int first = m_clipListView->firstSelectedRow();
    if (first < 0)
        return std::nullopt;
    return ViewerClip{m_clipListModel->clipIdAt(first), m_clipListModel->typeAt(first)};
}

bool MainWindow::listDragInProgress() const {
    return m_clipListView->isDragging();
}

bool MainWindow::isClipDrag(const QMimeData &data) const {
    return data.hasFormat(ClipListModel::kClipDragFormat);
}

void MainWindow::dropClips(qint64 categoryId, const QMimeData &) {
    // The tree has already refused the root and the current category.
    guarded([this, categoryId] {
        takeSelectedRows([this, categoryId](qint64 clipId) { m_store.moveClip(clipId, categoryId); });
    });
    // Clips dropped on the Trash give it something to empty.
    if (categoryId == m_categories->trashCategoryId())
        m_categories->setEmptyTrashEnabled(true);
    m_shownRow = -1;
}

// ---------------------------------------------------------------- capture

void MainWindow::clipStored(const StoredClip &clip) {
    if (m_clipListModel->categoryId() != clip.catId)
        return;
    if (clip.inserted)
        m_clipListModel->insertClipAtTop(clip);
    m_clipListView->selectionModel()->clearSelection();
    m_clipListView->setCurrentIndex(m_clipListModel->index(0, 0));
    m_shownRow = -1;
    m_showStoredClip->start();
}

std::optional<QString> MainWindow::askForComments() {
    return CommentsPrompt::ask(this);
}

void MainWindow::pasteIntoWindow(const QString &title) {
    m_delivery->pasteIntoWindow(title);
}

bool MainWindow::isRelayPasteOn() const {
    return m_delivery->isRelayPasteChecked();
}

void MainWindow::toggleHotkeyItemsOnly() {
    m_hotkeyItemsOnly = !m_hotkeyItemsOnly;
    m_hotkeyItemsOnlyAction->setChecked(m_hotkeyItemsOnly);
    const qint64 category = m_clipListModel->categoryId();
    resetViewer();
    guarded([this, category] { fillClipList(category); });
    m_shownRow = -1;
}

void MainWindow::toggleAppendMode() {
    m_appendMode = !m_appendMode;
    m_appendAction->setChecked(m_appendMode);
}

void MainWindow::reconnectClipboard() {
    m_monitor->reconnect();
}

// ---------------------------------------------------------------- clip list

void MainWindow::setTextCommandsEnabled(bool enabled) {
    for (QAction *action : std::as_const(m_textCommands))
        action->setEnabled(enabled);
}

void MainWindow::refreshListStatus() {
    setStatusText(3, m_clipListModel->statusText());
}

void MainWindow::takeSelectedRows(const std::function<void(qint64 clipId)> &each) {
    QModelIndexList selected = m_clipListView->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // The store work runs in list order (a failure leaves the rows before it
    // done and gone from the list); rows leave bottom up afterwards so the
    // numbers still to come stay valid.
    QList<int> done;
    const auto removeDone = [&] {
        for (auto row = done.crbegin(); row != done.crend(); ++row)
            m_clipListModel->removeClipRow(*row);
        resetViewer();
    };
    try {
        for (const QModelIndex &index : selected) {
            each(m_clipListModel->clipIdAt(index.row()));
            done.append(index.row());
        }
    } catch (...) {
        removeDone();
        throw;
    }
    removeDone();
}

void MainWindow::deleteSelectedClips() {
    const int firstRow = m_clipListView->firstSelectedRow();
    if (firstRow < 0)
        return;
    const std::optional<qint64> trash = m_categories->trashCategoryId();
    const bool inTrash = trash && m_clipListModel->categoryId() == *trash;
    // An edit or notes still pending for the shown clip are written before
    // the clip can go (the viewer's reset below would write them after).
    savePendingEdits();
    m_deleting = true;
    guarded([&] {
        takeSelectedRows([&](qint64 clipId) {
            if (inTrash) {
                m_store.deleteClip(clipId);
            } else if (trash) {
                m_store.moveClip(clipId, *trash);
                m_categories->setEmptyTrashEnabled(true);
            }
        });
    });
    m_deleting = false;
    // The same text copied again is to be captured again.
    m_flags.lastClipText.clear();
    refreshListStatus();
    if (inTrash && m_clipListModel->rowCount() == 0)
        m_categories->setEmptyTrashEnabled(false);
    const int rows = m_clipListModel->rowCount();
    if (rows > 0) {
        const QModelIndex next = m_clipListModel->index(firstRow < rows ? firstRow : 0, 0);
        m_clipListView->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        m_clipListView->setCurrentIndex(next);
        m_clipListView->scrollTo(next);
        m_clipListView->setFocus();
        showSelectedClip();
    }
    updateSelectionActions();
    m_shownRow = -1;
}

void MainWindow::selectAllClips() {
    m_clipListView->selectAll();
}

void MainWindow::showSelectedClip() {
    const int row = m_clipListView->firstSelectedRow();
    const QString url = urlOfRow(row);
    if (row >= 0 && row != m_shownRow) {
        m_launchUrlAction->setEnabled(!url.isEmpty());
        // Show the clip and stay on the tab the user was on.
        const int tab = m_viewer->currentTab();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_viewer->showSelectedClip();
        QApplication::restoreOverrideCursor();
        if (tab != m_viewer->currentTab()) {
            m_viewer->findChild<QTabWidget *>(QStringLiteral("viewerTabs"))->setCurrentIndex(tab);
            m_viewer->updateForCurrentTab(false);
        }
    }
    m_shownRow = row;
    if (m_launchOnSelectAction->isChecked() && !url.isEmpty())
        launchUrl(url);
}

QString MainWindow::urlOfRow(int row) const {
    if (row < 0 || row >= m_clipListModel->rowCount())
        return {};
    return m_clipListModel->index(row, ClipListModel::Url).data().toString().trimmed();
}

void MainWindow::launchSelectedClipUrl() {
    const QString url = urlOfRow(m_clipListView->firstSelectedRow());
    if (!url.isEmpty())
        launchUrl(url);
}

void MainWindow::launchUrl(const QString &address) {
    if (m_urlLauncher.launchUrl(address) == UrlLauncher::Outcome::Refused &&
        !address.trimmed().isEmpty())
        showInformation(UrlLauncher::refusedMessage(address));
}

void MainWindow::updateSelectionActions() {
    if (m_listEventsSuspended || m_deleting)
        return;
    const bool any = m_clipListView->selectionModel()->hasSelection();
    for (QAction *action :
         {m_deleteAction, m_popupDeleteAction, m_deleteClipButton, m_propertiesAction, m_popupPropertiesAction, m_filterSelectedAction,
          m_viewer->copyAction(), m_viewer->cutAction()})
        action->setEnabled(any);
    m_delivery->updateCommandStates(any);
    if (!any)
        m_launchUrlAction->setEnabled(false);
}

void MainWindow::sortByColumn(int column) {
    const int key = column >= 0 && column <= 5 ? column : 6;
    if (key == m_sortKey)
        m_sortDescending = !m_sortDescending;
    m_sortKey = key;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded([this] { m_clipListModel->sortRows(m_store, m_sortKey, m_sortDescending); });
    QApplication::restoreOverrideCursor();
    m_shownRow = -1;
}

// ---------------------------------------------------------------- helpers

QString MainWindow::statusText(int panel) const {
    return m_panels[panel - 1]->text();
}

void MainWindow::setStatusText(int panel, const QString &text) {
    m_panels[panel - 1]->setText(text);
}

void MainWindow::batched(const std::function<void()> &work) {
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

bool MainWindow::guarded(const std::function<void()> &step) {
    return runGuarded(step, [this](const QString &text) { showError(text); });
}

void MainWindow::showError(const QString &text) {
    if (m_context.showError)
        m_context.showError(this, text);
    else
        QMessageBox::critical(this, QStringLiteral("Vellumbox"), text);
}

void MainWindow::showInformation(const QString &text) {
    if (m_context.showInformation)
        m_context.showInformation(this, text);
    else
        QMessageBox::information(this, QStringLiteral("Vellumbox"), text);
}

} // namespace vb
