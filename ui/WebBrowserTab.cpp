#include "ui/WebBrowserTab.h"

#include "tools/WebStartPage.h"
#include "ui/Hint.h"
#include "ui/LocalOnlyRequests.h"
#include "ui/WebPage.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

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
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_toolbar);
    m_layout->addStretch(1);
    m_layout->addWidget(m_status);
}

WebBrowserTab::~WebBrowserTab() {
    // The address box losing the focus as the tab goes may still report a
    // choice; nothing may navigate any more.
    m_addressBox->disconnect(this);
    m_addressBox->lineEdit()->disconnect(this);
    // The view goes before its pages, the pages before their profile.
    delete m_view;
    m_view = nullptr;
    delete m_page;
    delete m_untrustedPage;
    delete m_untrustedProfile;
}

void WebBrowserTab::buildToolbar() {
    m_toolbar = new QToolBar;
    m_toolbar->setObjectName(u"webBar"_s);
    m_toolbar->setIconSize(QSize(16, 16));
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
    m_launchClipUrl->setEnabled(false);
    add(u"backAction"_s, QStyle::SP_ArrowBack, u"Back|Previous Page"_s, [this] { back(); });
    add(u"forwardAction"_s, QStyle::SP_ArrowForward, u"Forward|Next Page"_s, [this] { forward(); });

    m_addressBox = new QComboBox;
    m_addressBox->setObjectName(u"addressBox"_s);
    m_addressBox->setEditable(true);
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

bool WebBrowserTab::engineInstalled() {
    const QByteArray custom = qgetenv("QTWEBENGINE_PROCESS_PATH");
    if (!custom.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(custom)).isExecutable();
    return QFileInfo(QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
                         .filePath(u"QtWebEngineProcess"_s))
        .isExecutable();
}

bool WebBrowserTab::ensureBrowser() {
    if (m_view)
        return true;
    if (m_failed)
        return false;
    if (!engineInstalled()) {
        m_failed = true;
        Q_EMIT unavailable();
        return false;
    }
    m_view = new QWebEngineView;
    m_view->setObjectName(u"webView"_s);
    m_page = new WebPage(QWebEngineProfile::defaultProfile(), m_view);
    m_page->setParent(nullptr);
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    m_view->setPage(m_page);
    m_layout->removeItem(m_layout->itemAt(1));
    m_layout->insertWidget(1, m_view, 1);
    connect(m_view, &QWebEngineView::loadStarted, this, [this] { setStatus(u"Loading..."_s); });
    connect(m_view, &QWebEngineView::loadProgress, this,
            [this](int percent) { setStatus(u"Loading... %1%"_s.arg(percent)); });
    connect(m_view, &QWebEngineView::loadFinished, this, &WebBrowserTab::loadFinished);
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
    return m_view ? m_view->url().toString() : QString();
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
    const QUrl url = QUrl::fromUserInput(trimmed, m_dataDirectory);
    if (trimmed.isEmpty() || !isAllowedAddress(url)) {
        setStatus(u"Not opened: only web (http, https) and file addresses open here."_s);
        return false;
    }
    if (!ensureBrowser())
        return false;
    useTrustedPage();
    m_view->load(url);
    return true;
}

void WebBrowserTab::useTrustedPage() {
    if (m_view->page() != m_page)
        m_view->setPage(m_page);
}

void WebBrowserTab::showUntrustedHtml(const QString &html) {
    if (!ensureBrowser())
        return;
    if (!m_untrustedPage) {
        // An off-the-record profile of its own: nothing it shows can load
        // from the network or the disk, or reach the ordinary pages' cookies.
        m_untrustedProfile = new QWebEngineProfile;
        m_untrustedProfile->setUrlRequestInterceptor(new LocalOnlyRequests(m_untrustedProfile));
        m_untrustedPage = new WebPage(m_untrustedProfile);
        QWebEngineSettings *settings = m_untrustedPage->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        connect(m_untrustedPage, &QWebEnginePage::loadFinished, this,
                [this](bool ok) { Q_EMIT navigationFinished(ok); });
    }
    if (m_view->page() != m_untrustedPage)
        m_view->setPage(m_untrustedPage);
    m_untrustedPage->setHtml(html, QUrl(u"about:blank"_s));
}

void WebBrowserTab::loadFinished(bool ok) {
    if (m_view->page() != m_page) {
        return;
    }
    setStatus(ok ? u"Done"_s : u"Not loaded"_s);
    const QString address = m_view->url().toString();
    m_addressBox->setEditText(address);
    if (ok && !address.isEmpty() && m_history.add(address))
        reloadAddressList();
    Q_EMIT navigationFinished(ok);
}

void WebBrowserTab::reloadAddressList() {
    const QString typed = m_addressBox->currentText();
    QStringList entries = m_history.entries();
    entries.sort(Qt::CaseInsensitive);
    m_addressBox->clear();
    m_addressBox->addItems(entries);
    m_addressBox->setCurrentIndex(-1);
    m_addressBox->setEditText(typed);
}

void WebBrowserTab::clearAddressList() {
    m_addressBox->clear();
}

void WebBrowserTab::back() {
    if (m_view) {
        useTrustedPage();
        m_view->back();
    }
}

void WebBrowserTab::forward() {
    if (m_view) {
        useTrustedPage();
        m_view->forward();
    }
}

void WebBrowserTab::stop() {
    if (m_view)
        m_view->stop();
}

void WebBrowserTab::reload() {
    if (m_view)
        m_view->reload();
}

} // namespace vb
