/*
 * Keeps a node's links consistent: addChild sets the back pointer as it takes ownership, row finds
 * a node's position by a linear search of its siblings, contains walks parent pointers upward, and
 * clone copies a whole subtree.
 */
#include "categories/CategoryNode.h"

#include <algorithm>

namespace vb {

CategoryNode *CategoryNode::addChild(std::unique_ptr<CategoryNode> child) {
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

int CategoryNode::row() const {
    if (!parent)
        return 0;
    const auto &siblings = parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto &sibling) { return sibling.get() == this; });
    return static_cast<int>(it - siblings.begin());
}

bool CategoryNode::contains(const CategoryNode *node) const {
    for (; node; node = node->parent) {
        if (node == this)
            return true;
    }
    return false;
}

std::unique_ptr<CategoryNode> CategoryNode::clone() const {
    auto copy = std::make_unique<CategoryNode>();
    copy->caption = caption;
    copy->idText = idText;
    copy->parentText = parentText;
    copy->tag = tag;
    copy->icon = icon;
    copy->expanded = expanded;
    // addChild relinks each copied child to the copy, so only the top copy lacks a parent.
    for (const auto &child : children)
        copy->addChild(child->clone());
    return copy;
}

} // namespace vb
