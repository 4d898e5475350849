/*
 * Drives CategoryTree against a temporary store, a settings store and a tested CategoryTreeModel:
 * first-run construction of the root, default and trash categories, rebuilding from CATEGORIES
 * rows when the saved tree is unusable, the welcome clip, and the rename, create, delete,
 * set-default, move, drop, empty-trash and command-state logic. Questions to the user go through
 * CategoryPrompts, whose confirm answer is scripted by the fixture and whose texts are recorded,
 * so tests can check both whether a question was asked and which one. Most commands are also
 * expected to save the serialized model back to the store, which tests compare with the live
 * model.
 */
#include "categories/CategoryTree.h"
#include "categories/CategoryTreeModel.h"
#include "categories/CatsCodec.h"
#include "categories/WelcomeClip.h"
#include "store/CategoryRecord.h"
#include "store/ClipRecord.h"
#include "store/EditCache.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <QAbstractItemModelTester>
#include <QDir>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::insertClip;
using vb::test::TempStore;

namespace {

// Returns the first column of the first row as an integer, or -1 when the query yields no row, so
// a missing result never matches a real count.
qint64 count(ClipStore &store, const QString &sql) {
    Cursor cursor = store.query(sql);
    return cursor.step() ? cursor.int64(0) : -1;
}

QString idText(qint64 id) {
    return QString::number(id);
}

class CategoryTreeFixture : public ::testing::Test {
protected:
    // confirm records its text and returns the current answer, so a test sets answer before a
    // command to accept or decline it; inform only records.
    CategoryTreeFixture() {
        prompts.confirm = [this](const QString &text) {
            asked << text;
            return answer;
        };
        prompts.inform = [this](const QString &text) { informed << text; };
    }

    // Writes a category row straight into the store, bypassing both the tree and the model.
    qint64 addCategory(qint64 parent, const QString &name) {
        return CategoryRecord::create(temp.store, parent, name);
    }
    // Gives the clip a payload so deletions can be checked in BLOBS as well as CLIPDATA.
    void addPayloadClip(qint64 category) {
        const qint64 id = insertClip(temp.store, category, u"clip"_s);
        temp.store.writePayload(id, QByteArray("payload"));
    }
    // A node's tag is its category's row id, so tags and store ids are used interchangeably below.
    QModelIndex node(qint64 tag) const { return model.findByTag(tag); }
    CategoryIcon iconOf(qint64 tag) const { return model.icon(node(tag)); }
    // Tags of the nodes that show the default icon.
    QList<qint64> defaultIcons() const {
        QList<qint64> tags;
        for (const QModelIndex &index : model.allIndexes()) {
            if (model.icon(index) == CategoryIcon::Default)
                tags << model.tag(index);
        }
        return tags;
    }

    // Member order matters: tree is built from temp.store, settings and model, so all three are
    // declared before it, and tester follows model so it sees every change tree makes.
    TempStore temp;
    SettingsStore settings{temp.store};
    CategoryTreeModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    CategoryTree tree{temp.store, settings, model};
    CategoryPrompts prompts;
    bool answer = true;
    QStringList asked;
    QStringList informed;
};

} // namespace

TEST_F(CategoryTreeFixture, FirstRunBuildsRootDefaultAndTrash) {
    // On an empty store, load builds the tree itself and reports it; the trash gets row 1, the
    // default row 2, and both ids are written to settings.
    EXPECT_TRUE(tree.load().freshlyBuilt);
    EXPECT_EQ(settings.get(u"TrashCat40"_s), u"1"_s);
    EXPECT_EQ(settings.get(u"DefCat40"_s), u"2"_s);
    EXPECT_EQ(tree.trashId(), 1);
    EXPECT_EQ(tree.defaultId(), 2);
    EXPECT_FALSE(tree.lacksDefault());
    EXPECT_EQ(CategoryRecord::load(temp.store, 1)->name, u"Trash"_s);
    EXPECT_EQ(CategoryRecord::load(temp.store, 2)->name, u"Vellumbox"_s);
    // A new category starts with the never-purge code.
    EXPECT_EQ(CategoryRecord::load(temp.store, 2)->purgeOpts, u"N00000"_s);

    // Three nodes: the root, the default category that shares the root's caption, and the trash.
    ASSERT_EQ(model.nodeCount(), 3);
    const QModelIndex root = model.rootIndex();
    EXPECT_EQ(root.data(), u"Vellumbox"_s);
    EXPECT_EQ(model.icon(root), CategoryIcon::Root);
    EXPECT_EQ(model.index(0, 0, root).data(), u"Vellumbox"_s);
    EXPECT_EQ(iconOf(2), CategoryIcon::Default);
    // The trash is placed as the root's last child.
    EXPECT_EQ(model.index(1, 0, root).data(), u"Trash"_s); // the last child
    EXPECT_EQ(iconOf(1), CategoryIcon::Trash);

    // The rebuilt tree was saved, and the next load restores it as it is.
    const auto saved = temp.store.loadCategoryTree();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, model.serialize());
    CategoryTreeModel again;
    CategoryTree second(temp.store, settings, again);
    // A second tree over the same store restores the saved bytes instead of rebuilding, and
    // reproduces them exactly.
    EXPECT_FALSE(second.load().freshlyBuilt);
    EXPECT_EQ(again.serialize(), *saved);
    // The root exists only in the model: CATEGORIES holds just the trash and default rows.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CATEGORIES"_s), 2);
}

TEST_F(CategoryTreeFixture, DefaultNamingDeletedRowRebuildsWithFirstCategoryAsDefault) {
    tree.load();
    const qint64 work = tree.createCategory(model.rootIndex(), u"Work"_s)
                            .data(CategoryTreeModel::TagRole)
                            .toLongLong();
    // Deleting the default's row leaves settings naming a category that no longer exists.
    temp.store.execute(u"DELETE FROM CATEGORIES WHERE ROWID=2"_s);

    CategoryTreeModel rebuilt;
    CategoryTree second(temp.store, settings, rebuilt);
    // Even though a saved tree is present, load must rebuild; the first remaining category after
    // the trash, Work, becomes the default and its id is written to settings.
    EXPECT_TRUE(second.load().freshlyBuilt);
    EXPECT_EQ(second.defaultId(), work);
    EXPECT_EQ(settings.get(u"DefCat40"_s), idText(work));
    EXPECT_EQ(settings.get(u"TrashCat40"_s), u"1"_s);
    EXPECT_EQ(rebuilt.icon(rebuilt.findByTag(work)), CategoryIcon::Default);
    // Root, Work and the trash.
    EXPECT_EQ(rebuilt.nodeCount(), 3);
}

TEST_F(CategoryTreeFixture, RebuildAttachesRowsUnderTheirParentsOrTheRoot) {
    // With no saved tree, load rebuilds from rows, and this setting names row 1 as the trash.
    settings.set(u"TrashCat40"_s, u"1"_s);
    addCategory(0, u"Trash"_s);              // 1
    const qint64 a = addCategory(0, u"A"_s); // 2
    const qint64 child = addCategory(a, u"A child"_s);
    // Created with a missing parent 99, then repointed below to newer, which has a higher row id
    // than it does.
    const qint64 orphan = addCategory(99, u"Moved under a newer one"_s);
    const qint64 newer = addCategory(0, u"Newer"_s);
    // The expectations below place this row at the root rather than under newer, while child stays
    // under its older parent a.
    temp.store.execute(u"UPDATE CATEGORIES SET ParentID=? WHERE ROWID=?"_s, {newer, orphan});

    EXPECT_TRUE(tree.load().freshlyBuilt);
    EXPECT_EQ(model.parent(node(child)), node(a));
    EXPECT_EQ(model.parent(node(orphan)), model.rootIndex());
    EXPECT_EQ(model.parent(node(newer)), model.rootIndex());
    // No default is set, so the first category after the trash, a, becomes the default and is the
    // only node with the default icon.
    EXPECT_EQ(tree.defaultId(), a);
    EXPECT_EQ(defaultIcons(), QList<qint64>{a});
    // a, the orphan, newer and the trash hang from the root.
    EXPECT_EQ(model.rowCount(model.rootIndex()), 4);
    EXPECT_EQ(model.index(3, 0, model.rootIndex()), node(1)); // the Trash comes last
    // Rebuilding adds no rows: the five created ones are all that exist.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CATEGORIES"_s), 5);
}

TEST_F(CategoryTreeFixture, SavedTreeThatDoesNotReadBackIsRebuilt) {
    tree.load();
    tree.createCategory(model.rootIndex(), u"Work"_s);
    // The explicit length keeps the leading zero byte in the nine-byte array; it and an empty
    // array must both fail to decode and trigger a rebuild.
    for (const QByteArray &bytes : {QByteArray("\x00\x01garbage", 9), QByteArray()}) {
        temp.store.saveCategoryTree(bytes);
        CategoryTreeModel rebuilt;
        CategoryTree second(temp.store, settings, rebuilt);
        EXPECT_TRUE(second.load().freshlyBuilt);
        // Root, default, trash and Work: the rebuild reads every row, and row 2 is still the
        // default.
        EXPECT_EQ(rebuilt.nodeCount(), 4);
        EXPECT_EQ(second.defaultId(), 2);
    }
    // With the saved tree's table emptied there is nothing to restore, so load rebuilds as well.
    temp.store.execute(u"DELETE FROM CATS"_s);
    CategoryTreeModel rebuilt;
    CategoryTree third(temp.store, settings, rebuilt);
    EXPECT_TRUE(third.load().freshlyBuilt);
    EXPECT_EQ(rebuilt.nodeCount(), 4);
}

TEST_F(CategoryTreeFixture, WelcomeClipIsATextClipInTheDefaultCategory) {
    tree.load();
    // load has just built a default, so defaultId holds a value to dereference.
    const qint64 id = WelcomeClip::add(temp.store, *tree.defaultId(), temp.dir.path());
    const auto clip = ClipRecord::load(temp.store, id);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, u"Welcome to Vellumbox"_s);
    EXPECT_EQ(clip->window, u"Vellumbox"_s);
    EXPECT_EQ(clip->type, u"Text"_s);
    EXPECT_EQ(clip->catId, 2);
    EXPECT_TRUE(clip->url.isEmpty());
    EditCache edit;
    const QByteArray payload = temp.store.readPayload(id);
    // The payload is RTF; EditCache turns it back into text for the checks below.
    EXPECT_TRUE(payload.startsWith("{\\rtf"));
    edit.loadPayload(payload);
    EXPECT_TRUE(edit.plainText().startsWith(u"Welcome to Vellumbox"_s));
    // The clip's stored size is the length of its plain text, not of the RTF bytes.
    EXPECT_EQ(clip->size, edit.plainText().size());
    // No temporary _new.rtf may be left in the directory passed to add.
    EXPECT_FALSE(QFile::exists(QDir(temp.dir.path()).filePath(u"_new.rtf"_s)));
}

TEST_F(CategoryTreeFixture, RenameKeepsRootAndTrashAndIgnoresEmptyNames) {
    tree.load();
    // Quotes pass unchanged to the model and to categoryName, and the saved tree is rewritten.
    EXPECT_TRUE(tree.rename(node(2), u"It's \"mine\""_s));
    EXPECT_EQ(node(2).data(), u"It's \"mine\""_s);
    EXPECT_EQ(tree.categoryName(2), u"It's \"mine\""_s);
    EXPECT_EQ(*temp.store.loadCategoryTree(), model.serialize());

    // An empty name, the root and the trash are all refused and change nothing.
    EXPECT_FALSE(tree.rename(node(2), QString()));
    EXPECT_FALSE(tree.rename(model.rootIndex(), u"x"_s));
    EXPECT_FALSE(tree.rename(node(1), u"x"_s));
    EXPECT_EQ(node(2).data(), u"It's \"mine\""_s);
    EXPECT_EQ(model.rootIndex().data(), u"Vellumbox"_s);
    EXPECT_EQ(tree.categoryName(1), u"Trash"_s);
}

TEST_F(CategoryTreeFixture, NewCategoryGoesUnderTheSelectedNodeOrTheRoot) {
    tree.load();
    // The selected node becomes the parent: the new row records parent id 2 and the model's parent
    // column shows it.
    const QModelIndex work = tree.createCategory(node(2), u"Work"_s);
    EXPECT_EQ(model.parent(work), node(2));
    const qint64 workId = model.tag(work);
    EXPECT_EQ(CategoryRecord::load(temp.store, workId)->parentId, 2);
    EXPECT_EQ(CategoryRecord::load(temp.store, workId)->purgeOpts, u"N00000"_s);
    EXPECT_EQ(model.icon(work), CategoryIcon::Ordinary);
    EXPECT_EQ(work.siblingAtColumn(2).data(), u"2"_s);

    // An invalid index, the root and the trash all put the new category at the top level with
    // parent id 0.
    for (const QModelIndex &parent : {QModelIndex(), model.rootIndex(), node(1)}) {
        const QModelIndex added = tree.createCategory(parent, u"Top"_s);
        EXPECT_EQ(model.parent(added), model.rootIndex());
        EXPECT_EQ(CategoryRecord::load(temp.store, model.tag(added))->parentId, 0);
    }
    // An empty name creates nothing.
    EXPECT_FALSE(tree.createCategory(node(2), QString()).isValid());
    EXPECT_EQ(*temp.store.loadCategoryTree(), model.serialize());
}

TEST_F(CategoryTreeFixture, DeleteAsksOnlyWhenClipsWouldGoAndTakesTheSubtree) {
    tree.load();
    const qint64 empty = model.tag(tree.createCategory(model.rootIndex(), u"Empty"_s));
    const qint64 parent = model.tag(tree.createCategory(model.rootIndex(), u"Parent"_s));
    const qint64 child = model.tag(tree.createCategory(node(parent), u"Child"_s));
    const qint64 grandchild = model.tag(tree.createCategory(node(child), u"Grandchild"_s));
    // Parent's only clip sits two levels down, so the question depends on the whole subtree, not
    // just the node itself.
    addPayloadClip(grandchild);
    addPayloadClip(2);

    // Empty holds no clips, so it goes without a question.
    EXPECT_EQ(tree.deleteCategory(node(empty), prompts), CategoryTree::DeleteOutcome::Deleted);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(node(empty).isValid());
    EXPECT_FALSE(CategoryRecord::load(temp.store, empty));

    answer = false;
    // Declining leaves the whole branch and both clips in place.
    EXPECT_EQ(tree.deleteCategory(node(parent), prompts), CategoryTree::DeleteOutcome::Cancelled);
    EXPECT_EQ(asked, QStringList{CategoryTree::DeleteClipsText});
    EXPECT_TRUE(node(grandchild).isValid());
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 2);

    answer = true;
    asked.clear();
    // Accepting asks once and removes all three rows and nodes, together with the grandchild's
    // clip and payload.
    EXPECT_EQ(tree.deleteCategory(node(parent), prompts), CategoryTree::DeleteOutcome::Deleted);
    EXPECT_EQ(asked.size(), 1);
    for (qint64 id : {parent, child, grandchild}) {
        EXPECT_FALSE(node(id).isValid());
        EXPECT_FALSE(CategoryRecord::load(temp.store, id));
    }
    // Only the default category's clip and its payload are left.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA WHERE CATID=2"_s), 1);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 1);
    // The single remaining payload belongs to the default category's clip.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM BLOBS"_s), 1);
    EXPECT_EQ(*temp.store.loadCategoryTree(), model.serialize());
    // A successful delete shows no message.
    EXPECT_TRUE(informed.isEmpty());
}

TEST_F(CategoryTreeFixture, DeleteRefusesRootTrashAndTheDefault) {
    tree.load();
    const qint64 holder = model.tag(tree.createCategory(model.rootIndex(), u"Holder"_s));
    const qint64 inner = model.tag(tree.createCategory(node(holder), u"Inner"_s));
    // Making Inner the default means Holder now contains the default.
    ASSERT_TRUE(tree.setDefault(node(inner), prompts));

    struct Case {
        const char *name;
        QModelIndex index;
        bool message;
    };
    // The root and trash are refused silently; the default and any ancestor of it are refused with
    // DeleteDefaultText.
    const Case cases[] = {
        {"root", model.rootIndex(), false},
        {"trash", node(1), false},
        {"default", node(inner), true},
        {"parent of the default", node(holder), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        informed.clear();
        EXPECT_EQ(tree.deleteCategory(c.index, prompts), CategoryTree::DeleteOutcome::Refused);
        EXPECT_EQ(informed,
                  c.message ? QStringList{CategoryTree::DeleteDefaultText} : QStringList{});
    }
    // Root, default, trash, Holder and Inner all remain, and no question was asked.
    EXPECT_EQ(model.nodeCount(), 5);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CategoryTreeFixture, SetDefaultLeavesExactlyOneDefaultIcon) {
    tree.load();
    const qint64 a = model.tag(tree.createCategory(model.rootIndex(), u"A"_s));
    const qint64 last = model.tag(tree.createCategory(node(a), u"Last"_s));

    // Moving the default to a new node returns row 2 to the Ordinary icon and writes the new id to
    // settings.
    EXPECT_TRUE(tree.setDefault(node(last), prompts)); // the last node of the tree
    EXPECT_EQ(defaultIcons(), QList<qint64>{last});
    EXPECT_EQ(settings.get(u"DefCat40"_s), idText(last));
    EXPECT_EQ(iconOf(2), CategoryIcon::Ordinary);

    EXPECT_TRUE(tree.setDefault(node(a), prompts));
    EXPECT_EQ(defaultIcons(), QList<qint64>{a});

    // The root and the trash are refused with BadDefaultText and leave the current default as it
    // was.
    for (const QModelIndex &refused : {model.rootIndex(), node(1)}) {
        informed.clear();
        EXPECT_FALSE(tree.setDefault(refused, prompts));
        EXPECT_EQ(informed, QStringList{CategoryTree::BadDefaultText});
    }
    EXPECT_EQ(defaultIcons(), QList<qint64>{a});
    EXPECT_EQ(tree.defaultId(), a);
    EXPECT_EQ(iconOf(1), CategoryIcon::Trash);
    EXPECT_EQ(model.icon(model.rootIndex()), CategoryIcon::Root);
}

TEST_F(CategoryTreeFixture, DragRefusalsAndMoves) {
    tree.load();
    const qint64 a = model.tag(tree.createCategory(model.rootIndex(), u"A"_s));
    const qint64 b = model.tag(tree.createCategory(node(a), u"B"_s));
    const qint64 c = model.tag(tree.createCategory(node(b), u"C"_s));
    const qint64 other = model.tag(tree.createCategory(model.rootIndex(), u"Other"_s));

    struct Case {
        const char *name;
        qint64 dragged;
        qint64 target;
        bool accepted;
    };
    // Refused: a drop onto itself or its current parent, into its own subtree or into the trash,
    // and any drag of the trash or the root. Accepted: onto another branch, onto the root, or a
    // top-level node onto another.
    const Case cases[] = {
        {"onto itself", b, b, false},    {"onto its parent", b, a, false},
        {"onto a child", a, b, false},   {"onto a grandchild", a, c, false},
        {"onto the trash", b, 1, false}, {"the trash itself", 1, other, false},
        {"the root", 0, other, false},   {"onto a sibling branch", b, other, true},
        {"onto the root", b, 0, true},   {"a top-level one onto another", other, 2, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(tree.canMove(node(t.dragged), node(t.target)), t.accepted);
    }
    // An invalid target is refused.
    EXPECT_FALSE(tree.canMove(node(b), QModelIndex()));
    // A refused move returns an invalid index and changes nothing.
    EXPECT_FALSE(tree.move(node(b), node(1)).isValid());

    // Onto the root: B becomes top-level and C comes with it.
    const QModelIndex moved = tree.move(node(b), model.rootIndex());
    ASSERT_TRUE(moved.isValid());
    EXPECT_EQ(model.parent(node(b)), model.rootIndex());
    EXPECT_EQ(model.parent(node(c)), node(b));
    EXPECT_EQ(node(b).siblingAtColumn(2).data(), u"0"_s);
    // Only B's row gets a new parent id; C's row still names B, and the saved tree is rewritten.
    EXPECT_EQ(CategoryRecord::load(temp.store, b)->parentId, 0);
    EXPECT_EQ(CategoryRecord::load(temp.store, c)->parentId, b);
    EXPECT_EQ(*temp.store.loadCategoryTree(), model.serialize());

    tree.move(node(b), node(other));
    EXPECT_EQ(CategoryRecord::load(temp.store, b)->parentId, other);
    EXPECT_EQ(node(b).siblingAtColumn(2).data(), idText(other));

    // Clips dropped from the list: anywhere but the root and the shown category.
    EXPECT_TRUE(tree.canDropClips(node(1), 2));
    // The second argument is the category whose clips are shown; clips may drop onto the trash or
    // another category, but not onto that one or the root.
    EXPECT_TRUE(tree.canDropClips(node(a), 2));
    EXPECT_FALSE(tree.canDropClips(node(2), 2));
    EXPECT_FALSE(tree.canDropClips(model.rootIndex(), 2));
}

TEST_F(CategoryTreeFixture, EmptyTrashAfterConfirmation) {
    tree.load();
    // A fresh store has no clips in the trash.
    EXPECT_FALSE(tree.trashHasClips());
    addPayloadClip(1);
    addPayloadClip(1);
    addPayloadClip(2);
    EXPECT_TRUE(tree.trashHasClips());

    answer = false;
    // Declining keeps the trash clips after asking EmptyTrashText.
    EXPECT_FALSE(tree.emptyTrash(prompts));
    EXPECT_EQ(asked, QStringList{CategoryTree::EmptyTrashText});
    EXPECT_TRUE(tree.trashHasClips());

    answer = true;
    EXPECT_TRUE(tree.emptyTrash(prompts));
    EXPECT_FALSE(tree.trashHasClips());
    // Only the default category's clip and its payload survive.
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM CLIPDATA"_s), 1);
    EXPECT_EQ(count(temp.store, u"SELECT COUNT(*) FROM BLOBS"_s), 1);
}

TEST_F(CategoryTreeFixture, CommandStatesFollowTheSelection) {
    tree.load();
    using S = CategoryTree::CommandStates;
    // Flattens CommandStates into an array in the order noted below, so each case is one
    // comparison.
    const auto states = [&](const QModelIndex &index, bool properties = true) {
        const S s = tree.commandStates(index, properties);
        return std::array<bool, 5>{s.setDefault, s.setDefaultChecked, s.rename, s.remove,
                                   s.properties};
    };
    using A = std::array<bool, 5>; // set default, checked, rename, delete, properties
    EXPECT_EQ(states(QModelIndex()), (A{false, false, false, false, false}));
    // The trash allows only properties, and only when the caller passes true for it.
    EXPECT_EQ(states(node(1), true), (A{false, false, false, false, true}));
    EXPECT_EQ(states(node(1), false), (A{false, false, false, false, false}));
    // Fewer than three nodes: no delete.
    CategoryTreeModel small;
    // The second tree shares the store and settings but works on its own model holding just a root
    // and one category.
    CategoryTree two(temp.store, settings, small);
    small.addNode(small.addNode({}, u"Vellumbox"_s, 0, CategoryIcon::Root), u"Only"_s, 2,
                  CategoryIcon::Default);
    ASSERT_TRUE(two.setDefault(small.findByTag(2), prompts));
    EXPECT_EQ(two.commandStates(small.findByTag(2), false).remove, false);
    EXPECT_EQ(two.commandStates(small.findByTag(2), false).rename, true);
    EXPECT_EQ(two.commandStates(small.rootIndex(), true).rename, false);

    EXPECT_EQ(states(model.rootIndex()), (A{false, false, false, false, false}));
    // The default category allows every command and shows set-default as checked.
    EXPECT_EQ(states(node(2)), (A{true, true, true, true, true}));
    const QModelIndex other = tree.createCategory(model.rootIndex(), u"Other"_s);
    // Another category can be made the default, but the check mark is off.
    EXPECT_EQ(states(other), (A{true, false, true, true, true}));
}

TEST_F(CategoryTreeFixture, RefreshIconGivesDefaultOrOrdinaryAndKeepsRootAndTrash) {
    tree.load();
    const QModelIndex other = tree.createCategory(model.rootIndex(), u"Other"_s);
    // Swapping the icons forces refreshIcon to correct both nodes.
    model.setIcon(other, CategoryIcon::Default);
    model.setIcon(node(2), CategoryIcon::Ordinary);
    for (const QModelIndex &index : model.allIndexes())
        tree.refreshIcon(index);
    // refreshIcon gives Default only to the tree's default id and Ordinary to other categories,
    // leaving the root and trash icons alone.
    EXPECT_EQ(defaultIcons(), QList<qint64>{2});
    EXPECT_EQ(iconOf(1), CategoryIcon::Trash);
    EXPECT_EQ(model.icon(model.rootIndex()), CategoryIcon::Root);
}
