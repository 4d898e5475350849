/*
 * Loads every HTML page of a help folder once, keeping each page's file name, title and lower-case
 * plain text, plus the links of the index page's list items. The constructor does all the reading;
 * pages(), title(), url(), targetOf() and search() then work only on that held copy, so a page
 * changed on disk later is not seen. The static candidateFolders() and findFolder() choose the
 * folder before any object is made.
 */
#include "ui/HelpPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>

namespace vb {

const QString HelpPages::ContentsPage = QStringLiteral("contents.html");
const QString HelpPages::IndexPage = QStringLiteral("index.html");

namespace {

// An unreadable file gives an empty string, so its page still enters the list, titled by its file
// name and with no text to match.
QString readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The links of the list items of a page, in document order.
QList<HelpPages::Keyword> listLinks(const QTextDocument &document) {
    QList<HelpPages::Keyword> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.textList())
            continue;
        // One link may be split into fragments by formatting inside it.
        bool linkOpen = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) {
                linkOpen = false;
                continue;
            }
            // Example: <a href="x.html">Copy <b>all</b></a> yields the fragments "Copy " and "all"
            // with the same href; the second is appended to the first, giving one keyword "Copy
            // all" after trimming. Two links side by side with different hrefs stay separate.
            if (linkOpen && links.last().target == format.anchorHref())
                links.last().text += fragment.text();
            else
                links.append({fragment.text(), format.anchorHref()});
            linkOpen = true;
        }
    }
    for (HelpPages::Keyword &link : links)
        link.text = link.text.trimmed();
    return links;
}

} // namespace

QStringList HelpPages::candidateFolders() {
    QStringList folders;
    // The data folder is installed relative to the prefix, except when the
    // build was configured with an absolute one.
    const QString installed = QStringLiteral(VB_HELP_INSTALL_DIR);
    const QString programDir = QCoreApplication::applicationDirPath();
    // A relative install path with no known program folder adds nothing, leaving only the source
    // folder.
    if (QDir::isAbsolutePath(installed))
        folders << installed;
    else if (!programDir.isEmpty())
        folders << QDir::cleanPath(programDir + QStringLiteral("/../") + installed);
    folders << QStringLiteral(VB_HELP_SOURCE_DIR);
    return folders;
}

QString HelpPages::findFolder() {
    for (const QString &folder : candidateFolders()) {
        // A folder counts only when it holds the contents page; no other page is checked.
        if (QFileInfo(QDir(folder).filePath(ContentsPage)).isFile())
            return folder;
    }
    return {};
}

HelpPages::HelpPages(const QString &folder)
    : m_folder(folder) {
    const QDir dir(folder);
    // Sorted by name, so m_pages and pages() keep file-name order.
    const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QTextDocument document;
        document.setHtml(readText(dir.filePath(file)));
        QString title = document.metaInformation(QTextDocument::DocumentTitle).trimmed();
        if (title.isEmpty())
            title = file;
        // The text is lowered once here so each search compares lower-case words without
        // converting the page again.
        m_pages.append({file, title, document.toPlainText().toLower()});
        if (file == IndexPage)
            m_keywords = listLinks(document);
    }
}

QStringList HelpPages::pages() const {
    QStringList files;
    for (const Page &page : m_pages)
        files << page.file;
    return files;
}

QString HelpPages::title(const QString &page) const {
    for (const Page &entry : m_pages) {
        if (entry.file == page)
            return entry.title;
    }
    return page;
}

QUrl HelpPages::url(const QString &target) const {
    // Example: "rules.html#picker" gives hash 10, left(10) is "rules.html" and the fragment is
    // "picker". Without a '#', left(-1) keeps the whole target.
    const qsizetype hash = target.indexOf(u'#');
    QUrl address = QUrl::fromLocalFile(QDir(m_folder).filePath(target.left(hash)));
    if (hash >= 0)
        address.setFragment(target.mid(hash + 1));
    return address;
}

QString HelpPages::targetOf(const QUrl &url) const {
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    // Only files directly in the help folder match; a file in a subfolder or anywhere else gives
    // an empty target.
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QDir(m_folder).absolutePath()))
        return {};
    return url.hasFragment() ? file.fileName() + u'#' + url.fragment() : file.fileName();
}

QList<HelpPages::Match> HelpPages::search(const QString &query) const {
    static const QRegularExpression separators(QStringLiteral("[^\\w.+-]+"));
    // Runs of characters other than word characters, '.', '+' and '-' split the query: "Copy,
    // paste!" gives "copy" and "paste".
    const QStringList words = query.toLower().split(separators, Qt::SkipEmptyParts);
    QList<Match> matches;
    if (words.isEmpty())
        return matches;
    for (const Page &page : m_pages) {
        // The index names every subject; the pages it points to are the answers.
        if (page.file == IndexPage)
            continue;
        int score = 0;
        bool all = true;
        const QString title = page.title.toLower();
        for (const QString &word : words) {
            // count() counts substrings, so "cat" also scores inside "category".
            const auto count = static_cast<int>(page.text.count(word));
            if (count == 0) {
                all = false;
                break;
            }
            // Example: a word seen 3 times and also in the title adds 103; a second word seen
            // twice and not in the title adds 2.
            score += count + (title.contains(word) ? 100 : 0);
        }
        if (!all)
            continue;
        // The words side by side, as typed, say most about a page.
        if (words.size() > 1)
            score += 50 * static_cast<int>(page.text.count(words.join(u' ')));
        matches.append({page.file, page.title, score});
    }
    // Higher scores first; equal scores in ascending order of title.
    std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        return a.score != b.score ? a.score > b.score : a.title < b.title;
    });
    return matches;
}

} // namespace vb
