#pragma once

#include <QWebEnginePage>

namespace vb {

// A page of the web tab: follows only links to addresses the tab may open
// (WebBrowserTab::isAllowedAddress), so a page cannot start a custom
// scheme's handler; script errors stay silent.
class WebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override {}
};

} // namespace vb
