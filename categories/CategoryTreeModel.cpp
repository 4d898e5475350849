/*
 * Presents the CategoryNode tree as a Qt item model with one top-level row, the root, and three
 * columns: caption, id text and parent id text. Each index carries its node as internalPointer, so
 * nodeAt turns indexes back into nodes and indexOf builds them from a node's row. Structural edits
 * wrap their changes in the matching begin and end notifications so views stay in step, while
 * caption and icon changes emit dataChanged. Drags carry only the node's tag as decimal text under
 * the category MIME type, and serialize and deserialize pass the tree through CatsCodec.
 */
#include "categories/CategoryTreeModel.h"

#include "categories/CategoryIcons.h"
#include "categories/CatsCodec.h"

#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace vb {

const QString CategoryTreeModel::CategoryMimeType = u"application/x-vellumbox-category"_s;

CategoryTreeModel::CategoryTreeModel(QObject *parent)
    : QAbstractItemModel(parent) {}

CategoryTreeModel::~CategoryTreeModel() = default;

CategoryNode *CategoryTreeModel::nodeAt(const QModelIndex &index) const {
    // Indexes of other models are rejected, so a foreign internalPointer is never cast to a node.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<CategoryNode *>(index.internalPointer());
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid()) {
        // Above the root there is exactly one row, the tree's root node; any other row there is
        // invalid.
        if (row != 0 || !m_root)
            return {};
        return createIndex(0, column, m_root.get());
    }
    const CategoryNode *node = nodeAt(parent);
    // Only column 0 has children, matching rowCount, which answers 0 for other columns.
    if (!node || parent.column() != 0 || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, column, node->children[static_cast<size_t>(row)].get());
}

QModelIndex CategoryTreeModel::parent(const QModelIndex &child) const {
    const CategoryNode *node = nodeAt(child);
    if (!node || !node->parent)
        return {};
    // The parent index uses column 0 and the parent's own row among its siblings, found by row's
    // linear search.
    return createIndex(node->parent->row(), 0, node->parent);
}

int CategoryTreeModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return m_root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const CategoryNode *node = nodeAt(parent);
    return node ? static_cast<int>(node->children.size()) : 0;
}

int CategoryTreeModel::columnCount(const QModelIndex &) const {
    return ColumnCount;
}

QVariant CategoryTreeModel::data(const QModelIndex &index, int role) const {
    const CategoryNode *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case CaptionColumn:
            return node->caption;
        case IdColumn:
            return node->idText;
        case ParentColumn:
            return node->parentText;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == CaptionColumn)
            return CategoryIcons::icon(node->icon);
        return {};
    case TagRole:
        return node->tag;
    case IconKindRole:
        return static_cast<int>(node->icon);
    }
    return {};
}

QVariant CategoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CaptionColumn:
        return u"Categories"_s;
    case IdColumn:
        return u"ID"_s;
    case ParentColumn:
        return u"Parent"_s;
    }
    return {};
}

Qt::ItemFlags CategoryTreeModel::flags(const QModelIndex &index) const {
    const CategoryNode *node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every node is enabled and selectable; only non-root nodes may be dragged.
    if (node->parent)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList CategoryTreeModel::mimeTypes() const {
    return {CategoryMimeType};
}

QMimeData *CategoryTreeModel::mimeData(const QModelIndexList &indexes) const {
    // One node is dragged at a time; several selected rows (one per column)
    // of the same node count as one.
    const CategoryNode *dragged = nullptr;
    for (const QModelIndex &index : indexes) {
        const CategoryNode *node = nodeAt(index);
        // Indexes of different nodes give no drag at all; for example, three column indexes of
        // node 7 give one drag carrying "7".
        if (!node || (dragged && node != dragged))
            return nullptr;
        dragged = node;
    }
    if (!dragged)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(CategoryMimeType, QByteArray::number(dragged->tag));
    return mime;
}

Qt::DropActions CategoryTreeModel::supportedDragActions() const {
    return Qt::MoveAction;
}

std::optional<qint64> CategoryTreeModel::draggedTag(const QMimeData *mime) {
    if (!mime || !mime->hasFormat(CategoryMimeType))
        return std::nullopt;
    bool ok = false;
    // A payload that does not parse as a number gives nullopt, as a missing format does.
    const qint64 tag = mime->data(CategoryMimeType).toLongLong(&ok);
    return ok ? std::optional<qint64>(tag) : std::nullopt;
}

void CategoryTreeModel::clear() {
    setRoot(nullptr);
}

void CategoryTreeModel::setRoot(std::unique_ptr<CategoryNode> root) {
    beginResetModel();
    m_root = std::move(root);
    // Clearing the back pointer makes the new root report row 0 and be refused as a drag or move
    // source.
    if (m_root)
        m_root->parent = nullptr;
    endResetModel();
}

QByteArray CategoryTreeModel::serialize() const {
    // No tree serializes to an empty array.
    return m_root ? CatsCodec::encode(*m_root) : QByteArray();
}

bool CategoryTreeModel::deserialize(QByteArrayView bytes) {
    // A failed decode leaves the current tree untouched.
    std::unique_ptr<CategoryNode> root = CatsCodec::decode(bytes);
    if (!root)
        return false;
    setRoot(std::move(root));
    return true;
}

int CategoryTreeModel::nodeCount() const {
    // Counts every node including the root by building the full pre-order index list, so each call
    // walks the whole tree.
    return static_cast<int>(allIndexes().size());
}

QModelIndex CategoryTreeModel::rootIndex() const {
    return m_root ? createIndex(0, 0, m_root.get()) : QModelIndex();
}

QModelIndex CategoryTreeModel::addNode(const QModelIndex &parent, const QString &caption,
                                       qint64 tag, CategoryIcon icon) {
    auto node = std::make_unique<CategoryNode>();
    node->caption = caption;
    node->tag = tag;
    node->idText = QString::number(tag);
    node->icon = icon;
    // An invalid or foreign parent replaces the whole tree with this node as its root, discarding
    // any previous tree.
    CategoryNode *parentNode = nodeAt(parent.siblingAtColumn(0));
    if (!parentNode) {
        node->parentText = u"0"_s;
        setRoot(std::move(node));
        return rootIndex();
    }
    // Children of the root show parent text "0"; deeper nodes show their parent's id text.
    node->parentText = parentNode->parent ? parentNode->idText : u"0"_s;
    const int row = static_cast<int>(parentNode->children.size());
    const QModelIndex parentIndex = indexOf(parentNode);
    beginInsertRows(parentIndex, row, row);
    CategoryNode *added = parentNode->addChild(std::move(node));
    endInsertRows();
    return indexOf(added);
}

void CategoryTreeModel::removeNode(const QModelIndex &index) {
    CategoryNode *node = nodeAt(index);
    if (!node)
        return;
    if (!node->parent) {
        clear();
        return;
    }
    CategoryNode *parentNode = node->parent;
    const int row = node->row();
    beginRemoveRows(indexOf(parentNode), row, row);
    // Erasing the owning pointer destroys the node and its whole subtree, so indexes to them must
    // not be used afterwards.
    parentNode->children.erase(parentNode->children.begin() + row);
    endRemoveRows();
}

QModelIndex CategoryTreeModel::moveNode(const QModelIndex &index, const QModelIndex &newParent) {
    CategoryNode *node = nodeAt(index);
    CategoryNode *target = nodeAt(newParent);
    // A refused move returns the node's current index, or an invalid one when there is no node.
    if (!node || !target || !node->parent || node->contains(target))
        return indexOf(node);
    CategoryNode *oldParent = node->parent;
    const int from = node->row();
    int to = static_cast<int>(target->children.size());
    // to is one past the target's last child; for the last child moved onto its own parent, to
    // equals from + 1, which beginMoveRows rejects, leaving the tree as it was.
    if (!beginMoveRows(indexOf(oldParent), from, from, indexOf(target), to))
        return indexOf(node);
    // Ownership is taken out before the slot is erased, so the node survives the erase; addChild
    // then sets its new parent.
    std::unique_ptr<CategoryNode> owned = std::move(oldParent->children[static_cast<size_t>(from)]);
    oldParent->children.erase(oldParent->children.begin() + from);
    target->addChild(std::move(owned));
    node->parentText = target->parent ? target->idText : u"0"_s;
    endMoveRows();
    // Only the parent column's text changed, so just that cell is reported.
    const QModelIndex moved = indexOf(node, ParentColumn);
    Q_EMIT dataChanged(moved, moved);
    return indexOf(node);
}

void CategoryTreeModel::setCaption(const QModelIndex &index, const QString &caption) {
    CategoryNode *node = nodeAt(index);
    if (!node)
        return;
    node->caption = caption;
    const QModelIndex changed = indexOf(node);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

void CategoryTreeModel::setIcon(const QModelIndex &index, CategoryIcon icon) {
    CategoryNode *node = nodeAt(index);
    // An unchanged icon emits nothing.
    if (!node || node->icon == icon)
        return;
    node->icon = icon;
    const QModelIndex changed = indexOf(node);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole, IconKindRole});
}

void CategoryTreeModel::setExpanded(const QModelIndex &index, bool expanded) {
    // Only stored; no signal is emitted.
    if (CategoryNode *node = nodeAt(index))
        node->expanded = expanded;
}

const CategoryNode *CategoryTreeModel::node(const QModelIndex &index) const {
    return nodeAt(index);
}

qint64 CategoryTreeModel::tag(const QModelIndex &index) const {
    const CategoryNode *node = nodeAt(index);
    // An invalid index gives 0, the same tag the root carries.
    return node ? node->tag : 0;
}

CategoryIcon CategoryTreeModel::icon(const QModelIndex &index) const {
    const CategoryNode *node = nodeAt(index);
    return node ? node->icon : CategoryIcon::Ordinary;
}

bool CategoryTreeModel::isExpanded(const QModelIndex &index) const {
    const CategoryNode *node = nodeAt(index);
    return node && node->expanded;
}

QModelIndex CategoryTreeModel::findByTag(qint64 tag) const {
    for (const QModelIndex &index : allIndexes()) {
        if (nodeAt(index)->tag == tag)
            return index;
    }
    return {};
}

QModelIndex CategoryTreeModel::findByIdText(const QString &idText) const {
    for (const QModelIndex &index : allIndexes()) {
        if (nodeAt(index)->idText == idText)
            return index;
    }
    return {};
}

QModelIndex CategoryTreeModel::indexOf(const CategoryNode *node, int column) const {
    if (!node)
        return {};
    // row() searches the siblings, so the cost grows with their count.
    return createIndex(node->row(), column, const_cast<CategoryNode *>(node));
}

QModelIndexList CategoryTreeModel::allIndexes() const {
    QModelIndexList out;
    if (!m_root)
        return out;
    // Pre-order with each node's row known, so no sibling list is searched.
    std::vector<std::pair<const CategoryNode *, int>> pending{{m_root.get(), 0}};
    while (!pending.empty()) {
        const auto [node, row] = pending.back();
        pending.pop_back();
        out.append(createIndex(row, 0, const_cast<CategoryNode *>(node)));
        for (int i = static_cast<int>(node->children.size()) - 1; i >= 0; --i)
            pending.emplace_back(node->children[static_cast<size_t>(i)].get(), i);
    }
    return out;
}

} // namespace vb
