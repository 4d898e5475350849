#pragma once

#include <QString>

namespace vb {

// The web addresses the program itself names: in the e-mail it sends, on
// the web tab's welcome page, and the bookmarking service it posts to unless
// "BookmarkURL" names another.
struct ProductLinks {
    static QString productSite() { return QStringLiteral("https://vellumbox.example/"); }
    static QString makerSite() { return QStringLiteral("https://torvex.example/"); }
    static QString supportPage() { return QStringLiteral("https://torvex.example/support/"); }
    static QString bookmarkPostingAddress() { return QStringLiteral("https://del.icio.us/"); }
};

} // namespace vb
