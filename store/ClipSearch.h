#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace vb {

class ClipStore;

// What clip search tests, in the order the search dialog offers it.
enum class SearchField { Text = 0, Name = 1, Window = 2, Url = 3, Comments = 4 };

struct ClipSearchQuery {
    SearchField field = SearchField::Text;
    QString text;
    // The category searched; nothing searches every category (the Trash
    // included).
    std::optional<qint64> categoryId;
};

// Clip search. The result is decided by one rule whatever way it is found:
//
// - Text: a clip matches when the search text, with a-z upper-cased, occurs
//   in its payload's plain text with a-z upper-cased (no other letter
//   folds); "%" and "_" are literal; an empty text matches nothing; a
//   picture (Type "Bitmap") never matches.
// - Name, Window, URL, Comments: the column is tested with SQL LIKE against
//   "%" + text + "%" (so "%" and "_" in the text are wildcards and the case
//   of A-Z is ignored); an empty text matches every clip whose column is
//   not NULL.
//
// Results are the matching clip ids, ascending (the table's own order).
//
// The plain way (Route::Scan) reads every clip of the scope, for Text every
// payload. Route::Auto asks the search index for candidates and lets the rule
// decide over them, so its result is the scan's row for row: the index
// folds case more widely than the rule (every candidate set it gives holds
// all the rule's matches) and is only asked for texts of at least three
// characters (a Text search) or with a run of three characters between
// wildcards (the others). Other texts, clips the index does not cover yet
// (below ClipStore::searchIndexedFrom()) and files without the index take
// the scan.
class ClipSearch {
public:
    enum class Route { Auto, Scan };
    // Called during a Text scan with the running count of rows tested.
    using Progress = std::function<void(qint64 rowsTested)>;

    explicit ClipSearch(ClipStore &store);

    QList<qint64> find(const ClipSearchQuery &query, Route route = Route::Auto,
                       const Progress &progress = {});

    // The first `limit` clips of find()'s result (the oldest matches), found
    // without looking further: a search whose matches are many shows its
    // first rows long before the whole result is known.
    QList<qint64> findOldest(const ClipSearchQuery &query, qint64 limit, Route route = Route::Auto,
                             const Progress &progress = {});

    // The newest `limit` clips a Text query finds, newest first: the first
    // `limit` of find()'s result read backwards, with clips of
    // `leftOutCategory` (and, with `hotkeyOnly`, clips without a hotkey)
    // passed over. It stops reading once it has them, so a few matches of a
    // common text come back at once however many clips hold it.
    QList<qint64> findNewest(const ClipSearchQuery &query, qint64 limit,
                             std::optional<qint64> leftOutCategory = std::nullopt,
                             bool hotkeyOnly = false);

    // The Text rule on one plain text.
    static bool textMatches(QStringView plainText, QStringView searchText);
    // True when `text` holds a character outside ASCII that lower-cases into
    // ASCII (as U+0130 and the Kelvin sign do): the index folds it into an
    // ASCII letter where the search rule keeps it apart, so an ASCII text
    // the index finds in such a clip must still be checked. The store keeps
    // the ids of these clips beside the index (CLIPSEARCHCHECK).
    static bool indexFoldsApart(QStringView text);
    // Whether Route::Auto can ask the index for this query's text.
    static bool indexServes(const ClipSearchQuery &query);

private:
    // `limit` ends each reading once it has that many clips; negative reads
    // to the end.
    QList<qint64> findUpTo(const ClipSearchQuery &query, Route route, const Progress &progress,
                           qint64 limit);
    QList<qint64> scanText(const ClipSearchQuery &query, qint64 below, const Progress &progress,
                           qint64 limit);
    QList<qint64> scanColumn(const ClipSearchQuery &query, qint64 below, qint64 limit);
    QList<qint64> indexedText(const ClipSearchQuery &query, qint64 from, qint64 limit);
    QList<qint64> indexedColumn(const ClipSearchQuery &query, qint64 from, qint64 limit);

    ClipStore &m_store;
};

} // namespace vb
