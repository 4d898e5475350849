#pragma once

#include "ui/BrowserView.h"

class QWebEngineProfile;
class QWebEngineView;

namespace vb {

class WebPage;

// The web tab's browser over Qt WebEngine: one view with the ordinary page
// (the default profile) and, for untrusted HTML, a page of an off-the-record
// profile of its own that runs no scripts and loads nothing from elsewhere.
class WebEngineBrowserView final : public BrowserView {
public:
    explicit WebEngineBrowserView(const Events &events);
    ~WebEngineBrowserView() override;

    QWidget *widget() override;
    void load(const QUrl &url) override;
    void showUntrustedHtml(const QString &html) override;
    void back() override;
    void forward() override;
    void stop() override;
    void reload() override;
    QUrl url() const override;
    QString title() const override;
    void toPlainText(const std::function<void(const QString &)> &receiver) const override;

private:
    void useTrustedPage();

    Events m_events;
    QWebEngineView *m_view = nullptr;
    WebPage *m_page = nullptr;
    QWebEngineProfile *m_untrustedProfile = nullptr;
    WebPage *m_untrustedPage = nullptr;
};

} // namespace vb
