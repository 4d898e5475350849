#pragma once

#include <QList>

namespace vb {

class ClipStore;

// The statements of removing many clips in the background (Empty Trash,
// Delete Category): the ids of a set of categories taken up front, batches
// that spare a clip moved out meanwhile, and the re-filing of what a stopped
// removal left behind.
class ClipRemovalRows {
public:
    // The ids of every clip filed in these categories, ascending.
    static QList<qint64> clipIdsOfCategories(ClipStore &store, const QList<qint64> &categoryIds);
    // Removes those of these clips that are still filed in one of
    // `categoryIds` (as ClipStore::deleteClips does, in one transaction); a
    // clip moved elsewhere since its id was taken stays.
    static void deleteClipsFiledIn(ClipStore &store, const QList<qint64> &clipIds,
                                   const QList<qint64> &categoryIds);
    // Files those of these clips still filed in one of `filedIn` in
    // `categoryId`, in one statement.
    static void refileClips(ClipStore &store, const QList<qint64> &clipIds,
                            const QList<qint64> &filedIn, qint64 categoryId);
};

} // namespace vb
