#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vb {

class ClipStore;

// One CATEGORIES row and its ROWID. The root of the tree (id 0) is not a
// row; the Trash and the default category are rows named by the settings
// TrashCat40 and DefCat40.
struct CategoryRecord {
    qint64 id = 0;
    qint64 parentId = 0; // 0: a top-level category
    QString name;
    QString purgeOpts; // the purge code, "N00000" when created

    // The row with this id, or nothing when there is none (or the lookup
    // cannot run).
    static std::optional<CategoryRecord> load(ClipStore &store, qint64 id);
    // Every row in ROWID order.
    static std::vector<CategoryRecord> all(ClipStore &store);
    // Every row, ordered by name.
    static std::vector<CategoryRecord> allByName(ClipStore &store);
    // Inserts a row with purge code "N00000"; returns its id.
    static qint64 create(ClipStore &store, qint64 parentId, const QString &name);
};

} // namespace vb
