#pragma once

#include "categories/CategoryNode.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace vb {

// The saved shape of the category tree (the one CATS row). Layout, all
// integers little-endian:
//
//   "VBCT"            magic
//   u16 version       1
//   u32 node count    nodes that follow
//   nodes in pre-order (a node, then its subtrees in order), each:
//     u32 child count
//     u8  icon        CategoryIcon
//     u8  flags       bit 0: expanded
//     i64 tag
//     3 x (u32 byte length, UTF-8 bytes): caption, id text, parent text
//
// The first node is the root. Decoding checks every length against the
// bytes left and the node count against the nodes read, so hostile input
// cannot make it read out of bounds, recurse deeply or allocate beyond a
// small multiple of its own size. Trees nested deeper than 256 levels are
// refused.
class CatsCodec {
public:
    static constexpr quint16 Version = 1;

    static QByteArray encode(const CategoryNode &root);
    // The tree, or null when the bytes are not a well-formed tree of this
    // layout (another version, truncated, trailing bytes, a root that is not
    // the root node).
    static std::unique_ptr<CategoryNode> decode(QByteArrayView bytes);
};

} // namespace vb
