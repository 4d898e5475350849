#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vb {

class ClipListController;
class ClipListModel;
class ClipListView;
class ClipViewer;
class Core;
class UrlLauncher;
class WebBrowserTab;

// What the web commands work with; everything must outlive them.
struct WebCommandsContext {
    Core &core;
    ClipViewer &viewer;
    ClipListView &list;
    ClipListModel &model;
    UrlLauncher &launcher;
    QWidget *parent;
    std::function<void(const QString &text)> showInformation;
    // Opens an address as Launch URL does (web tab or desktop browser).
    std::function<void(const QString &address)> launchUrl;
};

// The viewer's "Web Browser" tab and the commands that use it: addresses
// opened in the tab ("URLLaunch" 1), Launch Clip URL, View as HTML, and
// posting the selected clip's page to the bookmarking service.
//
// The tab is added to the viewer when the engine is installed; the browser
// inside it is created on first need. When it cannot be created the tab is
// removed, addresses go to the desktop's browser from then on and
// browserLost() is emitted.
class WebCommands final : public QObject {
    Q_OBJECT
public:
    explicit WebCommands(WebCommandsContext context, QObject *parent = nullptr);
    ~WebCommands() override;

    WebBrowserTab *tab() const { return m_tab; }
    bool isBrowserAvailable() const;

    // The posting address: the "BookmarkURL" setting, else the service's own.
    QString bookmarkPostingAddress() const;

    // -- commands --
    // "View as &HTML": the comments when they mention HTML, else the
    // editor's text, shown in the web tab as untrusted content.
    void viewAsHtml();
    // "Launch Clip URL": the selected clip's address in the web tab,
    // whatever "URLLaunch" says; the tab is not switched.
    void launchClipUrl();
    // Post bookmark.
    void postBookmark();
    // Launch URL through the web tab: navigates and brings the tab to the front.
    void openInWebTab(const QString &address);

Q_SIGNALS:
    void browserLost();
    void fullViewRequested();

private:
    void dropTab();
    QString selectedCell(int column) const;

    WebCommandsContext m_context;
    WebBrowserTab *m_tab = nullptr;
};

} // namespace vb
