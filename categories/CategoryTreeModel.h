#pragma once

#include "categories/CategoryNode.h"

#include <QAbstractItemModel>
#include <QByteArray>

#include <memory>

namespace vb {

// The category tree as an item model over owned nodes. Three columns:
// "Categories" (caption and icon), "ID" and "Parent" (the column texts).
// TagRole gives a node's category id, IconKindRole its CategoryIcon as an
// int. An empty model has no root; load or rebuild puts one in.
//
// Drag and drop: a node other than the root can be dragged (MIME type
// CategoryMimeType carrying its tag); whether a drop is accepted is the
// view's and CategoryTree's business, so the model itself takes no drops.
class CategoryTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { TagRole = Qt::UserRole + 1, IconKindRole };
    enum Column { CaptionColumn = 0, IdColumn, ParentColumn, ColumnCount };
    static const QString CategoryMimeType;

    explicit CategoryTreeModel(QObject *parent = nullptr);
    ~CategoryTreeModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The tag a drag from this model carries, or nothing for other data.
    static std::optional<qint64> draggedTag(const QMimeData *mime);

    // Whole-tree operations.
    void clear();
    // Replaces the tree (null clears it).
    void setRoot(std::unique_ptr<CategoryNode> root);
    const CategoryNode *root() const { return m_root.get(); }
    QByteArray serialize() const;
    // Replaces the tree with a saved one; false (tree unchanged) when the
    // bytes do not decode.
    bool deserialize(QByteArrayView bytes);
    // Number of nodes, the root included.
    int nodeCount() const;

    // Node operations. Indexes are of column 0; other columns are accepted.
    QModelIndex rootIndex() const;
    // Appends a child node under `parent` (an invalid parent adds the root,
    // replacing any tree). Returns the new node's index.
    QModelIndex addNode(const QModelIndex &parent, const QString &caption, qint64 tag,
                        CategoryIcon icon);
    void removeNode(const QModelIndex &index);
    // Moves the node with its subtree to the end of `newParent`'s children;
    // its parent text becomes the new parent's id text.
    QModelIndex moveNode(const QModelIndex &index, const QModelIndex &newParent);
    void setCaption(const QModelIndex &index, const QString &caption);
    void setIcon(const QModelIndex &index, CategoryIcon icon);
    void setExpanded(const QModelIndex &index, bool expanded);

    const CategoryNode *node(const QModelIndex &index) const;
    qint64 tag(const QModelIndex &index) const;
    CategoryIcon icon(const QModelIndex &index) const;
    bool isExpanded(const QModelIndex &index) const;
    // The first node, in display order, whose tag is `tag`; invalid if none.
    QModelIndex findByTag(qint64 tag) const;
    // The first node, in display order, whose id text is `idText`.
    QModelIndex findByIdText(const QString &idText) const;
    QModelIndex indexOf(const CategoryNode *node, int column = 0) const;
    // Every node in display order (pre-order).
    QModelIndexList allIndexes() const;

private:
    CategoryNode *nodeAt(const QModelIndex &index) const;

    std::unique_ptr<CategoryNode> m_root;
};

} // namespace vb
