#pragma once

#include <QString>

namespace vb {

// The address that posts a clip's page to the bookmarking service: the
// posting address, the user's name there ("delicious"), then "?url=",
// "&title=" and "&notes=" with the clip's URL, name and text, each
// percent-encoded as UTF-8 (so no value can add a parameter or change the
// address it is sent to).
class BookmarkPost {
public:
    static QString missingUserText();
    static QString address(const QString &postingAddress, const QString &user, const QString &url,
                           const QString &title, const QString &notes);
};

} // namespace vb
