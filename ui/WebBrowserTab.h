#pragma once

#include "tools/AddressHistory.h"
#include "ui/BrowserView.h"

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QVBoxLayout;

namespace vb {

class BrowserView;

// The viewer's "Web Browser" tab: a toolbar (Launch Clip URL, Back,
// Forward, the address box, Stop, Refresh, full view), the browser and a
// status line.
//
// The browser (Qt WebEngine) is created on first need, not with the
// window, so a user who never opens the tab pays nothing for it; the start
// page ("index.html", written when missing) loads then. When the engine
// cannot be created the tab reports unavailable() once and does nothing
// more; the window then drops the tab.
//
// Every finished navigation puts its address into the address box and, the
// first time, into "_history" (whose lines fill the box's list). Only web
// and local-file addresses are opened; any other scheme, typed or clicked
// in a page, is refused. HTML shown by showUntrustedHtml() runs no scripts
// and loads nothing from anywhere.
class WebBrowserTab final : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowserTab(const QString &dataDirectory, QWidget *parent = nullptr);
    ~WebBrowserTab() override;

    // Whether this build and this system can run the engine at all (its
    // helper process is installed). Cheap; creates nothing.
    static bool engineInstalled();

    // Creates the browser if it is not there yet; false when it cannot be.
    bool ensureBrowser();
    bool isBrowserCreated() const { return m_browser != nullptr; }
    bool isAvailable() const { return !m_failed; }

    // Opens `address` (web, file or about:blank only); false when refused.
    bool navigate(const QString &address);
    // Shows `html` with scripts off and every load from elsewhere refused.
    void showUntrustedHtml(const QString &html);
    void back();
    void forward();
    void stop();
    void reload();

    QString addressText() const;
    QString statusText() const;
    QString currentAddress() const;
    QComboBox *addressBox() const { return m_addressBox; }
    QAction *launchClipUrlAction() const { return m_launchClipUrl; }
    BrowserView *browser() const { return m_browser.get(); }
    // "Delete Web History": the list empties (the file is gone already).
    void clearAddressList();
    // The history file's lines into the address box's list.
    void reloadAddressList();

    static bool isAllowedAddress(const QUrl &url);

Q_SIGNALS:
    void unavailable();
    void fullViewRequested();
    void launchClipUrlRequested();
    // A navigation finished (successfully or not).
    void navigationFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolbar();
    void loadFinished(bool ok);
    void setStatus(const QString &text);
    // The engine module's entry point; nothing when it cannot be loaded.
    static CreateBrowserView loadEngine();

    QString m_dataDirectory;
    AddressHistory m_history;
    QToolBar *m_toolbar = nullptr;
    QAction *m_launchClipUrl = nullptr;
    QComboBox *m_addressBox = nullptr;
    QLabel *m_status = nullptr;
    QVBoxLayout *m_layout = nullptr;
    std::unique_ptr<BrowserView> m_browser;
    bool m_failed = false;
};

} // namespace vb
