/*
 * Builds and runs the program's main window around a shared Core. The constructor creates every
 * command as a QAction, then the panes, status bar, category, clip-list, delivery, dialog, output,
 * print, web, menu, toolbar and tray helpers. Helpers get context structs of references and
 * callbacks that point back into this window. Clip-dependent commands are kept in m_clipCommands
 * and enabled together by enableClipCommands; text commands are kept in m_textCommands and
 * switched by setTextCommandsEnabled. The start-up, shutdown and host methods mostly forward to
 * those helpers, and m_exiting and Core's shut-down state keep the close sequence from running
 * twice.
 */
#include "ui/MainWindow.h"

#include "capture/CaptureEngine.h"
#include "capture/ClipboardMonitor.h"
#include "capture/RuleEngine.h"
#include "core/Core.h"
#include "platform/WindowSystem.h"
#include "store/Backup.h"
#include "store/ClipType.h"
#include "store/SearchIndexer.h"
#include "store/SqliteDatabase.h"
#include "store/StoreError.h"
#include "ui/AppIcon.h"
#include "ui/CategoryContext.h"
#include "ui/CategoryController.h"
#include "ui/CategoryTreeView.h"
#include "ui/ClipFilterBox.h"
#include "ui/ClipListController.h"
#include "ui/ClipListFilter.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipOutputCommands.h"
#include "ui/ClipSearchCommand.h"
#include "ui/ClipTextFinder.h"
#include "ui/ClipViewer.h"
#include "ui/ColorValue.h"
#include "ui/Command.h"
#include "ui/CommentsPrompt.h"
#include "ui/CompactDatabaseCommand.h"
#include "ui/DeliveryController.h"
#include "ui/DialogCommands.h"
#include "ui/EmailClipCommand.h"
#include "ui/Guarded.h"
#include "ui/HelpCommands.h"
#include "ui/HelpTopics.h"
#include "ui/Hint.h"
#include "ui/ManualEntry.h"
#include "ui/MoveLastClip.h"
#include "ui/PrintCommands.h"
#include "ui/RulesEnabledAction.h"
#include "ui/ScreenCaptureCommands.h"
#include "ui/SpellingCommands.h"
#include "ui/StoreFailureNotice.h"
#include "ui/TextToolCommands.h"
#include "ui/TrayController.h"
#include "ui/UrlCellDelegate.h"
#include "ui/WebBrowserTab.h"
#include "ui/WebCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vb {

namespace {

// How long listing a category waits for a background writer's commit.
constexpr int kListLockPatienceMs = 3000;

// Shown in status panel 1 at start. With a '|' in front it becomes the hint of the category tree
// and the clip list: the part before the bar is empty and this text is the part after it.
const QString kPressF1 = QStringLiteral("Press F1 for Help");
// Used as both splitters' handle width and subtracted again in applyLayout, so the stored pane
// sizes plus the handle add up to the window's width or height.
constexpr int kSplitterWidth = 3;
constexpr int kToolbarHeight = 23;
// Passed to the list's delegate; setUniformRowHeights in buildPanes relies on every row having
// this same height.
constexpr int kListRowHeight = 19;

// Returns 0 when the splitter reports fewer sizes than asked for, so an empty size list gives 0
// instead of reading past its end.
int sizeOrZero(const QList<int> &sizes, int index) {
    return index < sizes.size() ? sizes[index] : 0;
}

// Makes a QString from a null-terminated UTF-16 literal; the command and toolbar tables keep their
// texts as u"" literals and convert them through here.
QString s(const char16_t *text) {
    return QString::fromUtf16(text);
}

} // namespace

// m_urlLauncher is built from the platform shell before the body runs, because launchUrl and the
// web commands use it.
MainWindow::MainWindow(Core &core, MainContext context, QWidget *parent)
    : QMainWindow(parent)
    , m_core(core)
    , m_context(std::move(context))
    , m_urlLauncher(core.platform().shell) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Vellumbox"));
    setWindowIcon(appIcon());
    m_core.attachWindow(*this);
    setHelpTopic(this, HelpTopic::MainWindow);
    m_help = new HelpCommands(this);
    // The build steps run in this order because each reads members made by earlier ones.
    // buildPanes connects the viewer to m_launchUrlAction and m_propertiesAction from
    // buildCommands, buildClipList needs m_categories from buildCategoryPane, and buildDelivery
    // needs the list, model and viewer. The command lambdas use m_output, m_dialogs, m_web and the
    // others, which are made further down; they run only when triggered, after construction.
    buildCommands();
    buildPanes();
    buildStatusBar();
    buildCategoryPane();
    buildClipList();
    buildDelivery();
    // Made only after buildDelivery, since its context takes references to the category context,
    // the controllers, the model, the viewer and the delivery controller, and all of them must
    // exist by now.
    m_dialogs = std::make_unique<DialogCommands>(
        DialogContext{
            .core = m_core,
            .window = m_context,
            .parent = this,
            .categoryContext = *m_categoryContext,
            .categories = *m_categories,
            .clipList = *m_clipList,
            .model = *m_clipListModel,
            .viewer = *m_viewer,
            .delivery = *m_delivery,
            .showError = [this](const QString &text) { showError(text); },
            .clearWebAddresses =
                [this] {
                    // m_web is only created later, by buildWebTab, and may hold no tab when the
                    // browser is missing or lost, so both are checked before the address list is
                    // cleared.
                    if (m_web && m_web->tab())
                        m_web->tab()->clearAddressList();
                },
            .chooseSpellLanguage = [this](QWidget *parent) { m_spelling->chooseLanguage(parent); },
        },
        this);
    m_output = std::make_unique<ClipOutputCommands>(
        ClipOutputContext{
            .core = m_core,
            .parent = this,
            .list = *m_clipListView,
            .listDelegate = m_listDelegate,
            .viewer = *m_viewer,
            .categories = *m_categories,
            .showError = [this](const QString &text) { showError(text); },
        },
        this);
    // The viewer's own Save As request ends in the same saveShownClip as the File menu and pop-up
    // entries.
    connect(m_viewer, &ClipViewer::saveAsRequested, m_output.get(),
            &ClipOutputCommands::saveShownClip);
    m_printing = std::make_unique<PrintCommands>(
        PrintContext{
            .core = m_core,
            .parent = this,
            .list = *m_clipListView,
            .viewer = *m_viewer,
            .pageSetupFile = {},
            .showError = [this](const QString &text) { showError(text); },
            .askYesNo = m_context.askYesNo,
        },
        this);
    connect(m_viewer, &ClipViewer::printRequested, m_printing.get(), &PrintCommands::print);
    // The data directory is passed as a lambda, so the spelling commands ask Core for it at each
    // use instead of keeping the value it has now.
    m_spelling = new SpellingCommands(
        m_core.platform().settingsKey, [this] { return m_core.dataDirectory(); },
        *m_viewer->editor(), this);
    // Appended only after buildPanes, because buildPanes assigns m_textCommands with a fresh list.
    // An earlier append would be lost. Being in the list lets a shown picture disable spell
    // checking together with the text tools.
    m_textCommands.append(m_spellCheckAction);
    m_emailClip = std::make_unique<EmailClipCommand>(m_core, *m_clipList, *m_viewer, this,
                                                     m_context.showInformation);
    // Must come before buildMenus: it may drop View as HTML from the command lists, and the Tools
    // menu and viewer pop-up place that action.
    buildWebTab();
    buildMenus();
    buildToolbar();
    // Also creates m_compactDatabase and m_screenCapture, which several command lambdas call, so
    // those commands work only once this has run.
    buildTray();
    // m_layout still holds its default values here; applyLayout later replaces them with the
    // stored layout.
    resize(m_layout.width, m_layout.height);
}

MainWindow::~MainWindow() {
    // The window is destroyed with the application when the session ends
    // without a close; the sequence must still run once.
    shutdown();
    // The window closes itself after the members below are gone; a focused
    // editor would then report losing the focus to a viewer that asks this
    // window for its selection. The viewer goes first, while all is alive.
    delete m_viewer;
    // Cleared after the delete so the pointer no longer names the destroyed viewer while the
    // remaining members are torn down.
    m_viewer = nullptr;
}

// ---------------------------------------------------------------- building

QAction *MainWindow::addCommand(const Command &command) {
    // The action is parented to this window. Commands marked ClipSelected are also listed in
    // m_clipCommands, so enableClipCommands switches them all at once. Commands with Own enabling
    // are set by the code that owns them.
    QAction *action = command.makeAction(this);
    if (command.enabling() == CommandEnabling::ClipSelected)
        m_clipCommands.append(action);
    return action;
}

// Each row pairs a pointer-to-member with its Command, and the loop at the end stores each made
// action into its member. A new command needs a member in the class and a row here, plus a place
// in a menu, pop-up, toolbar or tray.
void MainWindow::buildCommands() {
    using E = CommandEnabling;
    const QKeySequence shiftDelete(Qt::SHIFT | Qt::Key_Delete);
    // The two capture switches mirror each other: both run toggleCapture(),
    // which sets both marks from the held flag.
    const struct {
        // A pointer-to-member, so one loop can fill a different QAction* field of this window for
        // each row.
        QAction *MainWindow::*member;
        Command command;
    } table[] = {
        // File
        {&MainWindow::m_saveAsAction,
         Command(s(u"saveAsAction"), s(u"Save &As ...")).enabled(E::ClipSelected).runs([this] {
             m_output->saveShownClip();
         })},
        {&MainWindow::m_popupSaveAsAction,
         Command(s(u"popupSaveAsAction"), s(u"Save As")).enabled(E::ClipSelected).runs([this] {
             m_output->saveShownClip();
         })},
        {&MainWindow::m_mergeToClipAction,
         Command(s(u"mergeToClipAction"), s(u"To New &Clip")).runs([this] {
             // The flag picks where the merge goes: false makes a new clip and true writes a file,
             // matching the captions of the two entries.
             m_output->mergeSelectedClips(false);
         })},
        {&MainWindow::m_mergeToFileAction,
         Command(s(u"mergeToFileAction"), s(u"To &File")).runs([this] {
             m_output->mergeSelectedClips(true);
         })},
        {&MainWindow::m_popupMergeToClipAction,
         Command(s(u"popupMergeToClipAction"), s(u"&Merge to Clip"))
             .enabled(E::ClipSelected)
             .runs([this] { m_output->mergeSelectedClips(false); })},
        {&MainWindow::m_popupMergeToFileAction,
         Command(s(u"popupMergeToFileAction"), s(u"Merge to &File"))
             .enabled(E::ClipSelected)
             .runs([this] { m_output->mergeSelectedClips(true); })},
        {&MainWindow::m_exportListAction,
         Command(s(u"exportListAction"), s(u"&Export Category List")).runs([this] {
             m_output->exportList();
         })},
        {&MainWindow::m_pageSetupAction,
         Command(s(u"pageSetupAction"), s(u"Page Set&up ...")).runs([this] {
             m_printing->pageSetup();
         })},
        {&MainWindow::m_printPreviewAction,
         Command(s(u"printPreviewAction"), s(u"Print Pre&view ...")).runs([this] {
             m_printing->preview();
         })},
        {&MainWindow::m_printAction, Command(s(u"printAction"), s(u"&Print ..."))
                                         .key(QKeySequence(Qt::CTRL | Qt::Key_P))
                                         .enabled(E::ClipSelected)
                                         .runs([this] { m_printing->print(); })},
        {&MainWindow::m_printSelectedAction,
         Command(s(u"printSelectedAction"), s(u"P&rint Selected Clips"))
             .enabled(E::ClipSelected)
             .runs([this] { m_printing->printSelectedClips(); })},
        {&MainWindow::m_popupPrintAction,
         Command(s(u"popupPrintAction"), s(u"Print")).enabled(E::ClipSelected).runs([this] {
             // Unlike the File menu's Print, which runs print(), the pop-up's Print runs
             // printSelectedClips, the same as Print Selected Clips.
             m_printing->printSelectedClips();
         })},
        {&MainWindow::m_newEntryAction, Command(s(u"newEntryAction"), s(u"&New (Manual Entry)"))
                                            .key(QKeySequence(Qt::CTRL | Qt::Key_N))
                                            .runs([this] { newManualEntry(); })},
        {&MainWindow::m_backupAction,
         Command(s(u"backupAction"), s(u"&Backup Database")).runs([this] { backupDatabase(); })},
        {&MainWindow::m_emailAction, Command(s(u"emailAction"), s(u"Send Clip by Emai&l..."))
                                         .enabled(E::ClipSelected)
                                         .runs([this] { m_emailClip->run(); })},
        {&MainWindow::m_popupEmailAction, Command(s(u"popupEmailAction"), s(u"Send Clip by &Email"))
                                              .enabled(E::ClipSelected)
                                              .runs([this] { m_emailClip->run(); })},
        {&MainWindow::m_hideAction,
         Command(s(u"hideAction"), s(u"&Hide Vellumbox")).runs([this] { hideToTray(); })},
        {&MainWindow::m_exitAction,
         Command(s(u"exitAction"), s(u"E&xit")).runs([this] { exitProgram(); })},
        // Edit, the list pop-up and the toolbar
        {&MainWindow::m_deleteAction, Command(s(u"deleteAction"), s(u"&Delete"))
                                          .key(shiftDelete)
                                          .enabled(E::ClipSelected)
                                          .runs([this] { m_clipList->deleteSelectedClips(); })},
        // Shown in the pop-up only; the Edit menu's entry owns the key.
        {&MainWindow::m_popupDeleteAction,
         Command(s(u"popupDeleteAction"), s(u"&Delete Clip"))
             .key(shiftDelete, Qt::WidgetShortcut)
             .enabled(E::ClipSelected)
             .runs([this] { m_clipList->deleteSelectedClips(); })},
        {&MainWindow::m_deleteClipButton,
         Command(s(u"deleteClipButton"), s(u"Delete Clip"))
             .hint(s(u"Delete Clip|Delete selected clip"))
             .icon(style()->standardIcon(QStyle::SP_DialogDiscardButton))
             .enabled(E::ClipSelected)
             .runs([this] { m_clipList->deleteSelectedClips(); })},
        // Edit > Find
        {&MainWindow::m_searchClipsAction, Command(s(u"searchClipsAction"), s(u"&Search Clips..."))
                                               .key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F))
                                               .runs([this] { m_clipSearch->open(); })},
        {&MainWindow::m_findInClipAction, Command(s(u"findInClipAction"), s(u"Find Within Clip..."))
                                              .key(QKeySequence(Qt::CTRL | Qt::Key_F))
                                              .enabled(E::Own)
                                              .runs([this] { m_textFinder->showFindDialog(); })},
        {&MainWindow::m_replaceInClipAction,
         Command(s(u"replaceInClipAction"), s(u"Replace Within Clip..."))
             .key(QKeySequence(Qt::CTRL | Qt::Key_R))
             .enabled(E::Own)
             .runs([this] { m_textFinder->showReplaceDialog(); })},
        // Its own enabling (the shown clip and the viewer's tab); the Tools
        // menu's entry is the text tools' own.
        {&MainWindow::m_reformatButton,
         Command(s(u"reformatButtonCommand"), s(u"Reformat Clip")).enabled(E::Own).runs([this] {
             m_textTools->reformat();
         })},
        {&MainWindow::m_selectAllAction, Command(s(u"selectAllAction"), s(u"Se&lect All"))
                                             .key(QKeySequence(Qt::CTRL | Qt::Key_A))
                                             .runs([this] { m_clipList->selectAll(); })},
        {&MainWindow::m_popupSelectAllAction,
         Command(s(u"popupSelectAllAction"), s(u"Se&lect All")).runs([this] {
             m_clipList->selectAll();
         })},
        // View
        {&MainWindow::m_hotkeyItemsOnlyAction,
         Command(s(u"hotkeyItemsOnlyAction"), s(u"&HotKey Items Only"))
             .hint(s(u"|Show only clips with hotkeys"))
             .checkable()
             .runs([this] {
                 // The mark is set from the controller's state after the toggle, so it shows the
                 // real filter state and not only the action's own checkable toggle.
                 m_clipList->toggleHotkeyItemsOnly();
                 m_hotkeyItemsOnlyAction->setChecked(m_clipList->hotkeyItemsOnly());
             })},
        {&MainWindow::m_fullPaneAction, Command(s(u"fullPaneAction"), s(u"&Full Pane View"))
                                            .key(QKeySequence(Qt::Key_F11))
                                            .checkable()
                                            .runs([this] { toggleFullPane(); })},
        // Tools
        {&MainWindow::m_propertiesAction, Command(s(u"propertiesAction"), s(u"&Item Properties"))
                                              .enabled(E::ClipSelected)
                                              .runs([this] { m_dialogs->openClipProperties(); })},
        {&MainWindow::m_popupPropertiesAction,
         Command(s(u"popupPropertiesAction"), s(u"&Item Properties"))
             .enabled(E::ClipSelected)
             .runs([this] { m_dialogs->openClipProperties(); })},
        {&MainWindow::m_rulesAction,
         Command(s(u"rulesAction"), s(u"&Filters / Rules")).runs([this] {
             m_dialogs->openRules();
         })},
        {&MainWindow::m_launchUrlAction,
         Command(s(u"launchUrlAction"), s(u"&Launch URL"))
             .key(QKeySequence(Qt::CTRL | Qt::Key_L))
             .enabled(E::Own)
             .runs([this] { m_clipList->launchSelectedClipUrl(); })},
        {&MainWindow::m_spellCheckAction, Command(s(u"spellCheckAction"), s(u"&Spell Check Clip"))
                                              .enabled(E::ClipSelected)
                                              .runs([this] { m_spelling->checkEditor(); })},
        {&MainWindow::m_viewHtmlAction,
         Command(s(u"viewHtmlAction"), s(u"View as &HTML")).enabled(E::ClipSelected).runs([this] {
             m_web->viewAsHtml();
         })},
        {&MainWindow::m_postBookmarkAction, Command(s(u"postBookmarkAction"), s(u"Post &Bookmark"))
                                                .enabled(E::ClipSelected)
                                                .runs([this] { m_web->postBookmark(); })},
        {&MainWindow::m_filterSelectedAction,
         Command(s(u"filterSelectedAction"), s(u"Filte&r Selected Clips"))
             .hint(s(u"|Process Category Transfer Filters"))
             .enabled(E::ClipSelected)
             .runs([this] { m_clipList->filterSelectedClips(); })},
        {&MainWindow::m_captureAction,
         Command(s(u"captureAction"), s(u"Capture O&n")).checkable(true).runs([this] {
             toggleCapture();
         })},
        {&MainWindow::m_appendAction, Command(s(u"appendAction"), s(u"&Append Clips"))
                                          .hint(s(u"Append new clips together"))
                                          .checkable()
                                          .runs([this] { toggleAppendMode(); })},
        // Not stored: off at every start.
        {&MainWindow::m_launchOnSelectAction,
         Command(s(u"launchOnSelectAction"), s(u"Launch &URL on Select")).checkable()},
        {&MainWindow::m_captureScreenAction,
         Command(s(u"captureScreenAction"), s(u"Capture Screen"))
             .key(QKeySequence(Qt::SHIFT | Qt::Key_F12))
             .runs([this] { m_screenCapture->captureScreen(); })},
        {&MainWindow::m_captureScreenAreaAction,
         Command(s(u"captureScreenAreaAction"), s(u"Capture Screen Area"))
             .key(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12))
             .runs([this] { m_screenCapture->captureScreenArea(); })},
        {&MainWindow::m_optionsAction,
         Command(s(u"optionsAction"), s(u"&Options ...")).runs([this] {
             m_dialogs->openOptions();
         })},
        {&MainWindow::m_compactDatabaseAction,
         Command(s(u"compactDatabaseAction"), s(u"Co&mpact Database"))
             .hint(s(u"|Compact the database file, giving back the space deleted clips left"))
             .runs([this] { m_compactDatabase->run(); })},
        // Help
        {&MainWindow::m_helpContentsAction,
         Command(s(u"helpContentsAction"), s(u"&Contents")).runs([this] {
             m_help->showContents();
         })},
        {&MainWindow::m_reconnectAction,
         Command(s(u"reconnectAction"), s(u"&Reconnect to Clipboard Chain")).runs([this] {
             // Reachable only when captureStarted has made this entry visible.
             m_core.monitor().reconnect();
         })},
        {&MainWindow::m_aboutAction,
         Command(s(u"aboutAction"), s(u"&About Vellumbox")).runs([this] {
             m_dialogs->openAbout();
         })},
        // Tray
        // Wired by the tray.
        {&MainWindow::m_trayShowAction, Command(s(u"trayShowAction"), s(u"Show Vellumbox"))},
        {&MainWindow::m_trayCaptureAction,
         Command(s(u"trayCaptureAction"), s(u"Capture On")).checkable(true).runs([this] {
             toggleCapture();
         })},
        {&MainWindow::m_trayOptionsAction,
         Command(s(u"trayOptionsAction"), s(u"Options ...")).runs([this] {
             m_dialogs->openOptions();
         })},
        {&MainWindow::m_trayCaptureScreenAction,
         Command(s(u"trayCaptureScreenAction"), s(u"Capture Screen")).runs([this] {
             m_screenCapture->captureScreen();
         })},
        {&MainWindow::m_trayCaptureScreenAreaAction,
         Command(s(u"trayCaptureScreenAreaAction"), s(u"Capture Screen Area")).runs([this] {
             m_screenCapture->captureScreenArea();
         })},
        {&MainWindow::m_trayExitAction,
         Command(s(u"trayExitAction"), s(u"Exit Vellumbox")).runs([this] { exitProgram(); })},
        {&MainWindow::m_trayMoveClipAction,
         Command(s(u"trayMoveClipAction"), s(u"Move Last Clip ...")).runs([this] {
             // Wrapped in guarded, which passes showError to runGuarded as the error report for
             // the move.
             guarded([this] { m_categories->moveLastClip(); });
         })},
    };
    // Each Command makes its QAction through addCommand, and the row's member receives it.
    for (const auto &row : table)
        this->*row.member = addCommand(row.command);
    // Built outside the table from the rule engine, so it is neither in m_clipCommands nor enabled
    // by the clip selection.
    m_rulesEnabledAction = new RulesEnabledAction(m_core.rules(), this);
}

void MainWindow::buildPanes() {
    m_categoryView = new CategoryTreeView;
    m_categoryView->setObjectName(QStringLiteral("categoryView"));
    setHint(m_categoryView, QLatin1Char('|') + kPressF1);

    // The model is owned by this window. The view, the delegate and the controllers made later all
    // share this one model.
    m_clipListModel = new ClipListModel(this);
    m_clipListView = new ClipListView;
    m_clipListView->setObjectName(QStringLiteral("clipListView"));
    m_clipListView->setModel(m_clipListModel);
    // With the last section not stretched, the widths set from the layout stay exactly as stored.
    // Clickable sections send their clicks to ClipListController::sortByColumn, which
    // buildClipList connects.
    m_clipListView->header()->setStretchLastSection(false);
    m_clipListView->header()->setSectionsClickable(true);
    // A double click and the view's own open request both end in openSelectedClip, which acts on
    // the held doubleClick setting.
    connect(m_clipListView, &QAbstractItemView::doubleClicked, this, &MainWindow::openSelectedClip);
    connect(m_clipListView, &ClipListView::openRequested, this, &MainWindow::openSelectedClip);
    // URL cells are links; every row is 19 pixels high.
    m_listDelegate = new UrlCellDelegate(ClipListModel::Url, m_clipListView);
    m_listDelegate->setRowHeight(kListRowHeight);
    m_clipListView->setItemDelegate(m_listDelegate);
    // Lets the view skip measuring each row; this holds because the delegate gives every row
    // kListRowHeight.
    m_clipListView->setUniformRowHeights(true);
    // Clicked list links go through launchUrl, so a refused address shows the same message as one
    // launched from the viewer.
    connect(m_listDelegate, &UrlCellDelegate::linkClicked, this, &MainWindow::launchUrl);
    m_clipListView->setColumnHidden(ClipListModel::ClipId, true);
    // At construction this applies the default column widths; applyLayout sets them again from the
    // stored layout.
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        m_clipListView->header()->resizeSection(column, m_layout.columns[column]);
    setHint(m_clipListView, QLatin1Char('|') + kPressF1);

    // The viewer takes this window as its host, which is why the destructor deletes it before the
    // other members go.
    m_viewer =
        new ClipViewer(m_core.store(), m_core.settings(), *this, m_core.platform().clipboard);
    m_viewer->setObjectName(QStringLiteral("clipViewer"));
    connect(m_viewer, &ClipViewer::fullViewRequested, this, &MainWindow::toggleFullPane);
    // An emptied viewer shows no clip whose address could be launched.
    connect(m_viewer, &ClipViewer::viewerEmptied, this,
            [this] { m_launchUrlAction->setEnabled(false); });
    // Item properties follow whether a clip is shown.
    connect(m_viewer, &ClipViewer::itemPropertiesEnabledChanged, this, [this](bool enabled) {
        m_propertiesAction->setEnabled(enabled);
        m_popupPropertiesAction->setEnabled(enabled);
    });
    // A picture in front disables the text commands.
    connect(m_viewer, &ClipViewer::pictureShownChanged, this,
            [this](bool picture) { setTextCommandsEnabled(!picture); });
    // The viewer's links also go through launchUrl, and so through the same launcher and refusal
    // message as the list.
    m_viewer->setLaunchUrlHook([this](const QString &url) { launchUrl(url); });
    m_textTools = std::make_unique<TextToolCommands>(
        *m_viewer, [this](const QString &text) { showError(text); });
    m_viewer->addTextTools(m_textTools->popupReformatAction(), m_textTools->popupCaseMenu());
    // Assigned, not appended: anything added to m_textCommands before this point would be dropped.
    // The constructor and buildWebTab append their entries afterwards.
    m_textCommands = {m_textTools->reformatAction(), m_textTools->caseMenu()->menuAction(),
                      m_textTools->popupReformatAction(),
                      m_textTools->popupCaseMenu()->menuAction()};
    // Tools menu entries need a selected text clip; they start disabled.
    m_textTools->reformatAction()->setEnabled(false);
    m_textTools->caseMenu()->menuAction()->setEnabled(false);
    // The reformat button is disabled here on the viewer's signal; enableClipCommands enables it
    // again when a text clip is selected.
    connect(m_viewer, &ClipViewer::reformatButtonDisabled, this,
            [this] { m_reformatButton->setEnabled(false); });
    m_textFinder = std::make_unique<ClipTextFinder>(
        *m_viewer, this, [this](const QString &text) { showInformation(text); });
    // Going over to the category tree ends the edit of the shown clip.
    connect(m_categoryView, &CategoryTreeView::entered, m_viewer, [this] { m_viewer->saveClip(); });
    // Only the saved clip's row gets its new type and size; the list is not filled again.
    connect(m_viewer, &ClipViewer::clipSaved, this,
            [this](qint64 clipId, const QString &type, qint64 size) {
                m_clipListModel->updateClip(clipId, type, size);
            });

    m_listViewerSplitter = new QSplitter(Qt::Vertical);
    m_listViewerSplitter->setObjectName(QStringLiteral("listViewerSplitter"));
    m_listViewerSplitter->setHandleWidth(kSplitterWidth);
    // Neither pane can be dragged down to nothing, so the list, viewer and tree always stay
    // reachable by the splitter handles.
    m_listViewerSplitter->setChildrenCollapsible(false);
    // The filter box sits above the list, in the list's pane.
    m_clipFilterBox = new ClipFilterBox(ClipListFilter::kFocusKey);
    auto *listPane = new QWidget;
    listPane->setObjectName(QStringLiteral("clipListPane"));
    auto *listPaneLayout = new QVBoxLayout(listPane);
    listPaneLayout->setContentsMargins(0, 0, 0, 0);
    listPaneLayout->setSpacing(0);
    listPaneLayout->addWidget(m_clipFilterBox);
    listPaneLayout->addWidget(m_clipListView);
    m_listViewerSplitter->addWidget(listPane);
    m_listViewerSplitter->addWidget(m_viewer);
    // The list keeps its height when the window grows; the viewer takes the rest.
    m_listViewerSplitter->setStretchFactor(0, 0);
    m_listViewerSplitter->setStretchFactor(1, 1);

    m_treeSplitter = new QSplitter(Qt::Horizontal);
    m_treeSplitter->setObjectName(QStringLiteral("treeSplitter"));
    m_treeSplitter->setHandleWidth(kSplitterWidth);
    m_treeSplitter->setChildrenCollapsible(false);
    // The panes redraw while the handle is dragged instead of after it is released.
    m_treeSplitter->setOpaqueResize(true);
    m_treeSplitter->addWidget(m_categoryView);
    m_treeSplitter->addWidget(m_listViewerSplitter);
    // The tree keeps its width as the window grows, and the list and viewer side takes the extra
    // room.
    m_treeSplitter->setStretchFactor(0, 0);
    m_treeSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_treeSplitter);
}

// Three panels follow, read and written by number from 1: panel 1 takes hints, panel 2 the
// RelayPaste state and indexing progress, panel 3 the list status.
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
        // The design width is the stretch factor. A bar with 361 free pixels gives roughly 100,
        // 100 and 161 to the three panels.
        bar->addWidget(label, widths[panel]);
    }
    // Panel 3 shows the list status, right-aligned against the end of the bar.
    m_panels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_panels[0]->setText(kPressF1);
    // The background purge's progress, beside the panels while it deletes.
    m_purgeStatus = new QLabel;
    m_purgeStatus->setObjectName(QStringLiteral("purgeStatus"));
    m_purgeStatus->hide();
    bar->addPermanentWidget(m_purgeStatus);
    // Clips of Empty Trash or Delete Category going in the background.
    m_removalStatus = new QLabel;
    m_removalStatus->setObjectName(QStringLiteral("removalStatus"));
    m_removalStatus->hide();
    bar->addPermanentWidget(m_removalStatus);
    // Core reports purge progress as it deletes; showPurgeProgress updates the permanent label and
    // refreshes the list at the end.
    connect(&m_core, &Core::purgeProgress, this, &MainWindow::showPurgeProgress);
}

void MainWindow::buildCategoryPane() {
    // askCategoryName and editProperties are left empty here. pickCategory is filled in just
    // below, once the picker object it calls exists.
    m_categoryContext = std::make_unique<CategoryContext>(CategoryContext{
        .store = m_core.store(),
        .settings = m_core.settings(),
        .held = m_core.held(),
        .dataDirectory = m_core.dataDirectory(),
        .askYesNo = m_context.askYesNo,
        .showInformation = m_context.showInformation,
        .askCategoryName = {},
        .editProperties = {},
        .pickCategory = {},
    });
    // The category picker opens at the pointer, one at a time.
    m_moveLastClip = std::make_unique<MoveLastClip>(m_core.platform().windows);
    // Set after the context is built because it calls m_moveLastClip, which is only made on the
    // line before.
    m_categoryContext->pickCategory = [this](QWidget *parent, CategoryPickerDialog::Mode mode,
                                             const CategoryTreeModel &tree) {
        return m_moveLastClip->pick(parent, mode, tree);
    };
    m_categories =
        std::make_unique<CategoryController>(*m_categoryContext, *this, *m_categoryView, this);
}

void MainWindow::buildClipList() {
    // The hooks lead back into this window. List status goes to panel 3, the selection drives
    // enableClipCommands, and listEventsSuspended reads the flag at each call, so later changes by
    // the search or shutdown are seen.
    m_clipList = std::make_unique<ClipListController>(ClipListContext{
        .store = m_core.store(),
        .rules = m_core.rules(),
        .flags = m_core.flags(),
        .categories = *m_categories,
        .view = *m_clipListView,
        .model = *m_clipListModel,
        .viewer = *m_viewer,
        .launchUrl = *m_launchUrlAction,
        .launchOnSelect = *m_launchOnSelectAction,
        .openAddress = [this](const QString &address) { launchUrl(address); },
        .showListStatus = [this](const QString &text) { setStatusText(3, text); },
        .showError = [this](const QString &text) { showError(text); },
        .listEventsSuspended = [this] { return m_listEventsSuspended; },
        .selectionChanged = [this](bool any) { enableClipCommands(any); },
    });
    connect(m_clipListView->header(), &QHeaderView::sectionClicked, m_clipList.get(),
            &ClipListController::sortByColumn);
    m_clipSearch = std::make_unique<ClipSearchCommand>(ClipSearchContext{
        .store = m_core.store(),
        .model = *m_clipListModel,
        .viewer = *m_viewer,
        .window = this,
        .currentCategoryId =
            [this] {
                // A negative id means no category is current, so the search falls back to the
                // default one. With no default either, defaultCategoryId gives 0.
                const qint64 current = m_categories->currentCategoryId();
                return current >= 0 ? current : defaultCategoryId();
            },
        .suspendListEvents =
            [this](bool suspended) {
                // Resuming refreshes the selection-dependent commands, so they match the selection
                // as it stands once the search lets list events through again.
                m_listEventsSuspended = suspended;
                if (!suspended)
                    m_clipList->updateSelectionActions();
            },
        .showListStatus = [this](const QString &text) { setStatusText(3, text); },
        .showInformation =
            [this](QWidget *parent, const QString &text) {
                // Without a launcher hook, a standard information box is shown.
                if (m_context.showInformation)
                    m_context.showInformation(parent, text);
                else
                    QMessageBox::information(parent, QStringLiteral("Vellumbox"), text);
            },
        .showError = [this](const QString &text) { showError(text); },
    });
    m_listFilter = std::make_unique<ClipListFilter>(ClipListFilterContext{
        .store = m_core.store(),
        .model = *m_clipListModel,
        .view = *m_clipListView,
        .clipList = *m_clipList,
        .box = *m_clipFilterBox,
        .window = *this,
        .showError = [this](const QString &text) { showError(text); },
    });
}

void MainWindow::buildDelivery() {
    Core &core = m_core;
    // Status reads and writes go to panel 2, the same panel settingsLoaded and
    // showIndexingProgress use for the RelayPaste state.
    m_delivery = std::make_unique<DeliveryController>(
        DeliveryContext{
            .platform = core.platform(),
            .store = core.store(),
            .settings = core.settings(),
            .held = core.held(),
            .flags = core.flags(),
            .editCache = core.editCache(),
            .imageCache = core.imageCache(),
            .window = this,
            .list = m_clipListView,
            .model = m_clipListModel,
            .viewer = m_viewer,
            .statusText = [this] { return statusText(2); },
            .setStatusText = [this](const QString &text) { setStatusText(2, text); },
            .showError = [this](const QString &text) { showError(text); },
            .deleteSelectedClips = [this] { m_clipList->deleteSelectedClips(); },
            .hideMainWindow = [this] { hideToTray(); },
            .trashCategoryId = [this] { return m_categories->trashCategoryId(); },
        },
        this);
    // The viewer's Copy and Cut (and its pop-up Copy without a selection)
    // act on the selected clip while the editor is not entered.
    connect(m_viewer, &ClipViewer::clipCopyRequested, m_delivery.get(),
            &DeliveryController::copySelectedClip);
    // Cut copies first and deletes after, so the copy is made while the clip is still selected.
    connect(m_viewer, &ClipViewer::clipCutRequested, this, [this] {
        m_delivery->copySelectedClip();
        m_clipList->deleteSelectedClips();
    });
}

void MainWindow::buildWebTab() {
    m_web = std::make_unique<WebCommands>(WebCommandsContext{
        .core = m_core,
        .viewer = *m_viewer,
        .list = *m_clipListView,
        .model = *m_clipListModel,
        .launcher = m_urlLauncher,
        .parent = this,
        .showInformation = [this](const QString &text) { showInformation(text); },
        .launchUrl = [this](const QString &address) { launchUrl(address); },
    });
    // Being a text command, View as HTML is disabled whenever a picture is shown.
    m_textCommands.append(m_viewHtmlAction);
    connect(m_web.get(), &WebCommands::fullViewRequested, this, &MainWindow::toggleFullPane);
    // Removing the action from both lists keeps enableClipCommands and setTextCommandsEnabled from
    // enabling it again once there is no browser; it is then disabled for good.
    const auto dropBrowserCommands = [this] {
        m_clipCommands.removeAll(m_viewHtmlAction);
        m_textCommands.removeAll(m_viewHtmlAction);
        m_viewHtmlAction->setEnabled(false);
    };
    connect(m_web.get(), &WebCommands::browserLost, this, dropBrowserCommands);
    if (WebBrowserTab *tab = m_web->tab()) {
        // Launch Clip URL follows the clip's address as Launch URL does.
        QAction *launchLocal = tab->launchClipUrlAction();
        // QAction::changed fires on any property change, and the tab's Launch Clip URL copies only
        // the enabled state each time.
        connect(m_launchUrlAction, &QAction::changed, launchLocal,
                [this, launchLocal] { launchLocal->setEnabled(m_launchUrlAction->isEnabled()); });
    } else {
        // With no tab from the start, View as HTML is dropped at once, the same as after a lost
        // browser.
        dropBrowserCommands();
    }
    // The viewer pop-up's last entry.
    m_viewer->viewerPopup()->addSeparator();
    m_viewer->viewerPopup()->addAction(m_viewHtmlAction);
}

// addMenu creates a menu-bar menu with an object name and fills it in order from the list given.
void MainWindow::buildMenus() {
    // nullptr stands for a separator.
    const auto addMenu = [this](const QString &objectName, const QString &caption,
                                const QList<QAction *> &entries) {
        QMenu *menu = menuBar()->addMenu(caption);
        menu->setObjectName(objectName);
        for (QAction *entry : entries) {
            if (entry)
                menu->addAction(entry);
            else
                menu->addSeparator();
        }
        return menu;
    };
    ClipViewer &viewer = *m_viewer;
    CategoryController &categories = *m_categories;
    // "&Merge Clips" is enabled with a selected clip; its entries always are.
    auto *mergeMenu = new QMenu(s(u"&Merge Clips"), this);
    mergeMenu->setObjectName(s(u"mergeMenu"));
    mergeMenu->addActions({m_mergeToClipAction, m_mergeToFileAction});
    mergeMenu->menuAction()->setEnabled(false);
    m_clipCommands.append(mergeMenu->menuAction());
    // The File menu mixes the viewer's own Save action with window commands. nullptr entries
    // become separators.
    addMenu(s(u"fileMenu"), s(u"&File"),
            {m_newEntryAction, nullptr, viewer.saveAction(), m_saveAsAction, nullptr,
             m_pageSetupAction, m_printPreviewAction, m_printAction, m_printSelectedAction, nullptr,
             mergeMenu->menuAction(), m_backupAction, m_exportListAction, nullptr, m_emailAction,
             nullptr, m_hideAction, nullptr, m_exitAction});
    auto *findMenu = new QMenu(s(u"&Find"), this);
    findMenu->setObjectName(s(u"findMenu"));
    findMenu->addActions({m_searchClipsAction, m_findInClipAction});
    findMenu->addSeparator();
    findMenu->addAction(m_replaceInClipAction);
    addMenu(s(u"editMenu"), s(u"&Edit"),
            {viewer.undoAction(), nullptr, viewer.cutAction(), viewer.copyAction(),
             viewer.pasteAction(), m_deleteAction, m_selectAllAction, nullptr,
             findMenu->menuAction(), nullptr, viewer.fontAction()});
    addMenu(s(u"viewMenu"), s(u"&View"),
            {categories.refreshAction(), m_hotkeyItemsOnlyAction, viewer.toggleAction(),
             m_fullPaneAction});
    QMenu *categoriesMenu = addMenu(s(u"categoriesMenu"), s(u"&Categories"),
                                    {categories.setDefaultAction(), categories.propertiesAction(),
                                     nullptr, categories.newCategoryAction(),
                                     categories.renameAction(), categories.deleteAction()});
    // The entries follow the selected node each time the menu opens.
    connect(categoriesMenu, &QMenu::aboutToShow, m_categories.get(),
            &CategoryController::updateCommandStates);
    addMenu(s(u"toolsMenu"), s(u"&Tools"),
            {m_propertiesAction,
             m_rulesAction,
             categories.emptyTrashAction(),
             m_compactDatabaseAction,
             nullptr,
             m_launchUrlAction,
             m_viewHtmlAction,
             nullptr,
             m_textTools->reformatAction(),
             m_textTools->caseMenu()->menuAction(),
             m_spellCheckAction,
             m_filterSelectedAction,
             nullptr,
             m_captureAction,
             m_rulesEnabledAction,
             m_delivery->relayPasteAction(),
             m_appendAction,
             m_launchOnSelectAction,
             nullptr,
             m_captureScreenAction,
             m_captureScreenAreaAction,
             nullptr,
             m_optionsAction});
    // About goes after the separator kept in m_reconnectSeparator, so hiding that separator with
    // Reconnect leaves no empty gap.
    QMenu *help =
        addMenu(s(u"helpMenu"), s(u"&Help"), {m_helpContentsAction, nullptr, m_reconnectAction});
    m_reconnectSeparator = help->addSeparator();
    help->addAction(m_aboutAction);
    // Shown only while the old viewer chain is in use (start-up decides).
    m_reconnectAction->setVisible(false);
    m_reconnectSeparator->setVisible(false);

    // Owned by this window and handed to the list view. It holds the pop-up copies of the commands
    // plus the delivery controller's Copy Clip.
    m_clipListPopup = new QMenu(this);
    m_clipListPopup->setObjectName(s(u"clipListPopup"));
    m_clipListPopup->addActions(
        {m_delivery->copyClipAction(), m_popupDeleteAction, m_popupPropertiesAction});
    m_clipListPopup->addSeparator();
    m_clipListPopup->addActions({m_popupPrintAction, m_popupSaveAsAction, m_popupMergeToClipAction,
                                 m_popupMergeToFileAction, m_popupEmailAction,
                                 m_postBookmarkAction});
    m_clipListPopup->addSeparator();
    m_clipListPopup->addAction(m_popupSelectAllAction);
    m_clipListView->setPopupMenu(m_clipListPopup);
}

void MainWindow::buildToolbar() {
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));
    // Keeps the bar at least 23 pixels high whatever the style's icon metrics give.
    m_toolbar->setMinimumHeight(kToolbarHeight);
    // Right-clicking the toolbar opens no menu, so it cannot be hidden from there.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    // Buttons share the menu entries' commands, so they enable together;
    // each carries its own hint. nullptr stands for a separator.
    const struct {
        QAction *command;
        QStyle::StandardPixmap pixmap;
        const char16_t *objectName;
        const char16_t *hint;
    } buttons[] = {
        {m_newEntryAction, QStyle::SP_FileIcon, u"newEntryButton",
         u"New Entry|Creates a new manual entry"},
        {m_saveAsAction, QStyle::SP_DialogSaveButton, u"saveAsButton",
         u"Save As|Save selected clip to file"},
        {m_printAction, QStyle::SP_FileDialogListView, u"printButton", u"Print|Print current clip"},
        {m_emailAction, QStyle::SP_DialogYesButton, u"emailButton",
         u"Email Clip|Send Clip by Email"},
        {nullptr, {}, nullptr, nullptr},
        {m_deleteClipButton, {}, nullptr, nullptr},
        {m_viewer->copyAction(), QStyle::SP_FileIcon, u"copyButton",
         u"Copy|Copy clip or selected text"},
        {m_searchClipsAction, QStyle::SP_FileDialogListView, u"searchButton",
         u"Search|Search clips"},
        {m_viewer->fontAction(), QStyle::SP_FileDialogContentsView, u"fontButton",
         u"Font|Modify properties of clip font"},
        {nullptr, {}, nullptr, nullptr},
        {m_categories->newCategoryAction(), QStyle::SP_FileDialogNewFolder, u"newCategoryButton",
         u"New Category|Create a new category"},
        {m_propertiesAction, QStyle::SP_FileDialogInfoView, u"propertiesButton",
         u"Clip Properties|Display/Edit Clip properties"},
        {m_rulesAction, QStyle::SP_FileDialogDetailedView, u"rulesButton",
         u"Filters and Rules|Edit filters and rules"},
        {m_categories->emptyTrashAction(), QStyle::SP_TrashIcon, u"emptyTrashButton",
         u"Empty Trash|Empty Trash folder"},
        {m_launchUrlAction, QStyle::SP_DriveNetIcon, u"launchUrlButton",
         u"Launch URL|Choose browser in options"},
        {m_reformatButton, QStyle::SP_BrowserReload, u"reformatButton",
         u"Reformat Clip|Reformat Text Clip"},
        {m_spellCheckAction, QStyle::SP_DialogApplyButton, u"spellCheckButton",
         u"Spell Check|Spell Check Clip"},
        {nullptr, {}, nullptr, nullptr},
        {m_helpContentsAction, QStyle::SP_DialogHelpButton, u"helpButton",
         u"Help|Show Help Contents"},
    };
    // Rows come in three kinds. A command without an object name is added as it is. A row without
    // a command is a separator. Any other row gets a new button action with its own icon, name and
    // hint that follows the command. A separator row has both fields null, so it fails the first
    // test and is caught by the second.
    for (const auto &entry : buttons) {
        // A command made for the toolbar (with its own hint) stands as it is.
        if (entry.command && !entry.objectName) {
            m_toolbar->addAction(entry.command);
            continue;
        }
        if (!entry.command) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction *command = entry.command;
        // The caption is copied once here; later changes to the command's text are not followed,
        // only its enabled state.
        auto *button = new QAction(style()->standardIcon(entry.pixmap), command->text(), m_toolbar);
        button->setObjectName(s(entry.objectName));
        setHint(button, s(entry.hint));
        // The button starts in the command's current state and then follows each change the
        // command reports.
        button->setEnabled(command->isEnabled());
        connect(command, &QAction::changed, button,
                [button, command] { button->setEnabled(command->isEnabled()); });
        // Triggering the button triggers the command itself, so its own lambda runs as it does
        // from the menu.
        connect(button, &QAction::triggered, command, &QAction::trigger);
        m_toolbar->addAction(button);
    }
    // The copy button takes the desktop theme's copy icon when one exists and keeps the standard
    // pixmap otherwise.
    if (QAction *copy = m_toolbar->findChild<QAction *>(s(u"copyButton")))
        copy->setIcon(QIcon::fromTheme(s(u"edit-copy"), copy->icon()));
}

void MainWindow::buildTray() {
    // The tray menu gets the tray actions, the delivery and category tray actions, and nullptr
    // entries that stand for separators. Its hooks let it raise the window through the platform
    // and check whether Options or About is open.
    m_tray = new TrayController(
        this, m_trayShowAction,
        {m_trayCaptureAction, m_delivery->trayRelayPasteAction(), m_trayOptionsAction,
         m_categories->traySetDefaultAction(), nullptr, m_trayCaptureScreenAction,
         m_trayCaptureScreenAreaAction, nullptr, m_trayExitAction, nullptr, m_trayMoveClipAction,
         m_delivery->trayRecentClipsAction()},
        TrayController::Hooks{
            .trayAvailable = m_context.trayAvailable,
            .activateWindow =
                [this] {
                    m_core.platform().windows.activateWindow(static_cast<WindowHandle>(winId()));
                },
            .dialogOpen = [this] { return m_dialogs->isOptionsOrAboutOpen(); },
        },
        this);
    m_compactDatabase = new CompactDatabaseCommand(
        CompactDatabaseContext{
            .core = m_core,
            .window = this,
            .pauseBackgroundWriters =
                [this] {
                    // The indexer is stopped while the database is compacted. Resuming calls
                    // startSearchIndexer, which makes a new indexer rather than restarting the old
                    // one.
                    if (m_searchIndexer)
                        m_searchIndexer->stop();
                },
            .resumeBackgroundWriters = [this] { startSearchIndexer(); },
            .showInformation =
                [this](QWidget *parent, const QString &text) {
                    if (m_context.showInformation)
                        m_context.showInformation(parent, text);
                    else
                        QMessageBox::information(parent, s(u"Vellumbox"), text);
                },
            .showError =
                [this](QWidget *parent, const QString &text) {
                    if (m_context.showError)
                        m_context.showError(parent, text);
                    else
                        QMessageBox::warning(parent, s(u"Vellumbox"), text);
                },
        },
        this);
    m_screenCapture = new ScreenCaptureCommands(
        m_core.platform(), m_core.flags(),
        ScreenCaptureCommands::Hooks{
            .hideMainWindow = [this] { hideToTray(); },
            .showMainWindow = [this] { m_tray->bringWindowBackFromIcon(); },
        },
        this);
}

// ---------------------------------------------------------------- start-up

qint64 MainWindow::defaultCategoryId() const {
    // With no default category this gives 0; newManualEntry and the search's category hook then
    // use 0.
    return m_categories->defaultCategoryId().value_or(0);
}

void MainWindow::settingsLoaded() {
    const HeldSettings &held = m_core.held();
    // A size of 0 or below keeps the family's own default point size instead of setting one.
    const auto fontOf = [](const QString &family, int points) {
        QFont font(family);
        if (points > 0)
            font.setPointSize(points);
        return font;
    };
    m_clipListView->setFont(fontOf(held.clipListFont, held.sizeClipListFont));
    m_listDelegate->setLinksEnabled(!held.disableUrls);
    m_listDelegate->setLinkColor(colorOf(held.urlColor));
    // Repaints the list so the new link state and colour show at once on the rows already drawn.
    m_clipListView->viewport()->update();
    // Without a web tab addresses always open in the desktop's browser.
    m_urlLauncher.setLaunchInWebTab(held.urlLaunch == UrlLaunchTarget::WebTab);
    m_categoryView->setFont(fontOf(held.catFont, held.sizeCatFont));
    setStatusText(2, held.relayPaste ? QStringLiteral("RelayPaste On")
                                     : QStringLiteral("RelayPaste Off"));
    // The held flag stores capture as off, so it is inverted for the marks.
    setCaptureChecked(!held.captureOff);
    m_viewer->applySettings(held);
    // Live checking is on only when the stored value is the string "-1"; any other value, or none,
    // leaves it off.
    m_spelling->setLiveChecking(m_core.settings().get(QStringLiteral("livespelling")) ==
                                QStringLiteral("-1"));
    // The RelayPaste marks, and the picker hotkey as the settings now say.
    m_delivery->settingsLoaded();
}

// Stores the read layout in m_layout first, so currentLayout returns it unchanged if the window is
// never shown.
void MainWindow::applyLayout() {
    const WindowLayout layout = WindowLayout::read(m_core.settings());
    m_layout = layout;
    resize(layout.width, layout.height);
    // Moves only when at least one coordinate is stored, and a missing one keeps the current
    // position: a stored left of 50 with no top gives move(50, y()).
    if (layout.top || layout.left)
        move(layout.left.value_or(x()), layout.top.value_or(y()));
    // The second pane takes what is left after the tree and the handle. With width 780 and
    // treeWidth 250 it gets 780 − 250 − 3 = 527. qMax keeps it at 1 or more when the tree is as
    // wide as the window.
    m_treeSplitter->setSizes(
        {layout.treeWidth, qMax(1, layout.width - layout.treeWidth - kSplitterWidth)});
    m_listViewerSplitter->setSizes(
        {layout.listHeight, qMax(1, layout.height - layout.listHeight - kSplitterWidth)});
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        m_clipListView->header()->resizeSection(column, layout.columns[column]);
}

void MainWindow::startupProgress(int percent) {
    if (m_context.splashProgress)
        m_context.splashProgress(percent);
}

void MainWindow::loadCategoryTree() {
    // From here the list controller's listEventsSuspended hook reports false, so list events are
    // handled again.
    m_listEventsSuspended = false;
    m_categories->loadTree();
}

// Reconnect and its separator are shown only when capture uses the viewer chain.
void MainWindow::captureStarted(bool viewerChain) {
    m_reconnectAction->setVisible(viewerChain);
    m_reconnectSeparator->setVisible(viewerChain);
}

void MainWindow::startDelivery() {
    m_delivery->installFilter();
    m_delivery->registerClipHotkeys();
    // Stays set until showInitially clears it at its end.
    m_firstActivationPending = true;
}

void MainWindow::startClipCycling() {
    m_delivery->registerClipCycling();
}

void MainWindow::startupFinished() {
    m_categories->updateEmptyTrash();
    startSearchIndexer();
}

void MainWindow::startSearchIndexer() {
    // With no ready store or no search index nothing starts, and m_searchIndexer keeps whatever it
    // held before.
    if (!m_core.isStoreReady() || !m_core.store().hasSearchIndex())
        return;
    // Each start makes a new indexer that replaces the previous one in m_searchIndexer.
    m_searchIndexer = std::make_unique<SearchIndexer>(m_core.store());
    // Reported on the indexer's thread; shown on this one.
    m_searchIndexer->start([this](qint64 done, qint64 total, bool finished) {
        // Queued, so showIndexingProgress runs on this window's thread and touches the status
        // panel from there.
        QMetaObject::invokeMethod(
            this, [this, done, total, finished] { showIndexingProgress(done, total, finished); },
            Qt::QueuedConnection);
    });
}

void MainWindow::showIndexingProgress(qint64 done, qint64 total, bool finished) {
    // A short pass (a file already indexed) shows nothing.
    constexpr qint64 kShownFrom = 2000;
    // Passes over fewer than 2000 clips leave panel 2 alone: a total of 1500 shows nothing, even
    // at the end.
    if (total < kShownFrom)
        return;
    if (finished) {
        // At the end, panel 2 goes back to the RelayPaste state that indexing had covered.
        setStatusText(2, isRelayPasteOn() ? QStringLiteral("RelayPaste On")
                                          : QStringLiteral("RelayPaste Off"));
        return;
    }
    // Integer percent: 500 done of 4000 shows "Indexing clips 12%". Total is at least 2000 here,
    // so there is no division by zero.
    setStatusText(2, QStringLiteral("Indexing clips %1%").arg(done * 100 / total));
}

void MainWindow::showPurgeProgress(qint64 deleted, bool finished) {
    // While running, the count is shown in the permanent label beside the panels.
    if (!finished) {
        m_purgeStatus->setText(QStringLiteral("Purging old clips: %1").arg(deleted));
        m_purgeStatus->show();
        return;
    }
    m_purgeStatus->hide();
    // Nothing is refreshed when nothing was deleted, before the tree is loaded, or once Core has
    // shut down.
    if (deleted == 0 || !m_core.isTreeLoaded() || m_core.isShutDown())
        return;
    // The list was filled before the purge was done with it.
    guarded([this] {
        // Only a current category (id 0 or more) is listed again; Empty Trash's state is updated
        // either way.
        if (m_categories->currentCategoryId() >= 0)
            fillClipList(m_categories->currentCategoryId());
        m_categories->updateEmptyTrash();
    });
}

void MainWindow::showInitially() {
    if (m_core.isTreeLoaded())
        guarded([this] { m_categories->selectDefaultCategory(); });
    // The minimised start needs loaded settings. Otherwise the window is shown normally even if
    // startMinimised is set.
    if (m_core.held().startMinimised && m_core.areSettingsLoaded()) {
        // Straight to the tray: the window is never on screen during start-up.
        guarded([this] { applyLayout(); });
        hideToTray();
    } else {
        show();
    }
    // The tray icon appears only where a notification area is available.
    if (m_tray->isAvailable())
        m_tray->showIcon();
    m_firstActivationPending = false;
}

// ---------------------------------------------------------------- shutdown

void MainWindow::exitProgram() {
    // m_exiting makes a second call, from another menu or the tray, return at once.
    if (m_exiting)
        return;
    m_exiting = true;
    // The window manager may have moved or resized the window in events not
    // read yet (a resize just before a shutdown signal): take them in first,
    // so the layout written below is the one the user sees.
    QGuiApplication::sync();
    // Shutdown runs before close(), and m_exiting is already set, so closeEvent only accepts the
    // close and does not hide to the tray or run the sequence again.
    shutdown();
    close();
    // A launcher hook, or one set by tests, replaces the application-wide quit.
    if (m_context.quit)
        m_context.quit();
    else
        QApplication::quit();
}

void MainWindow::shutdown() {
    m_core.shutDown();
}

void MainWindow::stopHotkeyFilter() {
    // The paste picker is cancelled before the filter that serves it is removed.
    m_delivery->cancelPastePicker();
    m_delivery->removeFilter();
}

void MainWindow::stopDelivery() {
    // The indexer's writes end before the close sequence writes its own.
    if (m_searchIndexer)
        m_searchIndexer->stop();
    // So do the removal's (Empty Trash, Delete Category), between batches.
    guarded([this] { m_categories->stopClipRemoval(); });
    // From here the list controller's hook reports list events as suspended, so the list stops
    // reacting during the close sequence.
    m_listEventsSuspended = true;
    m_delivery->unregisterAllHotkeys();
}

void MainWindow::saveWindowState() {
    // Leaving full-pane view first puts back the splitter sizes saved on entry, so the written
    // layout holds the real pane sizes and not the hidden ones.
    if (m_fullPane)
        setFullPane(false);
    if (m_core.isTreeLoaded())
        guarded([this] { m_categories->saveTree(); });
    // currentLayout reads the live geometry only when the window has been shown; otherwise the
    // applied layout is written back unchanged.
    currentLayout().write(m_core.settings());
}

void MainWindow::releaseWindowResources() {
    m_delivery->deleteAtoms();
    m_tray->hideIcon();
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
    // Only the first pane of each splitter is stored; applyLayout gives the second the remainder.
    layout.listHeight = sizeOrZero(m_listViewerSplitter->sizes(), 0);
    layout.treeWidth = sizeOrZero(m_treeSplitter->sizes(), 0);
    for (int column = 0; column < WindowLayout::kColumnCount; ++column)
        layout.columns[column] = m_clipListView->header()->sectionSize(column);
    return layout;
}

// ---------------------------------------------------------------- hide and show

bool MainWindow::isHiddenToTray() const {
    // The tray controller holds the hidden state; hideToTray, activateFromAnotherCopy and
    // changeEvent all go through it.
    return m_tray->isWindowHidden();
}

void MainWindow::hideToTray() {
    m_tray->hideWindow();
}

void MainWindow::activateFromAnotherCopy() {
    m_tray->bringWindowBack();
}

bool MainWindow::event(QEvent *event) {
    if (event->type() == QEvent::StatusTip) {
        // Every hint's long part goes to panel 1, never to a transient message.
        setStatusText(1, static_cast<QStatusTipEvent *>(event)->tip());
        // Returning true ends the event here, so QMainWindow's own handling of the tip does not
        // run.
        return true;
    }
    if (event->type() == QEvent::Show)
        m_everShown = true;
    return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Only a minimise of a window not already hidden, with a tray available, hides to the tray;
    // without a tray the window just stays minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_tray->isWindowHidden() &&
        m_tray->isAvailable()) {
        // Minimising hides to the tray; after the state change has settled.
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer runs, since the window may have been restored in the
            // meantime.
            if (isMinimized())
                hideToTray();
        });
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // An ordinary close only hides to the tray when the setting asks for it. During exitProgram,
    // or after Core has shut down, the close always goes through.
    if (!m_exiting && !m_core.isShutDown() && m_core.held().closeHidesToTray) {
        event->ignore();
        hideToTray();
        return;
    }
    event->accept();
    // A close not started by exitProgram, such as one from the window manager, runs the shutdown
    // and quit itself, once, guarded by m_exiting.
    if (!m_exiting) {
        m_exiting = true;
        shutdown();
        if (m_context.quit)
            m_context.quit();
        else
            QApplication::quit();
    }
}

// ---------------------------------------------------------------- commands

void MainWindow::backupDatabase() {
    // Does nothing while the store is not ready. A failure inside the guarded step goes to
    // showError.
    if (!m_core.isStoreReady())
        return;
    guarded([this] {
        const QString folder = m_core.backUp();
        showInformation(Backup::confirmationText(m_core.dataDirectory(), folder));
    });
}

void MainWindow::newManualEntry() {
    if (!m_core.isStoreReady())
        return;
    // The listed category is used. Any id of 0 or below falls back to the default category.
    qint64 categoryId = m_clipListModel->categoryId();
    if (categoryId <= 0)
        categoryId = defaultCategoryId();
    // A typed entry is a clip of its own, never appended to the last one.
    const bool appendMode = std::exchange(m_appendMode, false);
    const bool stored =
        guarded([this, categoryId] { ManualEntry::create(m_core, categoryId, windowTitle()); });
    m_appendMode = appendMode;
    // guarded's result decides: when the entry was not stored, the list and viewer are left as
    // they are.
    if (!stored)
        return;
    // Shows the selected clip on the viewer's first tab and puts the caret in the editor to type.
    m_clipList->showSelectedClip();
    m_viewer->showTab(0);
    m_viewer->editor()->setFocus();
}

void MainWindow::toggleFullPane() {
    setFullPane(!m_fullPane);
}

void MainWindow::setFullPane(bool on) {
    // Asking for the current state only sets the mark again, which undoes the checkable action's
    // own toggle when nothing changes.
    if (on == m_fullPane) {
        m_fullPaneAction->setChecked(on);
        return;
    }
    // Painting is held off while panes are hidden or shown and resized, so no half-changed layout
    // is drawn.
    setUpdatesEnabled(false);
    if (on) {
        // The sizes are saved before hiding, and restored after showing, so leaving full-pane view
        // gives back the panes as they were.
        m_fullPaneTreeSizes = m_treeSplitter->sizes();
        m_fullPaneListSizes = m_listViewerSplitter->sizes();
        m_categoryView->hide();
        m_clipListView->hide();
    } else {
        m_categoryView->show();
        m_clipListView->show();
        m_treeSplitter->setSizes(m_fullPaneTreeSizes);
        m_listViewerSplitter->setSizes(m_fullPaneListSizes);
    }
    m_fullPane = on;
    m_fullPaneAction->setChecked(on);
    setUpdatesEnabled(true);
}

void MainWindow::setCaptureChecked(bool on) {
    // The held flag is the truth; a clicked entry has already toggled its own
    // mark, so both marks are set from it.
    m_captureOn = on;
    m_captureAction->setChecked(on);
    m_trayCaptureAction->setChecked(on);
    // Lets the capture engine take up the new capture state.
    m_core.capture().refreshPolicy();
}

void MainWindow::toggleCapture() {
    // The new state comes from m_captureOn, not from the clicked action's mark; setCaptureChecked
    // then sets both marks.
    const bool nowOn = !m_captureOn;
    setCaptureChecked(nowOn);
    // The mark changes even when the store is not ready; only the stored CaptureOff value, "0" for
    // on and "1" for off, waits for the store.
    if (m_core.isStoreReady())
        guarded([this, nowOn] {
            m_core.settings().set(QStringLiteral("CaptureOff"),
                                  nowOn ? QStringLiteral("0") : QStringLiteral("1"));
        });
}

void MainWindow::toggleAppendMode() {
    m_appendMode = !m_appendMode;
    m_appendAction->setChecked(m_appendMode);
}

void MainWindow::openSelectedClip() {
    // The held setting decides what opening a clip does: properties, a copy back, or nothing.
    switch (m_core.held().doubleClick) {
    case DoubleClickAction::OpenProperties:
        m_dialogs->openClipProperties();
        break;
    case DoubleClickAction::CopyBack:
        m_delivery->copyClipOrText();
        break;
    case DoubleClickAction::Nothing:
        break;
    }
}

void MainWindow::launchUrl(const QString &address) {
    // The message appears only when the launcher refuses and the address is not blank; a blank
    // refused address is passed over silently.
    if (m_urlLauncher.launchUrl(address) == UrlLauncher::Outcome::Refused &&
        !address.trimmed().isEmpty())
        showInformation(UrlLauncher::refusedMessage(address));
}

void MainWindow::enableClipCommands(bool any) {
    // m_clipCommands holds the ClipSelected table commands, the merge submenu and, when there is a
    // browser, View as HTML.
    for (QAction *action : std::as_const(m_clipCommands))
        action->setEnabled(any);
    m_viewer->copyAction()->setEnabled(any);
    m_viewer->cutAction()->setEnabled(any);
    m_delivery->updateCommandStates(any);
    // The text tools need a selected clip that is not a picture; "Change
    // Ca&se..." is also there with nothing selected.
    const std::optional<ViewerClip> clip = any ? m_clipList->selectedClip() : std::nullopt;
    const std::optional<ClipType> type = clip ? clipTypeFromName(clip->type) : std::nullopt;
    // Any type other than Bitmap and Metafile counts as text, including a type name
    // clipTypeFromName does not recognise.
    const bool textClip = clip && type != ClipType::Bitmap && type != ClipType::Metafile;
    for (QAction *action : {m_findInClipAction, m_replaceInClipAction,
                            m_textTools->reformatAction(), m_reformatButton})
        action->setEnabled(textClip);
    // With nothing selected Change Case stays on; with a picture selected it is off. A text clip
    // enables it along with find, replace and reformat.
    m_textTools->caseMenu()->menuAction()->setEnabled(!any || textClip);
}

void MainWindow::setTextCommandsEnabled(bool enabled) {
    // The list holds the text tools' entries, Spell Check and, while there is a browser, View as
    // HTML.
    for (QAction *action : std::as_const(m_textCommands))
        action->setEnabled(enabled);
}

// ---------------------------------------------------------------- hosts

int MainWindow::fillClipList(qint64 categoryId) {
    // The background writers (the search index of an older database, the
    // purge) commit in short batches, but a commit on a busy disk can take
    // longer than an ordinary statement waits: listing a category waits it
    // out instead of showing "database is locked" and an empty list.
    const SqliteDatabase::LockPatience patience(kListLockPatienceMs);
    return m_clipList->fill(categoryId);
}

void MainWindow::selectFirstClip() {
    // The host methods below let the category, delivery and capture code reach the list and viewer
    // through this window.
    m_clipList->selectFirst();
}

void MainWindow::clearClipList() {
    m_clipList->clear();
}

std::optional<qint64> MainWindow::selectedClipId() const {
    return m_clipList->selectedClipId();
}

void MainWindow::resetViewer() {
    m_viewer->resetViewer();
}

void MainWindow::savePendingEdits() {
    // The clip's text is saved before its notes.
    m_viewer->saveClip();
    m_viewer->saveNotes();
}

bool MainWindow::isClipDrag(const QMimeData &data) const {
    return m_clipList->isClipDrag(data);
}

// The mime data is not read here; the list controller drops the clips of its own drag.
void MainWindow::dropClips(qint64 categoryId, const QMimeData &) {
    m_clipList->dropClips(categoryId);
}

std::optional<ViewerClip> MainWindow::selectedClip() const {
    return m_clipList->selectedClip();
}

bool MainWindow::listDragInProgress() const {
    return m_clipList->isDragging();
}

void MainWindow::resetShownRow() {
    // Both this and captureFinished make the list forget its shown row, so a later selection shows
    // the clip again.
    m_clipList->forgetShownRow();
}

QString MainWindow::dataDirectory() const {
    return m_core.dataDirectory();
}

bool MainWindow::isRelayPasteOn() const {
    return m_delivery->isRelayPasteChecked();
}

void MainWindow::clipStored(const StoredClip &clip) {
    m_clipList->clipStored(clip);
}

std::optional<QString> MainWindow::askForComments() {
    return CommentsPrompt::ask(this);
}

void MainWindow::pasteIntoWindow(const QString &title) {
    m_delivery->pasteIntoWindow(title);
}

void MainWindow::captureFinished() {
    m_clipList->forgetShownRow();
}

void MainWindow::captureStoreFailing(const QString &message) {
    // The notice is made on the first failure and then reused. A recovery with no earlier failure
    // shows nothing.
    if (!m_storeFailureNotice)
        m_storeFailureNotice = std::make_unique<StoreFailureNotice>(this);
    m_storeFailureNotice->showFailing(message);
}

void MainWindow::captureStoreRecovered() {
    if (m_storeFailureNotice)
        m_storeFailureNotice->showRecovered();
}

// ---------------------------------------------------------------- helpers

void MainWindow::showRemovalProgress(const QString &text) {
    m_removalStatus->setText(text);
    // Empty text hides the label, so the bar keeps no empty frame once removal ends.
    m_removalStatus->setVisible(!text.isEmpty());
}

QString MainWindow::statusText(int panel) const {
    // Panels are numbered from 1, so panel 2 reads m_panels[1].
    return m_panels[panel - 1]->text();
}

void MainWindow::setStatusText(int panel, const QString &text) {
    m_panels[panel - 1]->setText(text);
}

bool MainWindow::guarded(const std::function<void()> &step) {
    // Returns runGuarded's result, with showError as its error report; newManualEntry uses that
    // result to tell whether the entry was stored.
    return runGuarded(step, [this](const QString &text) { showError(text); });
}

void MainWindow::showError(const QString &text) {
    // Without a launcher hook a critical message box is shown, titled with the program name.
    if (m_context.showError)
        m_context.showError(this, text);
    else
        QMessageBox::critical(this, QStringLiteral("Vellumbox"), text);
}

void MainWindow::showInformation(const QString &text) {
    // Without a launcher hook a standard information box is shown, titled with the program name.
    if (m_context.showInformation)
        m_context.showInformation(this, text);
    else
        QMessageBox::information(this, QStringLiteral("Vellumbox"), text);
}

} // namespace vb
