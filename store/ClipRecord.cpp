/*
 * Turns CLIPDATA rows into ClipRecord values through a Cursor. Columns finds each column's
 * position by name once per query, fromCursor reads the current row through those positions, and
 * load runs a one-row query by ROWID and reads it with the one-argument fromCursor.
 */
#include "store/ClipRecord.h"

#include "store/ClipStore.h"
#include "store/Cursor.h"

namespace vb {

// Only 1 and 2 name an action; every other stored number gives CopyOnly.
HotkeyAction hotkeyActionFromInt(qint64 value) {
    switch (value) {
    case 1:
        return HotkeyAction::Paste;
    case 2:
        return HotkeyAction::SendKeys;
    default:
        return HotkeyAction::CopyOnly;
    }
}

ClipRecord::Columns::Columns(const Cursor &cursor)
    : id(cursor.columnIndex(QStringLiteral("ROWID")))
    , catId(cursor.columnIndex(QStringLiteral("CatID")))
    , name(cursor.columnIndex(QStringLiteral("Name")))
    , size(cursor.columnIndex(QStringLiteral("Size")))
    , sizeText(size)
    , date(cursor.columnIndex(QStringLiteral("Date")))
    , window(cursor.columnIndex(QStringLiteral("Window")))
    , type(cursor.columnIndex(QStringLiteral("Type")))
    , url(cursor.columnIndex(QStringLiteral("URL")))
    , notes(cursor.columnIndex(QStringLiteral("Notes")))
    , hotkeyChars(cursor.columnIndex(QStringLiteral("HotkeyChars")))
    , hotkeyAction(cursor.columnIndex(QStringLiteral("HotkeyAction"))) {}

ClipRecord ClipRecord::fromCursor(const Cursor &cursor) {
    return fromCursor(cursor, Columns(cursor));
}

// `columns` must come from a cursor over the same query; positions found in another column list
// would read the wrong fields.
ClipRecord ClipRecord::fromCursor(const Cursor &cursor, const Columns &columns) {
    ClipRecord record;
    record.id = cursor.int64(columns.id);
    record.catId = cursor.int64(columns.catId);
    record.name = cursor.text(columns.name);
    record.size = cursor.int64(columns.size);
    record.sizeText = cursor.text(columns.sizeText);
    record.date = cursor.text(columns.date);
    record.window = cursor.text(columns.window);
    record.type = cursor.text(columns.type);
    record.url = cursor.text(columns.url);
    record.notes = cursor.text(columns.notes);
    record.hotkeyChars = cursor.text(columns.hotkeyChars);
    record.hotkeyAction = hotkeyActionFromInt(cursor.int64(columns.hotkeyAction));
    return record;
}

std::optional<ClipRecord> ClipRecord::load(ClipStore &store, qint64 id) {
    // SELECT * does not include the implicit rowid of a table without an integer primary key, so
    // ROWID is selected explicitly for Columns to find.
    Cursor cursor = store.query(QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE ROWID=?"), {id});
    // No row for this id gives nothing, not an empty record.
    if (!cursor.step())
        return std::nullopt;
    return fromCursor(cursor);
}

} // namespace vb
