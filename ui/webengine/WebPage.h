#pragma once

#include <QWebEnginePage>

#include <functional>

namespace vb {

// A page of the web tab: follows only links the tab allows, so a page
// cannot start a custom scheme's handler; script errors stay silent.
class WebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    WebPage(QWebEngineProfile *profile, std::function<bool(const QUrl &)> allow,
            QObject *parent = nullptr)
        : QWebEnginePage(profile, parent)
        , m_allow(std::move(allow)) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override {}

private:
    std::function<bool(const QUrl &)> m_allow;
};

} // namespace vb
