/*
 * Runs the SQL behind removing many clips. clipIdsOfCategories takes the ids up front,
 * deleteClipsFiledIn deletes one batch of them, and refileClips moves what a stopped removal left.
 * Each id list is sent as one JSON array parameter through idListParameter and expanded with
 * json_each, so a list of any length binds as a single value. The two later steps check CatID
 * against the category list again, so a clip moved since its id was taken keeps its place.
 */
#include "store/ClipRemovalRows.h"

#include "store/ClipStore.h"
#include "store/StoreTransaction.h"

namespace vb {

QList<qint64> ClipRemovalRows::clipIdsOfCategories(ClipStore &store,
                                                   const QList<qint64> &categoryIds) {
    QList<qint64> ids;
    Cursor cursor =
        store.query(QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID IN (SELECT value "
                                   "FROM json_each(?)) ORDER BY ROWID"),
                    {idListParameter(categoryIds)});
    while (cursor.step())
        ids.append(cursor.int64(0));
    return ids;
}

void ClipRemovalRows::deleteClipsFiledIn(ClipStore &store, const QList<qint64> &clipIds,
                                         const QList<qint64> &categoryIds) {
    // An empty batch returns before any transaction is opened.
    if (clipIds.isEmpty())
        return;
    // The check and the delete belong to one transaction, and commit is reached only when
    // deleteClips returns.
    StoreTransaction transaction(store);
    QList<qint64> still;
    still.reserve(clipIds.size());
    {
        Cursor cursor =
            store.query(QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE ROWID IN (SELECT value "
                                       "FROM json_each(?)) AND CatID IN (SELECT value FROM "
                                       "json_each(?))"),
                        {idListParameter(clipIds), idListParameter(categoryIds)});
        while (cursor.step())
            still.append(cursor.int64(0));
    }
    store.deleteClips(still);
    transaction.commit();
}

void ClipRemovalRows::refileClips(ClipStore &store, const QList<qint64> &clipIds,
                                  const QList<qint64> &filedIn, qint64 categoryId) {
    // One UPDATE does both the check and the move; a clip no longer filed in `filedIn` keeps its
    // category.
    if (clipIds.isEmpty())
        return;
    store.execute(QStringLiteral("UPDATE CLIPDATA SET CatID=? WHERE ROWID IN (SELECT value FROM "
                                 "json_each(?)) AND CatID IN (SELECT value FROM json_each(?))"),
                  {categoryId, idListParameter(clipIds), idListParameter(filedIn)});
}

} // namespace vb
