#pragma once

#include <QString>

namespace vb {

// The web tab's start page, "index.html" in the data directory: written
// with the welcome page when it is missing, kept as it is otherwise (the
// user may have replaced it).
class WebStartPage {
public:
    static QString fileName() { return QStringLiteral("index.html"); }
    // The welcome page: eight lines of HTML.
    static QByteArray welcomeHtml();
    // The page's path, written first if missing; empty when it cannot be written.
    static QString ensure(const QString &dataDirectory);
};

} // namespace vb
