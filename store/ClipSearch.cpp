#include "store/ClipSearch.h"

#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/RtfReader.h"

#include <limits>

namespace vb {

namespace {

constexpr qint64 kEverything = std::numeric_limits<qint64>::max();
// The trigram index finds nothing for fewer characters.
constexpr qsizetype kIndexedLength = 3;

QString upperAZ(QStringView text) {
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar c : text)
        *out++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    return result;
}

// The tested column: one of four fixed names, never text from the user.
QString columnOf(SearchField field) {
    switch (field) {
    case SearchField::Name:
        return QStringLiteral("NAME");
    case SearchField::Window:
        return QStringLiteral("WINDOW");
    case SearchField::Url:
        return QStringLiteral("URL");
    case SearchField::Comments:
        return QStringLiteral("NOTES");
    case SearchField::Text:
        break;
    }
    return QStringLiteral("NAME");
}

// The index's column for a field.
QString indexColumnOf(SearchField field) {
    switch (field) {
    case SearchField::Name:
        return QStringLiteral("Name");
    case SearchField::Window:
        return QStringLiteral("Window");
    case SearchField::Url:
        return QStringLiteral("URL");
    case SearchField::Comments:
        return QStringLiteral("Notes");
    case SearchField::Text:
        break;
    }
    return QStringLiteral("Body");
}

qsizetype characterCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()))
            ++count;
    }
    return count;
}

QString likePattern(const QString &text) {
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// An FTS5 phrase: the text in double quotes, its own double quotes doubled.
// Within a phrase every other character is literal.
QString phraseOf(const QString &text) {
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The third column of an index reading: whether the rule must be applied to
// the clip's indexed text. For a text of ASCII characters the index's match
// is the rule's (both fold A-Z alike, and a trigram phrase is an exact run
// of characters) except in clips whose text lower-cases other characters
// into ASCII: only those are checked. Any other text is checked in every
// clip found.
QString checkColumnFor(QStringView searchText) {
    return isAscii(searchText) ? QStringLiteral("EXISTS (SELECT 1 FROM CLIPSEARCHCHECK k WHERE "
                                                "k.ClipID=s.rowid)")
                               : QStringLiteral("1");
}

// The rule on the text the index holds for a clip: the plain text the scan
// would make from its payload, so no payload is read.
bool indexedTextMatches(ClipStore &store, qint64 clipId, const QString &upperNeedle) {
    Cursor body =
        store.query(QStringLiteral("SELECT Body FROM CLIPSEARCH WHERE rowid=?"), {clipId});
    return body.step() && upperAZ(body.text(0)).contains(upperNeedle);
}

// Takes the index's candidates (rows: id, type, whether the index's text
// must be checked) that the rule keeps, in the cursor's order, into `ids`
// until it holds `limit` (a negative one: all of them); true when it does.
bool takeIndexedMatches(ClipStore &store, Cursor &cursor, const QString &upperNeedle,
                        QList<qint64> &ids, qint64 limit) {
    while (cursor.step()) {
        if (clipTypeFromName(cursor.text(1)) == ClipType::Bitmap)
            continue;
        const qint64 id = cursor.int64(0);
        if (cursor.int64(2) != 0 && !indexedTextMatches(store, id, upperNeedle))
            continue;
        ids.append(id);
        if (limit >= 0 && ids.size() >= limit)
            return true;
    }
    return false;
}

} // namespace

ClipSearch::ClipSearch(ClipStore &store)
    : m_store(store) {}

bool ClipSearch::textMatches(QStringView plainText, QStringView searchText) {
    if (searchText.isEmpty())
        return false;
    return upperAZ(plainText).contains(upperAZ(searchText));
}

bool ClipSearch::indexFoldsApart(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || QChar::isSurrogate(c))
            continue;
        if (QChar::toLower(char32_t(c)) < 0x80 || QChar::toCaseFolded(char32_t(c)) < 0x80)
            return true;
    }
    return false;
}

bool ClipSearch::indexServes(const ClipSearchQuery &query) {
    // A NUL ends a text for parts of SQLite; such a search takes the scan.
    if (query.text.contains(QChar(0)))
        return false;
    if (query.field == SearchField::Text)
        return characterCount(query.text) >= kIndexedLength;
    // LIKE wildcards split the pattern into runs of literal characters; the
    // index needs a run of three.
    qsizetype run = 0;
    for (qsizetype i = 0; i < query.text.size(); ++i) {
        const QChar c = query.text[i];
        if (c == u'%' || c == u'_') {
            run = 0;
            continue;
        }
        if (!c.isLowSurrogate())
            ++run;
        if (run >= kIndexedLength)
            return true;
    }
    return false;
}

QList<qint64> ClipSearch::find(const ClipSearchQuery &query, Route route,
                               const Progress &progress) {
    return findUpTo(query, route, progress, -1);
}

QList<qint64> ClipSearch::findOldest(const ClipSearchQuery &query, qint64 limit, Route route,
                                     const Progress &progress) {
    if (limit <= 0)
        return {};
    return findUpTo(query, route, progress, limit);
}

QList<qint64> ClipSearch::findUpTo(const ClipSearchQuery &query, Route route,
                                   const Progress &progress, qint64 limit) {
    const bool text = query.field == SearchField::Text;
    if (text && query.text.isEmpty())
        return {};
    const bool useIndex = route == Route::Auto && m_store.hasSearchIndex() && indexServes(query);
    // Ids from `from` up come from the index; those below it are scanned.
    const qint64 from = useIndex ? m_store.searchIndexedFrom() : kEverything;
    QList<qint64> ids =
        text ? scanText(query, from, progress, limit) : scanColumn(query, from, limit);
    if (useIndex && (limit < 0 || ids.size() < limit)) {
        const qint64 rest = limit < 0 ? -1 : limit - ids.size();
        ids += text ? indexedText(query, from, rest) : indexedColumn(query, from, rest);
    }
    return ids;
}

QList<qint64> ClipSearch::findNewest(const ClipSearchQuery &query, qint64 limit,
                                     std::optional<qint64> leftOutCategory, bool hotkeyOnly) {
    QList<qint64> ids;
    if (limit <= 0 || query.text.isEmpty())
        return ids;
    const bool useIndex = m_store.hasSearchIndex() && indexServes(query);
    const qint64 from = useIndex ? m_store.searchIndexedFrom() : kEverything;
    const QString needle = upperAZ(query.text);
    // The conditions both readings share, on the clip's columns.
    QString scope;
    SqlParams scopeParams;
    if (query.categoryId) {
        scope += QStringLiteral(" AND c.CATID=?");
        scopeParams.push_back(*query.categoryId);
    }
    if (leftOutCategory) {
        scope += QStringLiteral(" AND c.CATID<>?");
        scopeParams.push_back(*leftOutCategory);
    }
    if (hotkeyOnly)
        scope += QStringLiteral(" AND c.HotKeyChars<>''");
    // Ids from `from` up are in the index, and newer than the rest. Rows:
    // id, type, and whether the index's text must be checked.
    if (useIndex) {
        SqlParams params{phraseOf(query.text), from};
        params.insert(params.end(), scopeParams.begin(), scopeParams.end());
        Cursor cursor = m_store.query(
            QStringLiteral("SELECT c.ROWID, c.Type, ") + checkColumnFor(query.text) +
                QStringLiteral(" FROM CLIPSEARCH s CROSS JOIN CLIPDATA c ON c.ROWID=s.rowid "
                               "WHERE s.Body MATCH ? AND s.rowid>=?") +
                scope + QStringLiteral(" ORDER BY s.rowid DESC"),
            params);
        if (takeIndexedMatches(m_store, cursor, needle, ids, limit))
            return ids;
    }
    // Rows: id, type, payload.
    if (from > 0) {
        SqlParams params{from};
        params.insert(params.end(), scopeParams.begin(), scopeParams.end());
        Cursor cursor =
            m_store.query(QStringLiteral("SELECT c.ROWID, c.Type, (SELECT ITEM FROM BLOBS WHERE "
                                         "ClipID=c.ROWID) FROM CLIPDATA c WHERE c.ROWID<?") +
                              scope + QStringLiteral(" ORDER BY c.ROWID DESC"),
                          params);
        while (cursor.step()) {
            if (clipTypeFromName(cursor.text(1)) == ClipType::Bitmap)
                continue;
            if (!upperAZ(RtfReader::plainText(cursor.blob(2))).contains(needle))
                continue;
            ids.append(cursor.int64(0));
            if (ids.size() >= limit)
                break;
        }
    }
    return ids;
}

QList<qint64> ClipSearch::scanText(const ClipSearchQuery &query, qint64 below,
                                   const Progress &progress, qint64 limit) {
    QList<qint64> ids;
    if (below <= 0)
        return ids;
    qint64 tested = 0;
    SqlParams params{below};
    QString sql = QStringLiteral(
        "SELECT ROWID, Type, (SELECT ITEM FROM BLOBS WHERE ClipID=CLIPDATA.ROWID) FROM CLIPDATA "
        "WHERE ROWID<?");
    if (query.categoryId) {
        sql += QStringLiteral(" AND CATID=?");
        params.push_back(*query.categoryId);
    }
    sql += QStringLiteral(" ORDER BY ROWID");
    const QString needle = upperAZ(query.text);
    Cursor cursor = m_store.query(sql, params);
    while (cursor.step()) {
        ++tested;
        if (clipTypeFromName(cursor.text(1)) == ClipType::Bitmap)
            continue;
        if (progress)
            progress(tested);
        const QString plain = RtfReader::plainText(cursor.blob(2));
        if (upperAZ(plain).contains(needle)) {
            ids.append(cursor.int64(0));
            if (ids.size() == limit)
                break;
        }
    }
    return ids;
}

QList<qint64> ClipSearch::scanColumn(const ClipSearchQuery &query, qint64 below, qint64 limit) {
    QList<qint64> ids;
    if (below <= 0)
        return ids;
    SqlParams params{likePattern(query.text), below};
    QString sql = QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE ") + columnOf(query.field) +
                  QStringLiteral(" LIKE ? AND ROWID<?");
    if (query.categoryId) {
        sql += QStringLiteral(" AND CATID=?");
        params.push_back(*query.categoryId);
    }
    sql += QStringLiteral(" ORDER BY ROWID LIMIT ?");
    params.push_back(limit);
    Cursor cursor = m_store.query(sql, params);
    while (cursor.step())
        ids.append(cursor.int64(0));
    return ids;
}

QList<qint64> ClipSearch::indexedText(const ClipSearchQuery &query, qint64 from, qint64 limit) {
    QList<qint64> ids;
    const QString needle = upperAZ(query.text);
    SqlParams params{phraseOf(query.text), from};
    QString sql = QStringLiteral("SELECT c.ROWID, c.Type, ") + checkColumnFor(query.text) +
                  QStringLiteral(" FROM CLIPSEARCH s CROSS JOIN CLIPDATA c ON c.ROWID=s.rowid "
                                 "WHERE s.Body MATCH ? AND s.rowid>=?");
    if (query.categoryId) {
        sql += QStringLiteral(" AND c.CATID=?");
        params.push_back(*query.categoryId);
    }
    sql += QStringLiteral(" ORDER BY s.rowid");
    Cursor cursor = m_store.query(sql, params);
    takeIndexedMatches(m_store, cursor, needle, ids, limit);
    return ids;
}

QList<qint64> ClipSearch::indexedColumn(const ClipSearchQuery &query, qint64 from, qint64 limit) {
    QList<qint64> ids;
    const QString column = columnOf(query.field);
    // The index proposes the clips whose column holds every run of three or
    // more characters between the wildcards (it folds case at least as
    // widely as LIKE); the clip's own column decides with LIKE. Only row ids
    // are read from the index.
    QStringList phrases;
    const QString indexColumn = indexColumnOf(query.field);
    QString run;
    const auto endRun = [&] {
        if (characterCount(run) >= kIndexedLength)
            phrases << phraseOf(run);
        run.clear();
    };
    for (const QChar c : query.text) {
        if (c == u'%' || c == u'_')
            endRun();
        else
            run += c;
    }
    endRun();
    SqlParams params{phrases.join(QStringLiteral(" AND ")), likePattern(query.text), from};
    // Both column names are fixed texts, never the user's.
    QString sql = QStringLiteral("SELECT c.ROWID FROM CLIPSEARCH s CROSS JOIN CLIPDATA c ON "
                                 "c.ROWID=s.rowid WHERE s.") +
                  indexColumn + QStringLiteral(" MATCH ?1 AND c.") + column +
                  QStringLiteral(" LIKE ?2 AND s.rowid>=?3");
    params.push_back(limit);
    if (query.categoryId) {
        sql += QStringLiteral(" AND c.CATID=?5");
        params.push_back(*query.categoryId);
    }
    sql += QStringLiteral(" ORDER BY s.rowid LIMIT ?4");
    Cursor cursor = m_store.query(sql, params);
    while (cursor.step())
        ids.append(cursor.int64(0));
    return ids;
}

} // namespace vb
