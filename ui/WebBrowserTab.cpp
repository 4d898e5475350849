/*
 * Builds the browser tab's toolbar, address box and status line, and creates the web view late
 * from an engine module loaded at run time. ensureBrowser makes the view on the first show or the
 * first navigation by resolving a factory function from the module; if that fails, it marks the
 * tab failed for good and emits unavailable. navigate lets through only http and https addresses
 * with a host, local file addresses and about:blank, and the same test is given to the view as its
 * navigation filter. After each successful load the address is added to a history file in the data
 * directory, and the box's list is rebuilt from it in sorted order.
 */
#include "ui/WebBrowserTab.h"

#include "tools/WebStartPage.h"
#include "ui/Hint.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

constexpr int kVisibleRows = 8;

} // namespace

WebBrowserTab::WebBrowserTab(const QString &dataDirectory, QWidget *parent)
    : QWidget(parent)
    , m_dataDirectory(dataDirectory)
    , m_history(QDir(dataDirectory).filePath(u"_history"_s), AddressHistory::Match::AtLineEnd) {
    setObjectName(u"webTab"_s);
    buildToolbar();
    m_status = new QLabel;
    m_status->setObjectName(u"webStatus"_s);
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    // The Ignored horizontal policy stops a long status text from forcing the tab wider.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_toolbar);
    // The stretch holds index 1, between the toolbar and the status label, until ensureBrowser
    // puts the browser widget in its place.
    m_layout->addStretch(1);
    m_layout->addWidget(m_status);
}

WebBrowserTab::~WebBrowserTab() {
    // The address box losing the focus as the tab goes may still report a
    // choice; nothing may navigate any more.
    m_addressBox->disconnect(this);
    // The line edit sends returnPressed on its own, so its connections to this tab are cut as
    // well.
    m_addressBox->lineEdit()->disconnect(this);
    m_browser.reset();
}

void WebBrowserTab::buildToolbar() {
    m_toolbar = new QToolBar;
    m_toolbar->setObjectName(u"webBar"_s);
    m_toolbar->setIconSize(QSize(16, 16));
    // add uses the part of the hint before '|' as the action's text and gives the whole hint to
    // setHint; for example, "Back|Previous Page" shows the text Back.
    const auto add = [this](const QString &name, QStyle::StandardPixmap icon, const QString &hint,
                            auto slot) {
        QAction *action =
            m_toolbar->addAction(style()->standardIcon(icon), hint.section(u'|', 0, 0));
        action->setObjectName(name);
        setHint(action, hint);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_launchClipUrl =
        add(u"launchLocalAction"_s, QStyle::SP_DriveNetIcon, u"Launch Clip URL|Launch Clip URL"_s,
            [this] { Q_EMIT launchClipUrlRequested(); });
    // The action starts disabled.
    m_launchClipUrl->setEnabled(false);
    add(u"backAction"_s, QStyle::SP_ArrowBack, u"Back|Previous Page"_s, [this] { back(); });
    add(u"forwardAction"_s, QStyle::SP_ArrowForward, u"Forward|Next Page"_s, [this] { forward(); });

    m_addressBox = new QComboBox;
    m_addressBox->setObjectName(u"addressBox"_s);
    m_addressBox->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the list; the items come only
    // from history, through reloadAddressList.
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_addressBox->setMaxVisibleItems(kVisibleRows);
    m_addressBox->setFont(QFont(u"Arial"_s));
    m_addressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_addressBox->setMinimumContentsLength(20);
    // Choosing an entry of the list opens it; Enter opens what is typed.
    connect(m_addressBox, &QComboBox::activated, this,
            [this](int index) { navigate(m_addressBox->itemText(index)); });
    connect(m_addressBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { navigate(m_addressBox->currentText()); });
    // Typing "www." into the box makes it "http://www.".
    connect(m_addressBox, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (text == u"www."_s) {
            m_addressBox->setEditText(u"http://www."_s);
            m_addressBox->lineEdit()->setCursorPosition(int(m_addressBox->currentText().size()));
        }
    });
    m_toolbar->addWidget(m_addressBox);

    add(u"stopAction"_s, QStyle::SP_BrowserStop, u"Stop|Stop Loading page"_s, [this] { stop(); });
    add(u"reloadAction"_s, QStyle::SP_BrowserReload, u"Refresh|Refresh page"_s,
        [this] { reload(); });
    add(u"fullViewAction"_s, QStyle::SP_TitleBarMaxButton, u"Toggle full view|Zoom to full view"_s,
        [this] { Q_EMIT fullViewRequested(); });
}

namespace {

// A module next to the executable is used before the path fixed at build time in
// VB_BROWSER_MODULE.
QString engineModulePath() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"vb_browser.so"_s);
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(VB_BROWSER_MODULE);
}

bool engineProcessInstalled() {
    // When QTWEBENGINE_PROCESS_PATH is set, it names the helper process to check; otherwise the
    // helper is looked for in Qt's directory for library executables.
    const QByteArray custom = qgetenv("QTWEBENGINE_PROCESS_PATH");
    if (!custom.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(custom)).isExecutable();
    return QFileInfo(QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
                         .filePath(u"QtWebEngineProcess"_s))
        .isExecutable();
}

} // namespace

bool WebBrowserTab::engineInstalled() {
    return QFileInfo::exists(engineModulePath()) && engineProcessInstalled();
}

CreateBrowserView WebBrowserTab::loadEngine() {
    // Without the helper process nothing is loaded, and callers get a null factory.
    if (!engineProcessInstalled())
        return nullptr;
    // Kept loaded for the rest of the run: the engine cannot be unloaded.
    static QLibrary module(engineModulePath());
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return reinterpret_cast<CreateBrowserView>(module.resolve("vb_create_browser_view"));
}

bool WebBrowserTab::ensureBrowser() {
    if (m_browser)
        return true;
    // A failed attempt is not repeated, so unavailable is emitted at most once per tab.
    if (m_failed)
        return false;
    const CreateBrowserView create = loadEngine();
    BrowserView::Events events;
    events.loadStarted = [this] { setStatus(u"Loading..."_s); };
    events.loadProgress = [this](int percent) { setStatus(u"Loading... %1%"_s.arg(percent)); };
    events.loadFinished = [this](bool ok) { loadFinished(ok); };
    // Unlike loadFinished, this only passes the result on and does not touch the status line or
    // the history.
    events.untrustedLoaded = [this](bool ok) { Q_EMIT navigationFinished(ok); };
    // The view gets the same address test as navigate, through allowNavigation.
    events.allowNavigation = [](const QUrl &url) { return isAllowedAddress(url); };
    m_browser.reset(create ? create(events) : nullptr);
    if (!m_browser) {
        m_failed = true;
        Q_EMIT unavailable();
        return false;
    }
    // The stretch that held the browser's place goes; the layout owns no
    // item it has given up, so it is deleted here.
    delete m_layout->takeAt(1);
    m_layout->insertWidget(1, m_browser->widget(), 1);
    // navigate's own ensureBrowser call returns at once here, because m_browser is already set;
    // the start page opens only when WebStartPage::ensure returns a path.
    reloadAddressList();
    const QString start = WebStartPage::ensure(m_dataDirectory);
    if (!start.isEmpty())
        navigate(QUrl::fromLocalFile(start).toString());
    return true;
}

void WebBrowserTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    ensureBrowser();
}

void WebBrowserTab::setStatus(const QString &text) {
    m_status->setText(text);
}

QString WebBrowserTab::statusText() const {
    return m_status->text();
}

QString WebBrowserTab::addressText() const {
    return m_addressBox->currentText();
}

QString WebBrowserTab::currentAddress() const {
    return m_browser ? m_browser->url().toString() : QString();
}

bool WebBrowserTab::isAllowedAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    if (scheme == u"file"_s)
        return url.isLocalFile();
    return url.toString() == u"about:blank"_s;
}

bool WebBrowserTab::navigate(const QString &address) {
    const QString trimmed = address.trimmed();
    // With the data directory as the working directory, a bare host such as example.com becomes an
    // http URL, and a relative name that exists there becomes a file URL.
    const QUrl url = QUrl::fromUserInput(trimmed, m_dataDirectory);
    if (trimmed.isEmpty() || !isAllowedAddress(url)) {
        setStatus(u"Not opened: only web (http, https) and file addresses open here."_s);
        return false;
    }
    if (!ensureBrowser())
        return false;
    m_browser->load(url);
    return true;
}

void WebBrowserTab::showUntrustedHtml(const QString &html) {
    if (ensureBrowser())
        m_browser->showUntrustedHtml(html);
}

void WebBrowserTab::loadFinished(bool ok) {
    setStatus(ok ? u"Done"_s : u"Not loaded"_s);
    // The box shows the address the view ended on, which can differ from what was typed; the list
    // is rebuilt only when the load succeeded, the address is not empty and the history reports it
    // as added.
    const QString address = m_browser->url().toString();
    m_addressBox->setEditText(address);
    if (ok && !address.isEmpty() && m_history.add(address))
        reloadAddressList();
    Q_EMIT navigationFinished(ok);
}

void WebBrowserTab::reloadAddressList() {
    // Rebuilding the items would replace the edit text, so what was typed is saved and put back,
    // with no item selected.
    const QString typed = m_addressBox->currentText();
    QStringList entries = m_history.entries();
    entries.sort(Qt::CaseInsensitive);
    m_addressBox->clear();
    m_addressBox->addItems(entries);
    m_addressBox->setCurrentIndex(-1);
    m_addressBox->setEditText(typed);
}

void WebBrowserTab::clearAddressList() {
    // Only the box's items are cleared; the history file is left as it is.
    m_addressBox->clear();
}

void WebBrowserTab::back() {
    // Back and the other view actions do nothing before the view exists.
    if (m_browser)
        m_browser->back();
}

void WebBrowserTab::forward() {
    if (m_browser)
        m_browser->forward();
}

void WebBrowserTab::stop() {
    if (m_browser)
        m_browser->stop();
}

void WebBrowserTab::reload() {
    if (m_browser)
        m_browser->reload();
}

} // namespace vb
