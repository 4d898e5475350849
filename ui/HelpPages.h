#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vb {

// The pages of a help folder: their titles and texts for the search, and
// the keywords of its index page.
class HelpPages {
public:
    static const QString ContentsPage; // "contents.html"
    static const QString IndexPage;    // "index.html"

    // The help folder the program reads: the installed one,
    // <program dir>/../share/vellumbox/help, when it holds the contents
    // page; otherwise the source tree's, for a program run from its build
    // tree; empty when neither holds the pages.
    static QString findFolder();
    // The folders findFolder() tries, in order.
    static QStringList candidateFolders();

    struct Keyword {
        QString text;
        QString target; // a page, with an optional "#anchor"
    };
    struct Match {
        QString page;
        QString title;
        int score = 0;
    };

    // Reads every page of `folder` (its *.html files).
    explicit HelpPages(const QString &folder);

    const QString &folder() const { return m_folder; }
    // The page file names, sorted.
    QStringList pages() const;
    // A page's <title>; the file name when it has none.
    QString title(const QString &page) const;
    // The index page's entries (its list items' links), in their order.
    const QList<Keyword> &keywords() const { return m_keywords; }
    // The address of a target ("page.html" or "page.html#anchor").
    QUrl url(const QString &target) const;
    // The target of an address inside this folder ("page.html#anchor");
    // empty for any other address.
    QString targetOf(const QUrl &url) const;

    // The pages whose text holds every word of `query` (letter case
    // ignored), best first: words in the title count most, then the words
    // found side by side as typed, then how often each occurs. An empty
    // query finds nothing.
    QList<Match> search(const QString &query) const;

private:
    struct Page {
        QString file;
        QString title;
        QString text; // plain text, lower case
    };

    QString m_folder;
    QList<Page> m_pages;
    QList<Keyword> m_keywords;
};

} // namespace vb
