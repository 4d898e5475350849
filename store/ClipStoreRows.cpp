#include "store/ClipStore.h"

#include "store/StoreTransaction.h"

#include <sqlite3.h>

// ClipStore's calls on clip rows (CLIPDATA and the payloads that go with
// them). The connection, statement and payload machinery is in ClipStore.cpp.

namespace vb {

bool ClipStore::clipExists(qint64 clipId) {
    Cursor cursor = query(QStringLiteral("SELECT 1 FROM CLIPDATA WHERE ROWID=?"), {clipId});
    return cursor.step();
}

bool ClipStore::replacePayload(qint64 clipId, QByteArrayView bytes) {
    StoreTransaction transaction(*this);
    if (!clipExists(clipId))
        return false;
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=?"), {clipId});
    rewritePayload(clipId, bytes);
    execute(QStringLiteral("UPDATE CLIPDATA SET SIZE=? WHERE ROWID=?"),
            {qint64(bytes.size()), clipId});
    transaction.commit();
    return true;
}

void ClipStore::setClipType(qint64 clipId, const QString &typeText) {
    execute(QStringLiteral("UPDATE CLIPDATA SET Type=? WHERE ROWID=?"), {typeText, clipId});
}

QString ClipStore::notesOf(qint64 clipId) {
    Cursor cursor = query(QStringLiteral("SELECT NOTES FROM CLIPDATA WHERE ROWID=?"), {clipId});
    return cursor.step() ? cursor.text(0) : QString();
}

bool ClipStore::setNotes(qint64 clipId, const QString &notes) {
    execute(QStringLiteral("UPDATE CLIPDATA SET Notes=? WHERE ROWID=?"), {notes, clipId});
    return sqlite3_changes(mainHandle()) > 0;
}

void ClipStore::moveClip(qint64 clipId, qint64 categoryId) {
    execute(QStringLiteral("UPDATE CLIPDATA SET CATID=? WHERE ROWID=?"), {categoryId, clipId});
}

void ClipStore::deleteClip(qint64 clipId) {
    StoreTransaction transaction(*this);
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID=?"), {clipId});
    execute(QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID=?"), {clipId});
    transaction.commit();
}

qint64 ClipStore::removeStrayPayloads() {
    // Reads only the ClipID index and CLIPDATA's rowids, not the payloads.
    execute(QStringLiteral("DELETE FROM BLOBS WHERE ClipID IS NULL OR ClipID NOT IN "
                           "(SELECT ROWID FROM CLIPDATA)"));
    return sqlite3_changes64(mainHandle());
}

void ClipStore::deleteClips(const QList<qint64> &clipIds) {
    if (clipIds.isEmpty())
        return;
    const SqlValue ids = idListParameter(clipIds);
    StoreTransaction transaction(*this);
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

void ClipStore::deleteClipsOfCategories(const QList<qint64> &categoryIds) {
    const SqlValue ids = idListParameter(categoryIds);
    StoreTransaction transaction(*this);
    execute(QStringLiteral("DELETE FROM BLOBS WHERE CLIPID IN (SELECT ROWID FROM CLIPDATA WHERE "
                           "CATID IN (SELECT value FROM json_each(?)))"),
            {ids});
    execute(QStringLiteral("DELETE FROM CLIPDATA WHERE CatID IN (SELECT value FROM json_each(?))"),
            {ids});
    transaction.commit();
}

void ClipStore::forEachClipNewestFirst(
    const std::function<void(qint64 clipId, qint64 categoryId)> &visit) {
    Cursor cursor = query(QStringLiteral("SELECT ROWID, CATID FROM CLIPDATA ORDER BY ROWID DESC"));
    while (cursor.step())
        visit(cursor.int64(0), cursor.int64(1));
}

void ClipStore::forEachClipOfAgePurgedCategory(
    const std::function<void(const QString &date, qint64 clipId, const QString &purgeOpts)>
        &visit) {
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

} // namespace vb
