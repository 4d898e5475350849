/*
 * Reads and writes CLIPDATA rows and keeps the rows that belong to each clip in step with them:
 * BLOBS payloads, CLIPDAYS rows when m_dayTable is set, and CLIPSEARCH and CLIPSEARCHCHECK rows
 * when m_searchIndex is set. A write that touches more than one table runs inside a
 * StoreTransaction and commits only after its last statement. Lists of ids go to SQLite as one
 * JSON array parameter that json_each expands, so a statement's text never grows with the list.
 * The readers step a Cursor and hand each row to the caller's visitor, or gather the rows into a
 * list.
 */
#include "store/ClipStore.h"

#include "store/ClipRecord.h"
#include "store/StoreTransaction.h"

#include <sqlite3.h>

// ClipStore's calls on clip rows (CLIPDATA and the payloads that go with
// them). The connection, statement and payload machinery is in ClipStore.cpp.

namespace vb {

bool ClipStore::clipExists(qint64 clipId) {
    Cursor cursor = query(QStringLiteral("SELECT 1 FROM CLIPDATA WHERE ROWID=?"), {clipId});
    return cursor.step();
}

// The existence check runs inside the transaction, so the clip cannot vanish between the test and
// the writes. An unknown id returns false before anything is written. The old BLOBS rows go before
// rewritePayload writes the new ones, and SIZE becomes the byte count of the new payload.
bool ClipStore::replacePayload(qint64 clipId, QByteArrayView bytes) {
    StoreTransaction transaction(*this);
    if (!clipExists(clipId))
        return false;
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=?"), {clipId});
    rewritePayload(clipId, bytes);
    execute(QStringLiteral("UPDATE CLIPDATA SET SIZE=? WHERE ROWID=?"),
            {qint64(bytes.size()), clipId});
    // The index text is built from the bytes passed in, not read back. The type is read again
    // because it decides whether the clip has searchable text. A missing row passes an empty type.
    if (m_searchIndex) {
        Cursor type = query(QStringLiteral("SELECT Type FROM CLIPDATA WHERE ROWID=?"), {clipId});
        indexClip(clipId, type.step() ? type.text(0) : QString(), bytes);
    }
    transaction.commit();
    return true;
}

// reindexClip reads the new type and the stored payload again, inside the same transaction as the
// update.
void ClipStore::setClipType(qint64 clipId, const QString &typeText) {
    StoreTransaction transaction(*this);
    execute(QStringLiteral("UPDATE CLIPDATA SET Type=? WHERE ROWID=?"), {typeText, clipId});
    // Whether the clip has searchable text depends on its type.
    reindexClip(clipId);
    transaction.commit();
}

// No row gives a null QString, the same as a clip with no notes.
QString ClipStore::notesOf(qint64 clipId) {
    Cursor cursor = query(QStringLiteral("SELECT NOTES FROM CLIPDATA WHERE ROWID=?"), {clipId});
    return cursor.step() ? cursor.text(0) : QString();
}

bool ClipStore::setNotes(qint64 clipId, const QString &notes) {
    StoreTransaction transaction(*this);
    execute(QStringLiteral("UPDATE CLIPDATA SET Notes=? WHERE ROWID=?"), {notes, clipId});
    // sqlite3_changes counts the rows changed by the UPDATE just run, so 0 means no clip has this
    // id. Only then is the index left alone and false returned.
    const bool changed = sqlite3_changes(mainHandle()) > 0;
    if (changed)
        reindexClipColumns(clipId);
    transaction.commit();
    return changed;
}

// A single UPDATE with no StoreTransaction and no index work: CatID is not one of CLIPSEARCH's
// columns.
void ClipStore::moveClip(qint64 clipId, qint64 categoryId) {
    execute(QStringLiteral("UPDATE CLIPDATA SET CATID=? WHERE ROWID=?"), {categoryId, clipId});
}

void ClipStore::deleteClip(qint64 clipId) {
    StoreTransaction transaction(*this);
    // A one-element id list lets the single delete share unindexClips with deleteClips.
    unindexClips(idListParameter({clipId}));
    if (m_dayTable)
        execute(QStringLiteral("DELETE FROM CLIPDAYS WHERE ClipID=?"), {clipId});
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=?"), {clipId});
    execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID=?"), {clipId});
    transaction.commit();
}

qint64 ClipStore::removeStrayPayloads() {
    // The stray rows are found in the ClipID index and CLIPDATA's rowids
    // alone: a DELETE with the test in its own WHERE walks the BLOBS table
    // itself, reading every payload page of the file (seconds for a million
    // clips, at every start).
    execute(QStringLiteral("DELETE FROM BLOBS WHERE ROWID IN (SELECT ROWID FROM BLOBS WHERE "
                           "ClipID IS NULL OR ClipID NOT IN (SELECT ROWID FROM CLIPDATA))"));
    // sqlite3_changes64 gives the number of BLOBS rows the DELETE just removed.
    return sqlite3_changes64(mainHandle());
}

void ClipStore::deleteClips(const QList<qint64> &clipIds) {
    // An empty list returns before a transaction is opened or any statement is run.
    if (clipIds.isEmpty())
        return;
    const SqlValue ids = idListParameter(clipIds);
    StoreTransaction transaction(*this);
    unindexClips(ids);
    if (m_dayTable)
        execute(
            QStringLiteral("DELETE FROM CLIPDAYS WHERE ClipID IN (SELECT value FROM json_each(?))"),
            {ids});
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID IN (SELECT value FROM json_each(?))"),
            {ids});
    execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID IN (SELECT value FROM json_each(?))"),
            {ids});
    transaction.commit();
}

bool ClipStore::categoriesHoldClips(const QList<qint64> &categoryIds) {
    Cursor cursor = query(QStringLiteral("SELECT 1 FROM CLIPDATA WHERE CATID IN "
                                         "(SELECT value FROM json_each(?)) LIMIT 1"),
                          {idListParameter(categoryIds)});
    return cursor.step();
}

// Every dependent DELETE finds its clips through CLIPDATA's CatID, so CLIPDATA is deleted last.
// Deleting it first would leave those subqueries empty and leave the index, day and payload rows
// behind.
void ClipStore::deleteClipsOfCategories(const QList<qint64> &categoryIds) {
    const SqlValue ids = idListParameter(categoryIds);
    StoreTransaction transaction(*this);
    // The index rows are deleted here directly, not through unindexClips, because the list holds
    // category ids, not clip ids.
    if (m_searchIndex) {
        execute(QStringLiteral("DELETE FROM CLIPSEARCH WHERE rowid IN (SELECT ROWID FROM CLIPDATA "
                               "WHERE CATID IN (SELECT value FROM json_each(?)))"),
                {ids});
        execute(QStringLiteral("DELETE FROM CLIPSEARCHCHECK WHERE ClipID IN (SELECT ROWID FROM "
                               "CLIPDATA WHERE CATID IN (SELECT value FROM json_each(?)))"),
                {ids});
    }
    if (m_dayTable)
        execute(QStringLiteral("DELETE FROM CLIPDAYS WHERE ClipID IN (SELECT ROWID FROM CLIPDATA "
                               "WHERE CATID IN (SELECT value FROM json_each(?)))"),
                {ids});
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID IN (SELECT ROWID FROM CLIPDATA WHERE "
                           "CATID IN (SELECT value FROM json_each(?)))"),
            {ids});
    execute(QStringLiteral("DELETE FROM CLIPDATA WHERE CatID IN (SELECT value FROM json_each(?))"),
            {ids});
    transaction.commit();
}

void ClipStore::forEachClipNewestFirst(
    const std::function<void(qint64 clipId, qint64 categoryId)> &visit) {
    // Rows come highest ROWID first.
    Cursor cursor = query(QStringLiteral("SELECT ROWID, CATID FROM CLIPDATA ORDER BY ROWID DESC"));
    while (cursor.step())
        visit(cursor.int64(0), cursor.int64(1));
}

void ClipStore::forEachClipOfAgePurgedCategory(
    const std::function<void(const QString &date, qint64 clipId, const QString &purgeOpts)>
        &visit) {
    // Only categories whose PURGEOPTS begins with 'D' join in. The visitor gets the clip's DATE
    // text as stored and the category's whole PURGEOPTS string.
    Cursor cursor = query(QStringLiteral(
        "SELECT CLIPDATA.DATE, CLIPDATA.ROWID, CATEGORIES.PURGEOPTS, CATEGORIES.ROWID "
        "FROM CLIPDATA, CATEGORIES WHERE CLIPDATA.CATID=CATEGORIES.ROWID "
        "AND substr(CATEGORIES.PURGEOPTS, 1, 1)='D'"));
    while (cursor.step())
        visit(cursor.text(0), cursor.int64(1), cursor.text(2));
}

QList<ClipStore::ClipHeading> ClipStore::newestClipNames(qint64 limit) {
    QList<ClipHeading> clips;
    Cursor cursor = query(
        QStringLiteral("SELECT NAME,ROWID FROM CLIPDATA ORDER BY ROWID DESC LIMIT ?"), {limit});
    // The heading's third field stays empty; newestClips fills it with the type.
    while (cursor.step())
        clips.append({cursor.int64(1), cursor.text(0), QString()});
    return clips;
}

void ClipStore::forEachClipHotkey(const std::function<void(const ClipHotkey &)> &visit) {
    Cursor cursor = query(QStringLiteral(
        "SELECT HotKeyChars, HotKeyAction, ROWID FROM CLIPDATA WHERE HotKeyChars<>''"));
    while (cursor.step())
        visit({cursor.int64(2), cursor.text(0), cursor.int64(1)});
}

void ClipStore::forEachClipOfCategory(qint64 categoryId, bool withHotkeyOnly,
                                      const std::function<void(const ClipRecord &)> &visit) {
    Cursor cursor =
        query(withHotkeyOnly ? QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE CATID=? AND "
                                              "HotKeyChars<>'' ORDER BY ROWID DESC")
                             : QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE CATID=? "
                                              "ORDER BY ROWID DESC"),
              {categoryId});
    visitClipRecords(cursor, visit);
}

// Ids are read in chunks of 500, and each chunk is sorted by ROWID on its own. For example, 1200
// ids run as chunks 0–499, 500–999 and 1000–1199, so the output ascends only within a chunk. A
// chunk whose statement cannot be prepared ends the walk, and the chunks already visited stay
// visited.
void ClipStore::forEachClipWithIds(const QList<qint64> &clipIds,
                                   const std::function<void(const ClipRecord &)> &visit) {
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < clipIds.size(); from += kChunk) {
        Cursor cursor = query(QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE ROWID IN (SELECT "
                                             "value FROM json_each(?)) ORDER BY ROWID"),
                              {idListParameter(clipIds.mid(from, kChunk))});
        if (!cursor.isValid())
            return;
        visitClipRecords(cursor, visit);
    }
}

void ClipStore::visitClipRecords(Cursor &cursor,
                                 const std::function<void(const ClipRecord &)> &visit) {
    // An invalid cursor visits nothing, so the caller sees the same result as an empty list.
    if (!cursor.isValid())
        return;
    // A list shows neither notes nor the size's text; a long one is read
    // faster without them.
    ClipRecord::Columns columns(cursor);
    columns.notes = -1;
    columns.sizeText = -1;
    while (cursor.step())
        visit(ClipRecord::fromCursor(cursor, columns));
}

void ClipStore::forEachClipDateOfCategory(
    qint64 categoryId, const std::function<void(qint64 clipId, const QString &date)> &visit) {
    Cursor cursor =
        query(QStringLiteral("SELECT ROWID, DATE FROM CLIPDATA WHERE CATID=?"), {categoryId});
    while (cursor.step())
        visit(cursor.int64(0), cursor.text(1));
}

QList<ClipStore::ClipHeading> ClipStore::newestClips(qint64 limit,
                                                     std::optional<qint64> leftOutCategory) {
    QList<ClipHeading> clips;
    // The excluded category is filtered before LIMIT, so up to limit clips from the other
    // categories come back.
    Cursor cursor = leftOutCategory
                        ? query(QStringLiteral("SELECT ROWID, Name, Type FROM CLIPDATA WHERE "
                                               "CatID<>? ORDER BY ROWID DESC LIMIT ?"),
                                {*leftOutCategory, limit})
                        : query(QStringLiteral("SELECT ROWID, Name, Type FROM CLIPDATA "
                                               "ORDER BY ROWID DESC LIMIT ?"),
                                {limit});
    while (cursor.step())
        clips.append({cursor.int64(0), cursor.text(1), cursor.text(2)});
    return clips;
}

qint64 ClipStore::clipCount() {
    Cursor cursor = query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
    // If the count produces no row, 0 is returned.
    return cursor.step() ? cursor.int64(0) : 0;
}

std::optional<qint64> ClipStore::clipWithHotkey(const QString &hotkeyChars) {
    // The comparison is exact. With no ORDER BY, if several clips share the characters, which id
    // comes back is not fixed.
    Cursor cursor =
        query(QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE HotkeyChars=?"), {hotkeyChars});
    if (!cursor.step())
        return std::nullopt;
    return cursor.int64(0);
}

void ClipStore::updateClipProperties(const ClipRecord &clip) {
    StoreTransaction transaction(*this);
    // All six property columns are written from the record. Type, Size, Date and CatID are left as
    // they are.
    execute(QStringLiteral("UPDATE CLIPDATA SET Name=?, Window=?, URL=?, Notes=?, HotkeyChars=?, "
                           "HotkeyAction=? WHERE ROWID=?"),
            {clip.name, clip.window, clip.url, clip.notes, clip.hotkeyChars,
             qint64(clip.hotkeyAction), clip.id});
    // Only an index row that already exists gets the new columns; it commits with the update.
    reindexClipColumns(clip.id);
    transaction.commit();
}

} // namespace vb
