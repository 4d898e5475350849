#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace vb {

// The icon a node shows. Exactly one node of a tree shows Default: the node
// of the default category.
enum class CategoryIcon : quint8 { Root = 0, Ordinary = 1, Default = 2, Trash = 3 };

// One node of the category tree. A node owns its children; `parent` points
// back (null for the root). The tag is the category id (0 for the root) and
// is what all code goes by; the two column texts are the id and the parent
// id in decimal, as the hidden columns show them.
struct CategoryNode {
    QString caption;
    QString idText;
    QString parentText;
    qint64 tag = 0;
    CategoryIcon icon = CategoryIcon::Ordinary;
    bool expanded = false;

    CategoryNode *parent = nullptr;
    std::vector<std::unique_ptr<CategoryNode>> children;

    // Appends a child and returns it.
    CategoryNode *addChild(std::unique_ptr<CategoryNode> child);
    // Position among the parent's children (0 for the root).
    int row() const;
    // True when `node` is this node or lies below it.
    bool contains(const CategoryNode *node) const;
    // A deep copy without a parent.
    std::unique_ptr<CategoryNode> clone() const;
};

} // namespace vb
