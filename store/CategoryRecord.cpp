/*
 * Implements CategoryRecord's statements on the CATEGORIES table through ClipStore's query and
 * execute. Each read steps a Cursor, and fromCursor turns the current row into a record from four
 * column indexes: either fixed positions from an explicit select list, or indexes looked up by
 * column name. Each write binds its values. create picks the new row's id itself instead of
 * leaving it to SQLite.
 */
#include "store/CategoryRecord.h"

#include "store/ClipStore.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Takes the column positions as arguments, so the fixed-order selects (0, 1, 2, 3) and all()'s
// name-based lookup can share it.
CategoryRecord fromCursor(const Cursor &cursor, int id, int parent, int name, int purge) {
    return CategoryRecord{cursor.int64(id), cursor.int64(parent), cursor.text(name),
                          cursor.text(purge)};
}

} // namespace

std::optional<CategoryRecord> CategoryRecord::load(ClipStore &store, qint64 id) {
    Cursor cursor = store.query(u"SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES "
                                u"WHERE ROWID=?"_s,
                                {id});
    if (!cursor.step())
        return std::nullopt;
    // The select list fixes the order: ROWID, ParentID, CatName, PurgeOpts.
    return fromCursor(cursor, 0, 1, 2, 3);
}

std::vector<CategoryRecord> CategoryRecord::all(ClipStore &store) {
    std::vector<CategoryRecord> rows;
    // Selects every column and looks up each index by name once, before stepping, so the columns'
    // order in the table does not matter.
    Cursor cursor = store.query(u"SELECT *, ROWID FROM Categories ORDER BY ROWID;"_s);
    const int id = cursor.columnIndex(u"ROWID"_s);
    const int parent = cursor.columnIndex(u"PARENTID"_s);
    const int name = cursor.columnIndex(u"CATNAME"_s);
    const int purge = cursor.columnIndex(u"PURGEOPTS"_s);
    while (cursor.step())
        rows.push_back(fromCursor(cursor, id, parent, name, purge));
    return rows;
}

std::vector<CategoryRecord> CategoryRecord::allByName(ClipStore &store) {
    std::vector<CategoryRecord> rows;
    Cursor cursor = store.query(u"SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES "
                                u"ORDER BY CATNAME"_s);
    while (cursor.step())
        rows.push_back(fromCursor(cursor, 0, 1, 2, 3));
    return rows;
}

// Top is the larger of the highest category ROWID and the highest CatID in CLIPDATA, with an empty
// table counting as 0. For example, categories up to 5 and clips filed under 9 give Top 9, so the
// new id is 10; two empty tables give 1. At the int64 maximum the CASE yields NULL, and SQLite
// then picks the ROWID itself.
qint64 CategoryRecord::create(ClipStore &store, qint64 parentId, const QString &name) {
    // A new category never takes the id of clips still filed under a
    // deleted one (a deletion whose clips go in the background, or rows
    // another tool left): they would show up in it. SQLite alone would give
    // the last deleted category's id again.
    store.execute(u"INSERT INTO CATEGORIES (ROWID, PARENTID, CATNAME, PURGEOPTS) "
                  "SELECT CASE WHEN Top < 9223372036854775807 THEN Top + 1 END, ?, ?, 'N00000' "
                  "FROM (SELECT max(ifnull((SELECT max(ROWID) FROM CATEGORIES), 0), "
                  "ifnull((SELECT max(CatID) FROM CLIPDATA), 0)) AS Top)"_s,
                  {parentId, name});
    return store.lastInsertId();
}

CategoryRecord::Presence CategoryRecord::presence(ClipStore &store, qint64 id) {
    Cursor cursor = store.query(u"SELECT ROWID FROM Categories WHERE ROWID=?"_s, {id});
    // An invalid cursor means the statement could not be prepared. That is reported apart from a
    // missing row.
    if (!cursor.isValid())
        return Presence::Unknown;
    return cursor.step() ? Presence::Present : Presence::Absent;
}

std::optional<qint64> CategoryRecord::findTopLevel(ClipStore &store, const QString &name) {
    Cursor cursor =
        store.query(u"SELECT ROWID FROM Categories WHERE ParentId=0 AND CATNAME=?"_s, {name});
    if (!cursor.step())
        return std::nullopt;
    // There is no ORDER BY, so among duplicate names this is whichever row SQLite steps to first.
    return cursor.int64(0);
}

QString CategoryRecord::nameOf(ClipStore &store, qint64 id) {
    Cursor cursor = store.query(u"SELECT CATNAME FROM CATEGORIES WHERE ROWID=?"_s, {id});
    return cursor.step() ? cursor.text(0) : QString();
}

void CategoryRecord::rename(ClipStore &store, qint64 id, const QString &name) {
    store.execute(u"UPDATE CATEGORIES SET CatName=? WHERE ROWID=?"_s, {name, id});
}

void CategoryRecord::setParent(ClipStore &store, qint64 id, qint64 parentId) {
    store.execute(u"UPDATE CATEGORIES SET ParentID=? WHERE ROWID=?"_s, {parentId, id});
}

std::optional<QString> CategoryRecord::purgeOptsOf(ClipStore &store, qint64 id) {
    Cursor cursor = store.query(u"SELECT PURGEOPTS FROM CATEGORIES WHERE ROWID=?"_s, {id});
    if (!cursor.step())
        return std::nullopt;
    return cursor.text(0);
}

void CategoryRecord::setPurgeOpts(ClipStore &store, qint64 id, const QString &code) {
    store.execute(u"UPDATE CATEGORIES SET PURGEOPTS=? WHERE ROWID=?"_s, {code, id});
}

QHash<qint64, QString> CategoryRecord::allPurgeOpts(ClipStore &store) {
    QHash<qint64, QString> codes;
    Cursor cursor = store.query(u"SELECT PURGEOPTS, ROWID FROM CATEGORIES"_s);
    // The columns are read in reverse of the select list: ROWID is column 1 and PURGEOPTS is
    // column 0.
    while (cursor.step())
        codes.insert(cursor.int64(1), cursor.text(0));
    return codes;
}

void CategoryRecord::removeAll(ClipStore &store, const QList<qint64> &ids) {
    // All the ids go in as one bound parameter, and SQLite's json_each expands it, so one
    // statement serves any number of ids.
    store.execute(u"DELETE FROM CATEGORIES WHERE ROWID IN (SELECT value FROM json_each(?))"_s,
                  {idListParameter(ids)});
}

} // namespace vb
