/*
 * Supplies the web tab's start page. welcomeHtml splices the three ProductLinks addresses into
 * fixed HTML. ensure writes that page into the data directory only when no file of that name
 * exists there yet.
 */
#include "tools/WebStartPage.h"

#include "tools/ProductLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vb {

QByteArray WebStartPage::welcomeHtml() {
    const QByteArray product = ProductLinks::productSite().toUtf8();
    const QByteArray maker = ProductLinks::makerSite().toUtf8();
    const QByteArray support = ProductLinks::supportPage().toUtf8();
    return "<html><head><title>Welcome to Vellumbox</title></head><body>\r\n"
           "<h2><font face=\"Arial\" color=\"navy\">Welcome to Vellumbox</font></h2>\r\n"
           "<p><font face=\"Arial\" size=\"2\">Thank you for choosing Vellumbox.</font></p>\r\n"
           "<ul>\r\n"
           "<li><a href=\"" +
           product + "\">Vellumbox web site</a></li>\r\n<li><a href=\"" + maker +
           "\">Torvex web site</a></li>\r\n<li><a href=\"" + support +
           "\">Torvex support</a></li>\r\n"
           "</ul></body></html>\r\n";
}

QString WebStartPage::ensure(const QString &dataDirectory) {
    const QString path = QDir(dataDirectory).filePath(fileName());
    // An existing file is returned untouched, whatever it holds.
    if (QFileInfo::exists(path))
        return path;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves a half-written page.
    QSaveFile file(path);
    const QByteArray html = welcomeHtml();
    // A failed open, a short write or a failed commit each give an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.commit())
        return {};
    return path;
}

} // namespace vb
