/*
 * Reads and inserts CATEGORIES rows through ClipStore, turning each cursor row into a
 * CategoryRecord of id, parent id, name and purge text.
 */
#include "categories/CategoryRecord.h"

#include "store/ClipStore.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Column positions are passed in because the queries differ: explicit column lists put them at 0
// to 3, while the SELECT * query looks them up by name.
CategoryRecord fromCursor(const Cursor &cursor, int id, int parent, int name, int purge) {
    return CategoryRecord{cursor.int64(id), cursor.int64(parent), cursor.text(name),
                          cursor.text(purge)};
}

} // namespace

std::optional<CategoryRecord> CategoryRecord::load(ClipStore &store, qint64 id) {
    Cursor cursor = store.query(u"SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES "
                                u"WHERE ROWID=?"_s,
                                {id});
    // No row with that ROWID gives nullopt rather than a record.
    if (!cursor.step())
        return std::nullopt;
    return fromCursor(cursor, 0, 1, 2, 3);
}

std::vector<CategoryRecord> CategoryRecord::all(ClipStore &store) {
    std::vector<CategoryRecord> rows;
    // SELECT * leaves the column order to the table, hence the lookups by name below; ROWID is
    // appended so it can be found by name too.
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

qint64 CategoryRecord::create(ClipStore &store, qint64 parentId, const QString &name) {
    // Every new category starts with purge code 'N00000'; the id returned is the store's last
    // insert id.
    store.execute(u"INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES(?, ?, 'N00000')"_s,
                  {parentId, name});
    return store.lastInsertId();
}

} // namespace vb
