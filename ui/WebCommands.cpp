/*
 * Wires the viewer's web tab into the application when the engine is installed, and runs the
 * commands that use it. Construction adds the tab, marks the browser available in core, routes the
 * launcher's in-tab opens to openInWebTab, and leaves creating the browser until the viewer shows
 * the tab. If the tab reports unavailable, dropTab undoes each of those steps, after which m_tab
 * is null and every command returns early.
 */
#include "ui/WebCommands.h"

#include "core/Core.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "tools/BookmarkPost.h"
#include "tools/ProductLinks.h"
#include "tools/UrlLauncher.h"
#include "ui/ClipListModel.h"
#include "ui/ClipListView.h"
#include "ui/ClipViewer.h"
#include "ui/WebBrowserTab.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace vb {

using namespace Qt::StringLiterals;

WebCommands::WebCommands(WebCommandsContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context)) {
    // Without the engine no tab is made and m_tab stays null.
    if (!WebBrowserTab::engineInstalled()) {
        m_context.core.setWebBrowserAvailable(false);
        return;
    }
    m_tab = new WebBrowserTab(m_context.core.dataDirectory());
    m_context.viewer.addWebTab(m_tab);
    m_context.core.setWebBrowserAvailable(true);
    m_context.launcher.setWebTab([this](const QString &address) { openInWebTab(address); });
    connect(&m_context.viewer, &ClipViewer::webTabShown, m_tab, &WebBrowserTab::ensureBrowser);
    // Queued, so dropTab runs after the tab's emit has returned rather than deleting the tab
    // inside its own signal.
    connect(m_tab, &WebBrowserTab::unavailable, this, &WebCommands::dropTab, Qt::QueuedConnection);
    connect(m_tab, &WebBrowserTab::fullViewRequested, this, &WebCommands::fullViewRequested);
    connect(m_tab, &WebBrowserTab::launchClipUrlRequested, this, &WebCommands::launchClipUrl);
}

WebCommands::~WebCommands() = default;

bool WebCommands::isBrowserAvailable() const {
    return m_tab && m_tab->isAvailable();
}

void WebCommands::dropTab() {
    if (!m_tab)
        return;
    m_context.viewer.removeWebTab();
    // Clearing the callback and the in-tab flag sends later Launch URL requests to the desktop's
    // browser.
    m_context.launcher.setWebTab({});
    m_context.launcher.setLaunchInWebTab(false);
    m_context.core.setWebBrowserAvailable(false);
    m_tab->deleteLater();
    m_tab = nullptr;
    Q_EMIT browserLost();
}

// No selection (row -1) gives an empty string, and so does a cell that holds only whitespace.
QString WebCommands::selectedCell(int column) const {
    const int row = m_context.list.firstSelectedRow();
    if (row < 0)
        return {};
    return m_context.model.index(row, column).data().toString().trimmed();
}

void WebCommands::openInWebTab(const QString &address) {
    // The tab comes to the front only when navigate accepts the address; a refused scheme leaves
    // the current tab showing.
    if (!m_tab || !m_tab->navigate(address))
        return;
    m_context.viewer.showTab(ClipViewer::WebTab);
}

void WebCommands::launchClipUrl() {
    const QString url = selectedCell(ClipListModel::Url);
    if (m_tab && !url.isEmpty())
        m_tab->navigate(url);
}

void WebCommands::viewAsHtml() {
    if (!isBrowserAvailable())
        return;
    const QString comments = m_context.viewer.comments()->toPlainText();
    // Comments reading "see html" are shown as they are; with empty comments the editor's "a\nb"
    // is shown as "a\r\nb".
    const QString source = !comments.isEmpty() && comments.contains(u"HTML"_s, Qt::CaseInsensitive)
                               ? comments
                               : m_context.viewer.editor()->toPlainText().replace(u'\n', u"\r\n"_s);
    m_tab->showUntrustedHtml(source);
    if (m_tab)
        m_context.viewer.showTab(ClipViewer::WebTab);
}

QString WebCommands::bookmarkPostingAddress() const {
    QString configured;
    // When the setting cannot be read, configured stays empty and the service's own address is
    // used.
    try {
        configured = m_context.core.settings().get(u"BookmarkURL"_s).trimmed();
    } catch (const StoreError &) {
        // An unreadable setting means the service's own address.
    }
    return configured.isEmpty() ? ProductLinks::bookmarkPostingAddress() : configured;
}

void WebCommands::postBookmark() {
    const QString user = m_context.core.held().delicious;
    // Without a user name the information text is shown and nothing is launched.
    if (user.isEmpty()) {
        m_context.showInformation(BookmarkPost::missingUserText());
        return;
    }
    m_context.launchUrl(BookmarkPost::address(
        bookmarkPostingAddress(), user, selectedCell(ClipListModel::Url),
        selectedCell(ClipListModel::Name), m_context.viewer.editor()->toPlainText()));
}

} // namespace vb
