/*
 * Coordinates the category tree across the DefCat40 and TrashCat40 settings, the CATEGORIES table
 * and the model. load restores the saved serialized tree, or builds it anew from the table when no
 * default id is held, the held one names no row, or the saved bytes are missing or do not decode.
 * The held ids decide which nodes count as default and Trash; most commands check them, change the
 * table and the model, then save the whole tree again, while setDefault writes the setting and
 * icons without saving.
 */
#include "categories/CategoryTree.h"

#include "categories/CategoryTreeModel.h"
#include "store/CategoryRecord.h"
#include "store/ClipRemovalRows.h"
#include "store/ClipStore.h"
#include "store/SettingsStore.h"
#include "store/StoreTransaction.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace vb {

const QString CategoryTree::NoDefaultText =
    u"You do not appear to have a default category, please create one."_s;
const QString CategoryTree::DeleteDefaultText =
    u"This category is currently the default category.\r\nPlease make another category the "
    u"default before deleting this one."_s;
const QString CategoryTree::DeleteClipsText =
    u"Warning - All items within this category will be deleted.\r\nAre you sure you want to "
    u"continue?"_s;
const QString CategoryTree::BadDefaultText =
    u"Root or trash category cannot be default category."_s;
const QString CategoryTree::EmptyTrashText =
    u"Are you sure you want to permanently remove all items from the trash."_s;

namespace {

// Settings keys whose values hold the default and Trash category ids as decimal text.
const QString kDefaultKey = u"DefCat40"_s;
const QString kTrashKey = u"TrashCat40"_s;

// Collects a subtree's tags in pre-order, the node itself first, so deleteCategory covers every
// category below the one chosen.
void collectTags(const CategoryNode &node, QList<qint64> &tags) {
    tags << node.tag;
    for (const auto &child : node.children)
        collectTags(*child, tags);
}

} // namespace

CategoryTree::CategoryTree(ClipStore &store, SettingsStore &settings, CategoryTreeModel &model)
    : m_store(store)
    , m_settings(settings)
    , m_model(model) {}

std::optional<qint64> CategoryTree::settingId(const QString &key) {
    bool ok = false;
    // Surrounding whitespace is ignored; an empty or non-numeric value gives nullopt, which load
    // treats as unset.
    const qint64 id = m_settings.get(key).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

CategoryTree::LoadResult CategoryTree::load() {
    m_defaultId = settingId(kDefaultKey);
    m_trashId = settingId(kTrashKey);
    // A lookup that cannot run keeps the default.
    if (m_defaultId &&
        CategoryRecord::presence(m_store, *m_defaultId) == CategoryRecord::Presence::Absent)
        m_defaultId.reset(); // DefCat40 keeps its text until the rebuild writes a new one

    bool fresh = !m_defaultId;
    if (!fresh) {
        // A missing saved tree, or one that does not read back (another
        // layout, damage), is rebuilt as on a first run.
        const std::optional<QByteArray> saved = m_store.loadCategoryTree();
        fresh = !saved || !m_model.deserialize(*saved);
    }
    if (fresh) {
        // The old saved tree is removed before rebuilding, so a rebuild that throws leaves none
        // behind for the next load to restore.
        m_store.removeCategoryTree();
        rebuild();
        save();
    }
    return {fresh};
}

void CategoryTree::rebuild() {
    m_model.clear();
    // The root's tag 0 equals the ParentID of top-level rows, so the "0" entry below sends them to
    // it.
    const QModelIndex root = m_model.addNode({}, u"Vellumbox"_s, 0, CategoryIcon::Root);

    // The Trash: the row TrashCat40 names, else the top-level "Trash" row,
    // else a new one.
    if (m_trashId && !CategoryRecord::load(m_store, *m_trashId))
        m_trashId.reset();
    if (!m_trashId) {
        m_trashId = CategoryRecord::findTopLevel(m_store, u"Trash"_s);
        if (!m_trashId)
            m_trashId = CategoryRecord::create(m_store, 0, u"Trash"_s);
        m_settings.set(kTrashKey, QString::number(*m_trashId));
    }

    // Fewer than two rows means only the Trash row exists, so a first ordinary category is created
    // and held as the default.
    if (CategoryRecord::all(m_store).size() < 2) {
        m_defaultId = CategoryRecord::create(m_store, 0, u"Vellumbox"_s);
        m_settings.set(kDefaultKey, QString::number(*m_defaultId));
    }

    // Rows in ROWID order, each under the first node whose id text is its
    // parent id; a parent not (yet) in the tree, such as one with a larger
    // id, means the root.
    QHash<QString, QModelIndex> byIdText{{u"0"_s, root}};
    for (const CategoryRecord &row : CategoryRecord::all(m_store)) {
        if (row.id == *m_trashId)
            continue;
        // Example: rows 1 (parent 0), 2 (parent 5) and 5 (parent 1) put 1 under the root, 2 under
        // the root since 5 is not added yet, and 5 under 1.
        const QModelIndex parent = byIdText.value(QString::number(row.parentId), root);
        CategoryIcon icon = CategoryIcon::Ordinary;
        // With still no default, the first non-Trash row in ROWID order becomes it and is written
        // to DefCat40.
        if (!m_defaultId) {
            m_defaultId = row.id;
            m_settings.set(kDefaultKey, QString::number(row.id));
        }
        if (row.id == *m_defaultId)
            icon = CategoryIcon::Default;
        const QModelIndex added = m_model.addNode(parent, row.name, row.id, icon);
        byIdText.insert(QString::number(row.id), added); // ids are unique: first node wins
    }
    // The Trash is always the root's last child, whatever ParentID its row holds.
    m_model.addNode(root, u"Trash"_s, *m_trashId, CategoryIcon::Trash);
}

void CategoryTree::save() {
    m_store.saveCategoryTree(m_model.serialize());
}

bool CategoryTree::isRoot(const QModelIndex &index) const {
    const CategoryNode *node = m_model.node(index);
    return node && !node->parent;
}

bool CategoryTree::isTrash(const QModelIndex &index) const {
    const CategoryNode *node = m_model.node(index);
    if (!node || !node->parent)
        return false;
    // With no Trash id held, the Trash icon is the test instead.
    return m_trashId ? node->tag == *m_trashId : node->icon == CategoryIcon::Trash;
}

bool CategoryTree::isDefault(const QModelIndex &index) const {
    const CategoryNode *node = m_model.node(index);
    // The parent check keeps the root, whose tag is 0, from matching a held default id of 0.
    return node && node->parent && m_defaultId && node->tag == *m_defaultId;
}

QModelIndex CategoryTree::trashIndex() const {
    // findByTag scans the whole tree in pre-order and returns the first node with that tag.
    return m_trashId ? m_model.findByTag(*m_trashId) : QModelIndex();
}

QModelIndex CategoryTree::defaultIndex() const {
    return m_defaultId ? m_model.findByTag(*m_defaultId) : QModelIndex();
}

QString CategoryTree::categoryName(qint64 id) {
    return CategoryRecord::nameOf(m_store, id);
}

bool CategoryTree::trashHasClips() {
    return m_trashId && m_store.categoriesHoldClips({*m_trashId});
}

bool CategoryTree::rename(const QModelIndex &index, const QString &name) {
    if (!m_model.node(index) || isRoot(index) || isTrash(index) || name.isEmpty())
        return false;
    m_model.setCaption(index, name);
    const qint64 id = m_model.tag(index);
    // The caption and saved tree change even when no row has this id; only an existing row gets
    // the new CatName.
    if (CategoryRecord::load(m_store, id))
        CategoryRecord::rename(m_store, id, name);
    save();
    return true;
}

QModelIndex CategoryTree::createCategory(const QModelIndex &parent, const QString &name) {
    if (name.isEmpty())
        return {};
    // Children hang off column 0 only; a Trash, foreign or invalid parent puts the category at the
    // top level, where its ParentID becomes the root's tag 0.
    QModelIndex under = parent.siblingAtColumn(0);
    if (!m_model.node(under) || isTrash(under))
        under = m_model.rootIndex();
    const qint64 id = CategoryRecord::create(m_store, m_model.tag(under), name);
    const QModelIndex added = m_model.addNode(under, name, id, CategoryIcon::Ordinary);
    save();
    return added;
}

CategoryTree::DeleteOutcome CategoryTree::deleteCategory(const QModelIndex &index,
                                                         const CategoryPrompts &prompts,
                                                         const ClipRemover &remove) {
    const CategoryNode *node = m_model.node(index);
    if (!node || isRoot(index) || isTrash(index))
        return DeleteOutcome::Refused;
    QList<qint64> ids;
    collectTags(*node, ids);
    // The default is checked before anything is asked, so the user learns why; a subtree holding
    // the Trash is refused without a message.
    if (m_defaultId && ids.contains(*m_defaultId)) {
        prompts.inform(DeleteDefaultText);
        return DeleteOutcome::Refused;
    }
    if (m_trashId && ids.contains(*m_trashId))
        return DeleteOutcome::Refused;

    // Asking before any change means Cancelled leaves the table, the model and the saved tree as
    // they were.
    const bool holdsClips = m_store.categoriesHoldClips(ids);
    if (holdsClips && !prompts.confirm(DeleteClipsText))
        return DeleteOutcome::Cancelled;

    QList<qint64> clipIds;
    {
        // Clip work and row removal run in one StoreTransaction; commit is reached only when no
        // statement before it threw.
        StoreTransaction transaction(m_store);
        if (!remove)
            m_store.deleteClipsOfCategories(ids);
        else if (holdsClips)
            clipIds = ClipRemovalRows::clipIdsOfCategories(m_store, ids);
        CategoryRecord::removeAll(m_store, ids);
        transaction.commit();
    }
    m_model.removeNode(index);
    save();
    if (!clipIds.isEmpty())
        remove(clipIds, ids);
    return DeleteOutcome::Deleted;
}

bool CategoryTree::setDefault(const QModelIndex &index, const CategoryPrompts &prompts) {
    if (!m_model.node(index))
        return false;
    // The previous default is found before the checks; with none in the tree it falls back to the
    // root, whose icon is never touched.
    QModelIndex previous = defaultIndex();
    if (!previous.isValid())
        previous = m_model.rootIndex();
    if (isRoot(index) || isTrash(index)) {
        prompts.inform(BadDefaultText);
        return false;
    }
    const qint64 id = m_model.tag(index);
    m_settings.set(kDefaultKey, QString::number(id));
    m_defaultId = id;
    if (!isRoot(previous))
        m_model.setIcon(previous, CategoryIcon::Ordinary);
    m_model.setIcon(index, CategoryIcon::Default);
    return true;
}

bool CategoryTree::canMove(const QModelIndex &dragged, const QModelIndex &target) const {
    const CategoryNode *node = m_model.node(dragged);
    const CategoryNode *onto = m_model.node(target);
    if (!node || !onto || !node->parent || isTrash(dragged))
        return false;
    // A drop on the current parent would change nothing; contains also rejects the node itself and
    // its descendants.
    return onto != node->parent && !isTrash(target) && !node->contains(onto);
}

QModelIndex CategoryTree::move(const QModelIndex &dragged, const QModelIndex &target) {
    if (!canMove(dragged, target))
        return {};
    const qint64 id = m_model.tag(dragged);
    // The target's tag becomes the row's ParentID; dropping on the root gives 0.
    const qint64 parentId = m_model.tag(target);
    const QModelIndex moved = m_model.moveNode(dragged, target);
    CategoryRecord::setParent(m_store, id, parentId);
    save();
    return moved;
}

bool CategoryTree::canDropClips(const QModelIndex &target, qint64 currentCategoryId) const {
    return m_model.node(target) && !isRoot(target) && m_model.tag(target) != currentCategoryId;
}

bool CategoryTree::emptyTrash(const CategoryPrompts &prompts, const ClipRemover &remove) {
    if (!prompts.confirm(EmptyTrashText) || !m_trashId)
        return false;
    // The Trash's clip ids are taken now and handed over with the Trash as the category they must
    // still be filed in.
    if (remove)
        remove(ClipRemovalRows::clipIdsOfCategories(m_store, {*m_trashId}), {*m_trashId});
    else
        m_store.deleteClipsOfCategories({*m_trashId});
    return true;
}

void CategoryTree::refreshIcon(const QModelIndex &index) {
    if (!m_model.node(index) || isRoot(index))
        return;
    if (isDefault(index))
        m_model.setIcon(index, CategoryIcon::Default);
    else if (!isTrash(index))
        m_model.setIcon(index, CategoryIcon::Ordinary);
}

CategoryTree::CommandStates CategoryTree::commandStates(const QModelIndex &selected,
                                                        bool properties) const {
    CommandStates states;
    if (!m_model.node(selected))
        return states;
    const bool root = isRoot(selected);
    if (isTrash(selected)) {
        states.properties = properties;
    } else if (m_model.nodeCount() < 3) {
        states.setDefault = states.rename = states.properties = !root;
    } else {
        states.setDefault = states.rename = states.remove = states.properties = !root;
    }
    states.setDefaultChecked = isDefault(selected);
    return states;
}

} // namespace vb
