#pragma once

#include <QList>
#include <QStringView>

namespace vb {

class ClipStore;

// The text search over clip bodies done the plain way: every clip's payload
// is read and its plain text tested, one clip after another. A clip matches
// when the search text, with a-z upper-cased, occurs in its plain text with
// a-z upper-cased (no other letter folds); an empty text matches nothing; a
// picture (Type "Bitmap") never matches; every category is searched, the
// Trash included. Used by the command line's --search; the indexed clip
// search, once it is in, gives the same answer faster and takes its place.
class ClipTextScan {
public:
    // The matching clips' ids, ascending. Throws StoreError when a row or a
    // payload cannot be read.
    static QList<qint64> find(ClipStore &store, QStringView searchText);
    // The rule on one plain text.
    static bool textMatches(QStringView plainText, QStringView searchText);
};

} // namespace vb
