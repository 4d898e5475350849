#include "ui/webengine/WebEngineBrowserView.h"

#include "ui/webengine/LocalOnlyRequests.h"
#include "ui/webengine/WebPage.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vb {

WebEngineBrowserView::WebEngineBrowserView(const Events &events)
    : m_events(events) {
    m_view = new QWebEngineView;
    m_view->setObjectName(QStringLiteral("webView"));
    m_page = new WebPage(QWebEngineProfile::defaultProfile(), m_events.allowNavigation);
    m_view->setPage(m_page);
    QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [this] {
        if (m_events.loadStarted)
            m_events.loadStarted();
    });
    QObject::connect(m_page, &QWebEnginePage::loadProgress, m_view, [this](int percent) {
        if (m_events.loadProgress)
            m_events.loadProgress(percent);
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool ok) {
        if (m_events.loadFinished)
            m_events.loadFinished(ok);
    });
}

WebEngineBrowserView::~WebEngineBrowserView() {
    // The view goes before its pages, the pages before their profile.
    delete m_view;
    delete m_page;
    delete m_untrustedPage;
    delete m_untrustedProfile;
}

QWidget *WebEngineBrowserView::widget() {
    return m_view;
}

void WebEngineBrowserView::useTrustedPage() {
    if (m_view->page() != m_page)
        m_view->setPage(m_page);
}

void WebEngineBrowserView::load(const QUrl &url) {
    useTrustedPage();
    m_view->load(url);
}

void WebEngineBrowserView::showUntrustedHtml(const QString &html) {
    if (!m_untrustedPage) {
        // An off-the-record profile of its own: nothing it shows can load
        // from the network or the disk, or reach the ordinary pages' cookies.
        m_untrustedProfile = new QWebEngineProfile;
        m_untrustedProfile->setUrlRequestInterceptor(new LocalOnlyRequests(m_untrustedProfile));
        m_untrustedPage = new WebPage(m_untrustedProfile, m_events.allowNavigation);
        QWebEngineSettings *settings = m_untrustedPage->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        QObject::connect(m_untrustedPage, &QWebEnginePage::loadFinished, m_view, [this](bool ok) {
            if (m_events.untrustedLoaded)
                m_events.untrustedLoaded(ok);
        });
    }
    if (m_view->page() != m_untrustedPage)
        m_view->setPage(m_untrustedPage);
    m_untrustedPage->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

void WebEngineBrowserView::back() {
    useTrustedPage();
    m_view->back();
}

void WebEngineBrowserView::forward() {
    useTrustedPage();
    m_view->forward();
}

void WebEngineBrowserView::stop() {
    m_view->stop();
}

void WebEngineBrowserView::reload() {
    m_view->reload();
}

QUrl WebEngineBrowserView::url() const {
    return m_view->url();
}

QString WebEngineBrowserView::title() const {
    return m_view->title();
}

void WebEngineBrowserView::toPlainText(const std::function<void(const QString &)> &receiver) const {
    m_view->page()->toPlainText(receiver);
}

} // namespace vb

// Qt's own (exported, undeclared in the public headers): the context every
// OpenGL context of the process shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

extern "C" Q_DECL_EXPORT vb::BrowserView *
vb_create_browser_view(const vb::BrowserView::Events &events) {
    // The engine needs the process-wide shared OpenGL context, which Qt
    // makes at start-up only when asked to before the application object
    // exists. Asking then costs every run tens of megabytes for a tab most
    // runs never open, so the context is made here, on first need.
    if (!QOpenGLContext::globalShareContext()) {
        auto *shared = new QOpenGLContext(QCoreApplication::instance());
        shared->create();
        qt_gl_set_global_share_context(shared);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    return new vb::WebEngineBrowserView(events);
}
