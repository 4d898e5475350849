#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vb {

class ClipStore;

// One CATEGORIES row and its ROWID, and the statements on that table. The
// root of the tree (id 0) is not a row; the Trash and the default category
// are rows named by the settings TrashCat40 and DefCat40.
//
// Every value is bound. Reads yield nothing (no row, empty text) when their
// statement cannot be prepared; a failing step and every failing write throw
// StoreError.
struct CategoryRecord {
    qint64 id = 0;
    qint64 parentId = 0; // 0: a top-level category
    QString name;
    QString purgeOpts; // the purge code, "N00000" when created

    // The row with this id, or nothing when there is none (or the lookup
    // cannot run).
    static std::optional<CategoryRecord> load(ClipStore &store, qint64 id);
    // Every row in ROWID order. The columns are found by name, so a table
    // lacking one still lists its rows (the missing column reads as 0 or
    // empty).
    static std::vector<CategoryRecord> all(ClipStore &store);
    // Every row, ordered by name.
    static std::vector<CategoryRecord> allByName(ClipStore &store);
    // Inserts a row with purge code "N00000"; returns its id.
    static qint64 create(ClipStore &store, qint64 parentId, const QString &name);

    // Whether a row with this id exists; Unknown when the lookup cannot be
    // prepared (each caller decides what an unanswered lookup means).
    enum class Presence { Present, Absent, Unknown };
    static Presence presence(ClipStore &store, qint64 id);
    // The first top-level row (ParentID 0) whose CatName equals `name`
    // exactly, letter case included.
    static std::optional<qint64> findTopLevel(ClipStore &store, const QString &name);
    // A row's CatName; empty when there is no such row.
    static QString nameOf(ClipStore &store, qint64 id);
    static void rename(ClipStore &store, qint64 id, const QString &name);
    static void setParent(ClipStore &store, qint64 id, qint64 parentId);
    // A row's PurgeOpts as stored (NULL reads as empty); nothing when there
    // is no such row.
    static std::optional<QString> purgeOptsOf(ClipStore &store, qint64 id);
    static void setPurgeOpts(ClipStore &store, qint64 id, const QString &code);
    // Every row's PurgeOpts by id.
    static QHash<qint64, QString> allPurgeOpts(ClipStore &store);
    // Deletes the rows with these ids (their clips are the caller's
    // business: see ClipStore::deleteClipsOfCategories).
    static void removeAll(ClipStore &store, const QList<qint64> &ids);
};

} // namespace vb
