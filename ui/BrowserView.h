#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace vb {

// The browser engine behind the web tab, as the tab uses it. The engine
// (Qt WebEngine) lives in a module of its own that is loaded only when the
// tab is first needed, so the program neither maps nor initialises it
// otherwise; this interface is all the tab knows of it.
class BrowserView {
public:
    struct Events {
        std::function<void()> loadStarted;
        std::function<void(int percent)> loadProgress;
        // A navigation of the ordinary pages ended.
        std::function<void(bool ok)> loadFinished;
        // Untrusted HTML (showUntrustedHtml) finished loading.
        std::function<void(bool ok)> untrustedLoaded;
        // Whether a page may follow a link to `url`.
        std::function<bool(const QUrl &url)> allowNavigation;
    };

    virtual ~BrowserView() = default;

    // The widget to place in the tab; owned by the view.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    // Shows `html` with scripts off and every load from elsewhere refused.
    virtual void showUntrustedHtml(const QString &html) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual void toPlainText(const std::function<void(const QString &)> &receiver) const = 0;
};

// The module's one entry point: a new view with its events, or nullptr.
using CreateBrowserView = BrowserView *(*)(const BrowserView::Events &events);

} // namespace vb
