#pragma once

#include "categories/CategoryNode.h"

#include <QModelIndex>
#include <QString>

#include <functional>
#include <optional>

namespace vb {

class CategoryTreeModel;
class ClipStore;
class SettingsStore;

// Removes clips for good: `clipIds` were taken when the command ran; a clip
// no longer filed in one of `filedIn` when its turn comes stays. A command
// given none removes its clips on the store at once.
using ClipRemover = std::function<void(const QList<qint64> &clipIds, const QList<qint64> &filedIn)>;

// How a command asks the user. `confirm` shows a Yes/No box and is true on
// Yes; `inform` shows a box with an OK button.
struct CategoryPrompts {
    std::function<bool(const QString &text)> confirm;
    std::function<void(const QString &text)> inform;
};

// The category tree's store work: loading (restoring the saved tree, or
// rebuilding it from CATEGORIES), saving, and the commands. It keeps the
// held default and Trash ids; the model holds the nodes. Store failures
// throw StoreError and stop the command where it failed (steps before stay
// done). Indexes are of the model given at construction.
class CategoryTree {
public:
    static const QString NoDefaultText;
    static const QString DeleteDefaultText;
    static const QString DeleteClipsText;
    static const QString BadDefaultText;
    static const QString EmptyTrashText;
    static constexpr int MaxNameLength = 38;

    CategoryTree(ClipStore &store, SettingsStore &settings, CategoryTreeModel &model);

    struct LoadResult {
        // The tree was rebuilt from CATEGORIES (first run, a default that
        // names no row, or no saved tree that reads back).
        bool freshlyBuilt = false;
    };
    // Reads DefCat40 and TrashCat40 and restores the saved tree; rebuilds
    // it when the default names no row or the saved tree is missing or
    // does not decode. A rebuild creates the Trash and a first category as
    // needed, stores their ids in the settings and saves the tree.
    LoadResult load();
    // Stores the model's tree as the one CATS row.
    void save();

    std::optional<qint64> defaultId() const { return m_defaultId; }
    std::optional<qint64> trashId() const { return m_trashId; }
    // True when the held default id is missing or 0 after a load.
    bool lacksDefault() const { return !m_defaultId || *m_defaultId == 0; }

    bool isRoot(const QModelIndex &index) const;
    bool isTrash(const QModelIndex &index) const;
    bool isDefault(const QModelIndex &index) const;
    QModelIndex trashIndex() const;
    QModelIndex defaultIndex() const;

    // The name CATEGORIES holds for a category (empty when there is none).
    QString categoryName(qint64 id);
    // Whether the Trash holds any clip.
    bool trashHasClips();

    // Renames a node that is neither the root nor the Trash: the caption,
    // then the row's CatName, then the saved tree. An empty name changes
    // nothing. Returns whether anything changed.
    bool rename(const QModelIndex &index, const QString &name);
    // Creates a category named `name` under `parent` (the root when the
    // parent is invalid, the root or the Trash) with purge code "N00000",
    // adds its node and saves the tree. Returns the new node's index, or an
    // invalid index for an empty name.
    QModelIndex createCategory(const QModelIndex &parent, const QString &name);

    enum class DeleteOutcome { Deleted, Refused, Cancelled };
    // Deletes a category with every category below it: their rows, clips
    // and payloads, after one confirmation when any of them holds a clip.
    // The root and the Trash are refused silently; the default category (or
    // a subtree holding it) with DeleteDefaultText. Saves the tree. With
    // `remove`, the rows and the node go first and the clips are handed to
    // it (filed in the deleted categories).
    DeleteOutcome deleteCategory(const QModelIndex &index, const CategoryPrompts &prompts,
                                 const ClipRemover &remove = {});

    // Makes a node the default category: DefCat40, the held id and the
    // icons (the previous default node gets the ordinary icon). The root
    // and the Trash are refused with BadDefaultText. Does not save.
    bool setDefault(const QModelIndex &index, const CategoryPrompts &prompts);

    // Whether dragging `dragged` onto `target` may drop: both are nodes,
    // the dragged one is neither the root nor the Trash, and the target is
    // not the dragged node, not below it, not its parent and not the Trash.
    // The root is an accepted target.
    bool canMove(const QModelIndex &dragged, const QModelIndex &target) const;
    // Moves the node with its subtree under the target, updates its
    // ParentID and saves the tree. Returns the moved node's new index, or an
    // invalid index when canMove refuses.
    QModelIndex move(const QModelIndex &dragged, const QModelIndex &target);
    // Whether clips dragged from the clip list may drop on `target`: any
    // node but the root and the category the list shows.
    bool canDropClips(const QModelIndex &target, qint64 currentCategoryId) const;

    // After EmptyTrashText is confirmed, deletes every clip of the Trash
    // with its payload, or hands the Trash's clips (those it holds now) to
    // `remove`. Returns whether it did.
    bool emptyTrash(const CategoryPrompts &prompts, const ClipRemover &remove = {});

    // Gives a node the icon its category calls for: default for the
    // default category, ordinary otherwise; the root and Trash keep theirs.
    void refreshIcon(const QModelIndex &index);

    struct CommandStates {
        bool setDefault = false;
        bool setDefaultChecked = false;
        bool rename = false;
        bool remove = false;
        bool properties = false;
    };
    // The states of the category commands for the selected node (invalid:
    // none). The Trash keeps Properties as it was (`properties`).
    CommandStates commandStates(const QModelIndex &selected, bool properties) const;

private:
    void rebuild();
    std::optional<qint64> settingId(const QString &key);

    ClipStore &m_store;
    SettingsStore &m_settings;
    CategoryTreeModel &m_model;
    std::optional<qint64> m_defaultId;
    std::optional<qint64> m_trashId;
};

} // namespace vb
