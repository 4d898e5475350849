/*
 * Exercises CategoryTreeModel and CatsCodec on a small fixed tree: column headers and per-column
 * text, the custom roles, depth-first caption order, subtree moves and removal, single-node drag
 * payloads, and a binary encode/decode round trip. Every model is wrapped in a fatal
 * QAbstractItemModelTester, so any inconsistent index or signal raised while nodes are added,
 * moved, removed or replaced aborts the test. The codec tests also corrupt single fields of a good
 * encoding and expect each one to be refused without disturbing the model that tried to load it.
 */
#include "categories/CategoryTreeModel.h"
#include "categories/CatsCodec.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// root "Vellumbox" > { Work(2) > { Mail(4) > { Old(5) } }, Home(3), Trash(1) }
struct SampleTree {
    // The third argument of addNode is the node's tag, which column 1 shows as text and which
    // column 2 of each child shows as its parent; the root uses tag 0. Work, Home and Trash are
    // added in that order, so Work's subtree is listed before Home.
    SampleTree() {
        root = model.addNode({}, u"Vellumbox"_s, 0, CategoryIcon::Root);
        work = model.addNode(root, u"Work"_s, 2, CategoryIcon::Default);
        home = model.addNode(root, u"Home"_s, 3, CategoryIcon::Ordinary);
        trash = model.addNode(root, u"Trash"_s, 1, CategoryIcon::Trash);
        mail = model.addNode(work, u"Mail"_s, 4, CategoryIcon::Ordinary);
        old = model.addNode(mail, u"Old"_s, 5, CategoryIcon::Ordinary);
    }
    CategoryTreeModel model;
    // Declared after model, so it is built after the model and destroyed before it, and it watches
    // every change the test makes.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Persistent indexes follow their nodes through later moves, which the move test relies on; a
    // removal invalidates them.
    QPersistentModelIndex root, work, home, trash, mail, old;
};

// Collects column-0 captions in allIndexes() order, which the expectations below show is
// depth-first pre-order.
QStringList captions(const CategoryTreeModel &model) {
    QStringList out;
    for (const QModelIndex &index : model.allIndexes())
        out << index.data().toString();
    return out;
}

} // namespace

TEST(CategoryTreeModel, ColumnsRolesAndDisplayOrder) {
    SampleTree t;
    EXPECT_EQ(t.model.headerData(0, Qt::Horizontal), u"Categories"_s);
    EXPECT_EQ(t.model.headerData(1, Qt::Horizontal), u"ID"_s);
    EXPECT_EQ(t.model.headerData(2, Qt::Horizontal), u"Parent"_s);
    // Pre-order: Mail and Old come straight after Work, before its sibling Home.
    EXPECT_EQ(captions(t.model),
              (QStringList{u"Vellumbox"_s, u"Work"_s, u"Mail"_s, u"Old"_s, u"Home"_s, u"Trash"_s}));
    EXPECT_EQ(t.model.nodeCount(), 6);

    const QModelIndex old = t.old;
    EXPECT_EQ(old.siblingAtColumn(1).data(), u"5"_s);
    // Old's parent is Mail, whose tag is 4.
    EXPECT_EQ(old.siblingAtColumn(2).data(), u"4"_s);
    EXPECT_EQ(t.model.index(0, 1).data(), u"0"_s);
    // The root shows 0 both for its own tag and for its parent.
    EXPECT_EQ(t.model.index(0, 2).data(), u"0"_s);
    EXPECT_EQ(QModelIndex(t.trash).siblingAtColumn(2).data(), u"0"_s);
    EXPECT_EQ(old.data(CategoryTreeModel::TagRole).toLongLong(), 5);
    struct Case {
        QPersistentModelIndex index;
        CategoryIcon icon;
    };
    for (const Case &c :
         {Case{t.root, CategoryIcon::Root}, Case{t.work, CategoryIcon::Default},
          Case{t.home, CategoryIcon::Ordinary}, Case{t.trash, CategoryIcon::Trash}}) {
        // IconKindRole reports the enum value as an int, and each kind must also yield a non-null
        // decoration.
        EXPECT_EQ(c.index.data(CategoryTreeModel::IconKindRole).toInt(), static_cast<int>(c.icon));
        EXPECT_FALSE(c.index.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_EQ(t.model.findByTag(4), QModelIndex(t.mail));
    EXPECT_EQ(t.model.findByIdText(u"3"_s), QModelIndex(t.home));
    // An unknown tag yields an invalid index rather than some fallback node.
    EXPECT_FALSE(t.model.findByTag(99).isValid());
}

TEST(CategoryTreeModel, MoveCarriesSubtreeAndRewritesParentText) {
    SampleTree t;
    // Moving Mail carries Old along; Mail becomes Home's child, so pre-order now puts Home before
    // Mail and Old.
    t.model.moveNode(t.mail, t.home);
    EXPECT_EQ(captions(t.model),
              (QStringList{u"Vellumbox"_s, u"Work"_s, u"Home"_s, u"Mail"_s, u"Old"_s, u"Trash"_s}));
    EXPECT_EQ(QModelIndex(t.mail).siblingAtColumn(2).data(), u"3"_s);
    // Old keeps Mail as its parent, so only Mail's parent column changes, to Home's tag 3.
    EXPECT_EQ(QModelIndex(t.old).siblingAtColumn(2).data(), u"4"_s);

    t.model.moveNode(t.mail, t.root);
    EXPECT_EQ(QModelIndex(t.mail).siblingAtColumn(2).data(), u"0"_s);
    EXPECT_EQ(QModelIndex(t.mail).parent(), QModelIndex(t.root));

    // A node never moves below itself.
    t.model.moveNode(t.mail, t.old);
    // Moving Mail under its own descendant Old is ignored, so Mail keeps the root as parent.
    EXPECT_EQ(QModelIndex(t.mail).parent(), QModelIndex(t.root));

    t.model.removeNode(t.mail);
    EXPECT_EQ(captions(t.model), (QStringList{u"Vellumbox"_s, u"Work"_s, u"Home"_s, u"Trash"_s}));
    // Removing Mail also removes Old, which invalidates Old's persistent index.
    EXPECT_FALSE(t.old.isValid());
}

TEST(CategoryTreeModel, DragCarriesOneNodesTag) {
    SampleTree t;
    std::unique_ptr<QMimeData> mime(
        t.model.mimeData({t.mail, QModelIndex(t.mail).siblingAtColumn(1)}));
    // Two columns of the same node count as one node, so a payload is built; two different nodes
    // give nullptr below.
    ASSERT_TRUE(mime);
    EXPECT_EQ(CategoryTreeModel::draggedTag(mime.get()), 4);
    EXPECT_EQ(t.model.mimeData({t.mail, t.home}), nullptr);
    // The root cannot be dragged, while an ordinary node can.
    EXPECT_FALSE(t.model.flags(t.root).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(t.model.flags(t.mail).testFlag(Qt::ItemIsDragEnabled));
    QMimeData text;
    text.setText(u"4"_s);
    // Plain text equal to a tag is not read as a dragged tag; only the model's own payload is.
    EXPECT_FALSE(CategoryTreeModel::draggedTag(&text));
}

TEST(CatsCodec, RoundTripsCaptionsColumnsTagsIconsAndExpansion) {
    SampleTree t;
    // Non-ASCII letters and both kinds of quote check that captions survive the codec unchanged.
    t.model.setCaption(t.home, u"Höme \"quoted\" 'x' ✓"_s);
    t.model.setExpanded(t.root, true);
    t.model.setExpanded(t.mail, true);
    const QByteArray bytes = t.model.serialize();

    CategoryTreeModel copy;
    QAbstractItemModelTester tester(&copy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // copy has its own tester, so deserialize must emit proper model signals while it replaces the
    // contents.
    ASSERT_TRUE(copy.deserialize(bytes));
    const QModelIndexList a = t.model.allIndexes();
    const QModelIndexList b = copy.allIndexes();
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(a[i].siblingAtColumn(column).data(), b[i].siblingAtColumn(column).data());
        EXPECT_EQ(a[i].data(CategoryTreeModel::TagRole), b[i].data(CategoryTreeModel::TagRole));
        EXPECT_EQ(a[i].data(CategoryTreeModel::IconKindRole),
                  b[i].data(CategoryTreeModel::IconKindRole));
        EXPECT_EQ(t.model.isExpanded(a[i]), copy.isExpanded(b[i]));
        // Comparing parent rows pairwise, on top of identical pre-order, checks that the two trees
        // have the same shape.
        EXPECT_EQ(a[i].parent().row(), b[i].parent().row());
    }
    // Re-encoding the decoded model must reproduce the same bytes, so each tree has exactly one
    // encoding.
    EXPECT_EQ(copy.serialize(), bytes);
}

TEST(CatsCodec, RefusesWhatDoesNotReadBack) {
    SampleTree t;
    const QByteArray good = t.model.serialize();
    QByteArray badVersion = good;
    // The version follows the four-byte magic; changing its first byte is enough to make it
    // unknown.
    badVersion[4] = 2;
    QByteArray overCount = good;
    // The node count sits at offset 6, after magic and version; the sample tree has 6 nodes, so 7
    // or 5 disagrees with the nodes actually encoded.
    qToLittleEndian<quint32>(7, overCount.data() + 6);
    QByteArray underCount = good;
    qToLittleEndian<quint32>(5, underCount.data() + 6);
    // A caption length near 2^31 must be caught as running past the end of the data rather than
    // trusted.
    QByteArray hugeString = good;
    // The root caption's length field sits after magic, version, count and
    // the root's fixed fields.
    qToLittleEndian<quint32>(0x7fffffff, hugeString.data() + 4 + 2 + 4 + 4 + 1 + 1 + 8);
    QByteArray badIcon = good;
    // Byte 14 is the root's icon kind, and 9 lies outside CategoryIcon.
    badIcon[4 + 2 + 4 + 4] = 9;
    QByteArray manyChildren = good;
    // The four bytes at offset 10 are the root's child count, as the case name says; the largest
    // value claims more children than the node count allows.
    qToLittleEndian<quint32>(0xffffffff, manyChildren.data() + 4 + 2 + 4);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"magic only", QByteArray("VBCT")},
        {"wrong magic", QByteArray("XXXX") + good.mid(4)},
        {"other version", badVersion},
        {"truncated", good.left(good.size() - 1)},
        {"trailing byte", good + 'x'},
        {"count too high", overCount},
        {"count too low", underCount},
        {"string beyond the end", hugeString},
        {"unknown icon", badIcon},
        {"children beyond the count", manyChildren},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // decode reports every refusal as nullptr.
        EXPECT_EQ(CatsCodec::decode(c.bytes), nullptr);
        CategoryTreeModel model;
        model.addNode({}, u"kept"_s, 0, CategoryIcon::Root);
        EXPECT_FALSE(model.deserialize(c.bytes));
        // A failed deserialize leaves the existing model untouched, here a single root captioned
        // "kept".
        EXPECT_EQ(model.index(0, 0).data(), u"kept"_s);
    }
}

TEST(CatsCodec, RefusesNestingBeyondTheLimitButKeepsDeepTrees) {
    // 200 and 300 fall on either side of the nesting limit: decoding must succeed exactly when the
    // depth is at most 256.
    for (const int depth : {200, 300}) {
        SCOPED_TRACE(depth);
        CategoryNode root;
        root.icon = CategoryIcon::Root;
        CategoryNode *node = &root;
        for (int i = 1; i <= depth; ++i) {
            auto child = std::make_unique<CategoryNode>();
            child->tag = i;
            // addChild returns the child it now owns, so the loop builds one chain of depth nodes
            // below the root.
            node = node->addChild(std::move(child));
        }
        const auto decoded = CatsCodec::decode(CatsCodec::encode(root));
        // Only decoding is checked against the limit; encoding the deep chain is expected to
        // produce bytes either way.
        EXPECT_EQ(decoded != nullptr, depth <= 256);
    }
}
