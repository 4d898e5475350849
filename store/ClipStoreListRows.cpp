#include "store/ClipStore.h"

#include "store/ClipRecord.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"

// ClipStore's reads for a clip list that holds only its clips' ids: the ids
// of a category, the rows of one page, one column for a sort; and the move
// of a whole selection in one statement.

namespace vb {

namespace {

// How many ids one statement binds when a list's column is read by ids.
constexpr size_t kColumnChunk = 20000;

SqlValue idList(std::span<const qint64> ids) {
    QString list;
    list.reserve(static_cast<qsizetype>(ids.size()) * 8 + 2);
    list += u'[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += u']';
    return list;
}

// The statement texts are fixed per column: the column name is never data.
QString columnName(ClipStore::ListColumn column) {
    switch (column) {
    case ClipStore::ListColumn::Name:
        return QStringLiteral("Name");
    case ClipStore::ListColumn::Size:
        return QStringLiteral("Size");
    case ClipStore::ListColumn::Date:
        return QStringLiteral("Date");
    case ClipStore::ListColumn::Window:
        return QStringLiteral("Window");
    case ClipStore::ListColumn::Type:
        return QStringLiteral("Type");
    case ClipStore::ListColumn::Url:
        return QStringLiteral("URL");
    case ClipStore::ListColumn::HotkeyChars:
        return QStringLiteral("HotKeyChars");
    }
    return QStringLiteral("Name");
}

void visitColumn(Cursor &cursor, ClipStore::ListColumn column,
                 const ClipStore::ListColumnVisitor &visit) {
    const QStringView none;
    if (column == ClipStore::ListColumn::Size) {
        while (cursor.step())
            visit(cursor.int64(0), none, cursor.int64(1));
    } else {
        while (cursor.step())
            visit(cursor.int64(0), cursor.textView(1), 0);
    }
}

// The first column of every row, as ids. A million ids fill blocks that
// are joined once at the end, so the ids are never copied as a growing
// vector would copy them.
std::vector<qint64> readIds(Cursor &cursor) {
    constexpr size_t kBlock = 1 << 16;
    std::vector<std::vector<qint64>> full;
    std::vector<qint64> block;
    block.reserve(kBlock);
    while (cursor.step()) {
        block.push_back(cursor.int64(0));
        if (block.size() == kBlock) {
            full.push_back(std::move(block));
            block = {};
            block.reserve(kBlock);
        }
    }
    if (full.empty())
        return block;
    std::vector<qint64> ids;
    ids.reserve(full.size() * kBlock + block.size());
    for (const std::vector<qint64> &each : full)
        ids.insert(ids.end(), each.cbegin(), each.cend());
    ids.insert(ids.end(), block.cbegin(), block.cend());
    return ids;
}

} // namespace

std::vector<qint64> ClipStore::clipIdsOfCategory(qint64 categoryId, bool withHotkeyOnly) {
    Cursor cursor =
        query(withHotkeyOnly ? QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? AND "
                                              "HotKeyChars<>'' ORDER BY ROWID DESC")
                             : QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? "
                                              "ORDER BY ROWID DESC"),
              {categoryId});
    return readIds(cursor);
}

std::vector<qint64> ClipStore::newestClipIdsOfCategory(qint64 categoryId, bool withHotkeyOnly,
                                                       qint64 limit) {
    Cursor cursor =
        query(withHotkeyOnly ? QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? AND "
                                              "HotKeyChars<>'' ORDER BY ROWID DESC LIMIT ?")
                             : QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? "
                                              "ORDER BY ROWID DESC LIMIT ?"),
              {categoryId, limit});
    return readIds(cursor);
}

std::vector<qint64> ClipStore::clipIdsOfCategoryBelow(qint64 categoryId, bool withHotkeyOnly,
                                                      qint64 belowId) {
    Cursor cursor =
        query(withHotkeyOnly ? QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? AND "
                                              "ROWID<? AND HotKeyChars<>'' ORDER BY ROWID DESC")
                             : QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? AND "
                                              "ROWID<? ORDER BY ROWID DESC"),
              {categoryId, belowId});
    // The rest of a list read here must not pass for an empty rest: a
    // statement that cannot be prepared (the file locked past the wait) fails.
    if (!cursor.isValid())
        throw StoreError(m_main.isOpen() ? m_main.errorMessage()
                                         : QStringLiteral("The database is not open."));
    return readIds(cursor);
}

void ClipStore::forEachClipOfPage(std::span<const qint64> clipIds,
                                  const std::function<void(const ClipRecord &)> &visit) {
    if (clipIds.empty())
        return;
    Cursor cursor = query(QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE ROWID IN (SELECT "
                                         "value FROM json_each(?))"),
                          {idList(clipIds)});
    visitClipRecords(cursor, visit);
}

void ClipStore::forEachListColumnOfCategory(qint64 categoryId, bool withHotkeyOnly,
                                            ListColumn column, const ListColumnVisitor &visit,
                                            size_t listedRows) {
    // The span of ids bounds the table's rows from above (two index-end
    // look-ups, not a count). A list holding at least a third of it reads
    // the table in id order and skips other categories' rows: that costs
    // one step per row, where the category index costs an index step and a
    // table look-up per row. Either way the same rows come in the same order.
    bool walkTable = false;
    if (listedRows > 0) {
        Cursor span = query(QStringLiteral(
            "SELECT (SELECT max(ROWID) FROM CLIPDATA) - (SELECT min(ROWID) FROM CLIPDATA) + 1"));
        walkTable = span.step() && static_cast<qint64>(listedRows) * 3 >= span.int64(0);
    }
    const QString sql =
        QStringLiteral("SELECT ROWID, %1 FROM CLIPDATA%3 WHERE CatID=?%2 "
                       "ORDER BY ROWID")
            .arg(columnName(column),
                 withHotkeyOnly ? QStringLiteral(" AND HotKeyChars<>''") : QString(),
                 walkTable ? QStringLiteral(" NOT INDEXED") : QString());
    Cursor cursor = query(sql, {categoryId});
    visitColumn(cursor, column, visit);
}

void ClipStore::forEachListColumnWithIds(std::span<const qint64> ascendingIds, ListColumn column,
                                         const ListColumnVisitor &visit) {
    const QString sql = QStringLiteral("SELECT ROWID, %1 FROM CLIPDATA WHERE ROWID IN (SELECT "
                                       "value FROM json_each(?)) ORDER BY ROWID")
                            .arg(columnName(column));
    for (size_t from = 0; from < ascendingIds.size(); from += kColumnChunk) {
        Cursor cursor = query(sql, {idList(ascendingIds.subspan(
                                       from, std::min(kColumnChunk, ascendingIds.size() - from)))});
        if (!cursor.isValid())
            return;
        visitColumn(cursor, column, visit);
    }
}

void ClipStore::moveClips(std::span<const qint64> clipIds, qint64 categoryId) {
    if (clipIds.empty())
        return;
    StoreTransaction transaction(*this);
    execute(QStringLiteral("UPDATE CLIPDATA SET CatID=? WHERE ROWID IN (SELECT value FROM "
                           "json_each(?))"),
            {categoryId, idList(clipIds)});
    transaction.commit();
}

} // namespace vb
