/*
 * Turns a category tree into the VBCT byte layout and back. encode writes the magic, version and
 * node count, then walks the tree in pre-order with an explicit stack. decode reads through a
 * Reader that bounds every read by the bytes left, and rebuilds the tree with a stack of open
 * parents, each paired with the children it still expects. Both sides must keep the same field
 * order per node, because only the length prefixes mark where a field ends.
 */
#include "categories/CatsCodec.h"

#include <QtEndian>

#include <utility>
#include <vector>

namespace vb {

namespace {

constexpr char kMagic[4] = {'V', 'B', 'C', 'T'};
// Child count, icon, flags, tag and three string lengths.
constexpr qsizetype kMinNodeSize = 4 + 1 + 1 + 8 + 3 * 4;
constexpr quint8 kExpanded = 0x01;
// Deeper nesting is refused: a hostile chain of nodes must not exhaust the
// stack of the recursive walks over a tree (and of its destruction).
constexpr size_t kMaxDepth = 256;

template <typename T> void put(QByteArray &out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void putText(QByteArray &out, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    put<quint32>(out, static_cast<quint32>(utf8.size()));
    out.append(utf8);
}

void encodeNode(QByteArray &out, const CategoryNode &root) {
    // Iterative pre-order walk: trees nested deeply enough to exhaust the
    // stack must still save.
    std::vector<const CategoryNode *> pending{&root};
    while (!pending.empty()) {
        const CategoryNode *node = pending.back();
        pending.pop_back();
        put<quint32>(out, static_cast<quint32>(node->children.size()));
        put<quint8>(out, static_cast<quint8>(node->icon));
        put<quint8>(out, node->expanded ? kExpanded : 0);
        put<qint64>(out, node->tag);
        putText(out, node->caption);
        putText(out, node->idText);
        putText(out, node->parentText);
        // Children are pushed in reverse so the first child is popped next, giving the pre-order
        // that decode expects.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back(it->get());
    }
}

qsizetype countNodes(const CategoryNode &root) {
    qsizetype count = 1;
    for (const auto &child : root.children)
        count += countNodes(*child);
    return count;
}

class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }

    template <typename T> bool get(T &value) {
        if (left() < static_cast<qsizetype>(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return true;
    }

    bool getText(QString &text) {
        quint32 length = 0;
        // The length is checked against the bytes left before any are decoded, so a huge prefix
        // fails instead of reading past the end.
        if (!get(length) || length > static_cast<quint64>(left()))
            return false;
        text = QString::fromUtf8(m_bytes.data() + m_pos, static_cast<qsizetype>(length));
        m_pos += length;
        return true;
    }

    bool skipMagic() {
        if (left() < 4 || QByteArrayView(m_bytes.data(), 4) != QByteArrayView(kMagic, 4))
            return false;
        m_pos += 4;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

std::unique_ptr<CategoryNode> readNode(Reader &reader, quint32 &childCount) {
    auto node = std::make_unique<CategoryNode>();
    quint8 icon = 0;
    quint8 flags = 0;
    // Any short read, or an icon above CategoryIcon::Trash, fails the node before the value is
    // cast to the enum; childCount may be partly written then, so callers use it only on success.
    if (!reader.get(childCount) || !reader.get(icon) || !reader.get(flags) ||
        !reader.get(node->tag) || icon > static_cast<quint8>(CategoryIcon::Trash) ||
        !reader.getText(node->caption) || !reader.getText(node->idText) ||
        !reader.getText(node->parentText))
        return nullptr;
    node->icon = static_cast<CategoryIcon>(icon);
    node->expanded = (flags & kExpanded) != 0;
    return node;
}

} // namespace

QByteArray CatsCodec::encode(const CategoryNode &root) {
    QByteArray out(kMagic, 4);
    put<quint16>(out, Version);
    put<quint32>(out, static_cast<quint32>(countNodes(root)));
    encodeNode(out, root);
    return out;
}

std::unique_ptr<CategoryNode> CatsCodec::decode(QByteArrayView bytes) {
    Reader reader(bytes);
    quint16 version = 0;
    quint32 total = 0;
    if (!reader.skipMagic() || !reader.get(version) || version != Version || !reader.get(total) ||
        total == 0 || total > static_cast<quint64>(reader.left() / kMinNodeSize))
        return nullptr;

    quint32 rootChildren = 0;
    std::unique_ptr<CategoryNode> root = readNode(reader, rootChildren);
    // The first node must be the root, with tag 0 and the Root icon; every later node that carries
    // the Root icon is refused.
    if (!root || root->tag != 0 || root->icon != CategoryIcon::Root)
        return nullptr;
    quint64 read = 1;
    // Each open node with the number of its children still to come.
    std::vector<std::pair<CategoryNode *, quint32>> open{{root.get(), rootChildren}};
    // Example: the root announces 2 children and the first has 1 child. (root,2) drops to 1, reads
    // A and pushes (A,1); A drops to 0, reads B and pushes (B,0); B and A are popped; the root
    // reads C; read ends at 4.
    while (!open.empty()) {
        // This reference into open is used only before emplace_back, which may move the vector's
        // elements.
        auto &[parent, remaining] = open.back();
        if (remaining == 0) {
            open.pop_back();
            continue;
        }
        --remaining;
        if (read == total)
            return nullptr; // more children announced than nodes counted
        quint32 children = 0;
        std::unique_ptr<CategoryNode> node = readNode(reader, children);
        if (!node || node->icon == CategoryIcon::Root)
            return nullptr;
        ++read;
        CategoryNode *added = parent->addChild(std::move(node));
        // A node with children is refused once kMaxDepth parents are open, which bounds the
        // nesting of the built tree.
        if (children > 0 && open.size() >= kMaxDepth)
            return nullptr;
        open.emplace_back(added, children);
    }
    // Fewer nodes than counted, or bytes after the last node, also reject the input.
    if (read != total || reader.left() != 0)
        return nullptr;
    return root;
}

} // namespace vb
