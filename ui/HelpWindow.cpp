/*
 * Builds the help window: a text browser showing the pages HelpPages loaded, a toolbar whose Back
 * and Forward follow the browser's history, and Index and Search tabs whose list items carry their
 * page target under kTargetRole. Every way of opening a page (Contents, the index, the search, a
 * clicked link) ends in the browser's source changing, which sourceChanged() turns into the window
 * title. m_pages must exist before the tabs are built, since they read its keywords and run its
 * search.
 */
#include "ui/HelpWindow.h"

#include "ui/AppIcon.h"
#include "ui/HelpPages.h"
#include "ui/HelpTopics.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace vb {

const QString HelpWindow::TitlePrefix = QStringLiteral("Vellumbox Help - ");

namespace {

// The item data role that holds a list item's target, read back by openItem().
constexpr int kTargetRole = Qt::UserRole;

QString s(const char16_t *text) {
    return QString::fromUtf16(text);
}

} // namespace

HelpWindow::HelpWindow(const QString &folder, const QStringList &searched, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_pages(std::make_unique<HelpPages>(folder)) {
    setObjectName(s(u"HelpWindow"));
    setWindowTitle(s(u"Vellumbox Help"));
    setWindowIcon(appIcon());
    setHelpTopic(this, HelpTopic::HelpWindow);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(s(u"helpBrowser"));
    // Links leave the help folder only through the desktop's browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // Relative links are resolved against the page shown, so "rules.html#x" clicked on a help
        // page points into the same folder.
        const QUrl resolved = m_browser->source().resolved(url);
        // Any local file stays in this browser, inside the help folder or not; every other scheme
        // goes to the desktop.
        if (resolved.isLocalFile())
            m_browser->setSource(resolved);
        else
            QDesktopServices::openUrl(resolved);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::sourceChanged);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(s(u"helpToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_backAction = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), s(u"Back"));
    m_backAction->setObjectName(s(u"helpBackAction"));
    m_backAction->setShortcut(QKeySequence::Back);
    m_backAction->setEnabled(false);
    connect(m_backAction, &QAction::triggered, m_browser, &QTextBrowser::backward);
    // The browser's history enables and disables the buttons, so they start disabled until there
    // is history to move through.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_backAction, &QAction::setEnabled);
    m_forwardAction =
        toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), s(u"Forward"));
    m_forwardAction->setObjectName(s(u"helpForwardAction"));
    m_forwardAction->setShortcut(QKeySequence::Forward);
    m_forwardAction->setEnabled(false);
    connect(m_forwardAction, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forwardAction, &QAction::setEnabled);
    m_homeAction =
        toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), s(u"Contents"));
    m_homeAction->setObjectName(s(u"helpHomeAction"));
    m_homeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(m_homeAction, &QAction::triggered, this,
            [this] { showTarget(HelpPages::ContentsPage); });

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(s(u"helpTabs"));
    // Both builders use m_pages, already made in the initializer list.
    buildIndexTab(tabs);
    buildSearchTab(tabs);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(m_browser);
    // Only the browser grows when the window widens; 220 and 680 are the starting widths of the
    // tabs and the browser.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    resize(900, 640);

    // With no folder the browser shows where the pages were sought and Contents is disabled;
    // showTarget() then only brings the window forward.
    if (folder.isEmpty()) {
        QString list;
        for (const QString &place : searched)
            list += s(u"<li>") + QDir::toNativeSeparators(place).toHtmlEscaped() + s(u"</li>");
        m_browser->setHtml(s(u"<h1>Help</h1><p>The help pages were not found. "
                             u"Vellumbox looked for them in:</p><ul>") +
                           list + s(u"</ul>"));
        m_homeAction->setEnabled(false);
    }
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::buildIndexTab(QTabWidget *tabs) {
    auto *page = new QWidget(tabs);
    m_indexFilter = new QLineEdit(page);
    m_indexFilter->setObjectName(s(u"indexFilter"));
    m_indexFilter->setPlaceholderText(s(u"Type a keyword"));
    m_indexList = new QListWidget(page);
    m_indexList->setObjectName(s(u"indexList"));
    for (const HelpPages::Keyword &keyword : m_pages->keywords()) {
        auto *item = new QListWidgetItem(keyword.text, m_indexList);
        item->setData(kTargetRole, keyword.target);
    }
    connect(m_indexFilter, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    // Enter opens the item filterIndex() last selected, if any.
    connect(m_indexFilter, &QLineEdit::returnPressed, this,
            [this] { openItem(m_indexList->currentItem()); });
    connect(m_indexList, &QListWidget::itemActivated, this, &HelpWindow::openItem);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_indexFilter);
    layout->addWidget(m_indexList, 1);
    tabs->addTab(page, s(u"Index"));
}

void HelpWindow::buildSearchTab(QTabWidget *tabs) {
    auto *page = new QWidget(tabs);
    m_searchBox = new QLineEdit(page);
    m_searchBox->setObjectName(s(u"searchBox"));
    m_searchBox->setPlaceholderText(s(u"Words to find"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchResults = new QListWidget(page);
    m_searchResults->setObjectName(s(u"searchResults"));
    connect(m_searchBox, &QLineEdit::textChanged, this, &HelpWindow::runSearch);
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] {
        // Enter opens the best match, the first row, in the order search() gave.
        if (m_searchResults->count() > 0)
            openItem(m_searchResults->item(0));
    });
    connect(m_searchResults, &QListWidget::itemActivated, this, &HelpWindow::openItem);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_searchBox);
    layout->addWidget(m_searchResults, 1);
    tabs->addTab(page, s(u"Search"));
}

void HelpWindow::showTarget(const QString &target) {
    if (!m_pages->folder().isEmpty()) {
        const QUrl url = m_pages->url(target);
        // The same page again still scrolls to the anchor asked for.
        if (url == m_browser->source() && url.hasFragment())
            m_browser->scrollToAnchor(url.fragment());
        else
            m_browser->setSource(url);
    }
    // showNormal() restores a minimized window before it is raised and activated.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

QString HelpWindow::currentTarget() const {
    // Empty also for any address outside the folder, such as the not-found page set with
    // setHtml().
    return m_pages->targetOf(m_browser->source());
}

void HelpWindow::sourceChanged(const QUrl &url) {
    const QString target = m_pages->targetOf(url);
    const QString page = target.section(u'#', 0, 0);
    // A page outside the folder shows its full address; inside it, the page's title, whatever its
    // anchor.
    setWindowTitle(TitlePrefix + (page.isEmpty() ? url.toString() : m_pages->title(page)));
}

void HelpWindow::filterIndex(const QString &text) {
    const QString typed = text.trimmed();
    for (int row = 0; row < m_indexList->count(); ++row) {
        QListWidgetItem *item = m_indexList->item(row);
        // Example: typing "co" selects the first keyword starting with "Co" or "co" and scrolls it
        // to the top; no item is hidden, and no match leaves the selection as it was. Empty text
        // matches the first item.
        if (item->text().startsWith(typed, Qt::CaseInsensitive)) {
            m_indexList->setCurrentItem(item);
            m_indexList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::openItem(QListWidgetItem *item) {
    // A null item, as when Enter is pressed with nothing selected, opens nothing.
    if (item)
        showTarget(item->data(kTargetRole).toString());
}

void HelpWindow::runSearch(const QString &query) {
    // Runs on each change of the box and rebuilds the list; a query with no words leaves it empty.
    m_searchResults->clear();
    for (const HelpPages::Match &match : m_pages->search(query)) {
        auto *item = new QListWidgetItem(match.title, m_searchResults);
        item->setData(kTargetRole, match.page);
    }
}

} // namespace vb
