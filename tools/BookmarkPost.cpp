/*
 * Builds the bookmark-posting address by appending the user name and three query values, each
 * percent-encoded, to the posting address, which is used exactly as given.
 */
#include "tools/BookmarkPost.h"

#include <QUrl>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

// Every character outside the unreserved set becomes %XX of its UTF-8 bytes, so "a b&c" gives
// "a%20b%26c".
QString encoded(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString BookmarkPost::missingUserText() {
    return u"Enter your user name at the bookmarking service in the settings (Tools/Options, "
           u"Internet tab) before posting a bookmark."_s;
}

QString BookmarkPost::address(const QString &postingAddress, const QString &user,
                              const QString &url, const QString &title, const QString &notes) {
    return postingAddress + encoded(user) + u"?url="_s + encoded(url) + u"&title="_s +
           encoded(title) + u"&notes="_s + encoded(notes);
}

} // namespace vb
