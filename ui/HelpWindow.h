#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QUrl;

namespace vb {

class HelpPages;

// The help window: the pages of a help folder in a browser with Back,
// Forward and Contents, beside an index of keywords and a search over the
// pages' texts. Its title names the page shown ("Vellumbox Help - " and the
// page's title). Pages are HTML files of the folder; links to other
// addresses open in the desktop's browser.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    static const QString TitlePrefix; // "Vellumbox Help - "

    // `folder` empty: the pages were not found; the window says where it
    // looked (`searched`).
    HelpWindow(const QString &folder, const QStringList &searched, QWidget *parent = nullptr);
    ~HelpWindow() override;

    // Shows a page ("page.html" or "page.html#anchor") and brings the
    // window forward.
    void showTarget(const QString &target);
    // The page shown, with its anchor when it was opened at one; empty
    // before the first page.
    QString currentTarget() const;

private:
    void buildIndexTab(QTabWidget *tabs);
    void buildSearchTab(QTabWidget *tabs);
    void sourceChanged(const QUrl &url);
    void filterIndex(const QString &text);
    void openItem(QListWidgetItem *item);
    void runSearch(const QString &query);

    std::unique_ptr<HelpPages> m_pages;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_indexFilter = nullptr;
    QListWidget *m_indexList = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QListWidget *m_searchResults = nullptr;
    QAction *m_backAction = nullptr;
    QAction *m_forwardAction = nullptr;
    QAction *m_homeAction = nullptr;
};

} // namespace vb
