/*
 * Drives CategoryController, the category tree pane, against a real temporary store and a fake
 * host that stands for the rest of the main window. The fixture wires the controller through a
 * CategoryContext whose dialog callbacks record what they were shown and return answers set by the
 * test. So answer, typedName and picked must be set before the action that asks. Each start()
 * builds a fresh window, view and controller over the same store, which is how restarts are
 * simulated. Clip removal can run in the background; tests wait on isRemovingClips, then check the
 * store for whole clips and stray payloads.
 */
#include "ui/CategoryController.h"
#include "categories/CategoryTree.h"
#include "categories/WelcomeClip.h"
#include "store/CategoryRecord.h"
#include "store/ClipRecord.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/CategoryHost.h"
#include "ui/CategoryTreeView.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::insertClip;
using vb::test::TempStore;

namespace {

// The fake host counts a drag as a clip drag only when it carries this format; plain text and
// category drags are not clip drags.
const QString kClipMime = u"application/x-test-clips"_s;

// The rest of the main window, reduced to what the pane asks of it: the
// list is the clips of the listed category, counted from the store.
class FakeHost final : public CategoryHost {
public:
    explicit FakeHost(ClipStore &store)
        : m_store(store) {}
    // Logs each category filled and the status text at that moment, which is the only way tests
    // see the loading text shown during a fill.
    int fillClipList(qint64 categoryId) override {
        filled << categoryId;
        Cursor cursor =
            m_store.query(u"SELECT COUNT(*) FROM CLIPDATA WHERE CATID=?"_s, {categoryId});
        listed = cursor.step() ? static_cast<int>(cursor.int64(0)) : 0;
        statusDuringFill << status;
        return listed;
    }
    void selectFirstClip() override { ++firstSelected; }
    void clearClipList() override {
        listed = 0;
        ++cleared;
    }
    // Empty until a test sets selectedClip, which makes that clip the one the controller sees as
    // selected.
    std::optional<qint64> selectedClipId() const override { return selectedClip; }
    void resetViewer() override {
        ++viewerResets;
        viewerEvents << u"reset"_s;
    }
    // Records how many clips the store held when the pending edit was saved.
    void savePendingEdits() override {
        Cursor cursor = m_store.query(u"SELECT COUNT(*) FROM CLIPDATA"_s);
        // Counting at save time lets a test tell whether the save came before or after clips were
        // deleted; -1 marks a count that returned no row.
        viewerEvents << u"save with %1 clips"_s.arg(cursor.step() ? cursor.int64(0) : -1);
    }
    QString statusText() const override { return status; }
    void setStatusText(const QString &text) override { status = text; }
    void showRemovalProgress(const QString &text) override { removalShown << text; }
    void showError(const QString &text) override { errors << text; }
    // A test sets suspended to stand for the main window muting list events.
    bool listEventsSuspended() const override { return suspended; }
    void dropClips(qint64 categoryId, const QMimeData &) override { droppedOn << categoryId; }
    bool isClipDrag(const QMimeData &data) const override { return data.hasFormat(kClipMime); }

    QList<qint64> filled;
    QStringList statusDuringFill;
    QList<qint64> droppedOn;
    QStringList viewerEvents;
    QStringList removalShown;
    QStringList errors;
    int listed = 0;
    int firstSelected = 0;
    int cleared = 0;
    int viewerResets = 0;
    std::optional<qint64> selectedClip;
    // The starting status, which tests expect to see again once a fill or a drag is over.
    QString status = u"RelayPaste Off"_s;
    bool suspended = false;

private:
    ClipStore &m_store;
};

class ControllerFixture : public ::testing::Test {
protected:
    // The constructor runs a full start, so every test begins with a loaded tree, an expanded view
    // and the welcome clip filed.
    ControllerFixture() { start(); }

    // A start of the program over the same store: a new window, view and
    // controller; then purge and load as start-up does.
    void start() {
        // The old controller goes first, while the window and view it was built over still exist;
        // replacing the window on the next line destroys the old view.
        controller.reset();
        window = std::make_unique<QMainWindow>();
        view = new CategoryTreeView(window.get());
        window->setCentralWidget(view);
        window->resize(400, 500);
        // A new host for each start clears all recorded fills, counts, events and status.
        host = std::make_unique<FakeHost>(temp.store);
        // Each callback records its argument and returns whatever answer, name or pick the fixture
        // holds at the moment of the call.
        context = std::make_unique<CategoryContext>(CategoryContext{
            .store = temp.store,
            .settings = settings,
            .held = held,
            .dataDirectory = temp.dir.path(),
            .askYesNo =
                [this](QWidget *, const QString &text) {
                    asked << text;
                    return answer;
                },
            .showInformation = [this](QWidget *, const QString &text) { informed << text; },
            .askCategoryName =
                [this](QWidget *, const QString &name) {
                    namesShown << name;
                    return typedName;
                },
            .editProperties = [this](QWidget *, qint64 id) { propertiesOf << id; },
            .pickCategory =
                [this](QWidget *, CategoryPickerDialog::Mode mode, const CategoryTreeModel &) {
                    pickModes << mode;
                    return picked;
                },
        });
        controller = std::make_unique<CategoryController>(*context, *host, *view, window.get());
        controller->purgeAll();
        controller->loadTree();
        window->show();
        // Everything is expanded so each node has a visible row to select and to drag over.
        view->expandAll();
    }

    // Ends with the removal's end handled (or a failure of the test).
    void waitForRemoval() {
        // Spins the event loop for up to a minute so the removal's reports and end are delivered;
        // a timeout fails the test through ASSERT.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRemovingClips(); }, 60000));
    }
    // `count` clips with payloads filed in `category`, written in one go.
    void addClips(qint64 category, qint64 count) {
        // One transaction for thousands of inserts keeps the set-up quick.
        temp.store.execute(u"BEGIN"_s);
        // The recursive CTE counts i from 1 to count. For example, count 3 inserts three rows
        // named clip 1, clip 2 and clip 3 into the category.
        temp.store.execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ?) INSERT INTO CLIPDATA (CatID, Name, Type) "
                           "SELECT ?, 'clip ' || i, 'Text' FROM n"_s,
                           {count, category});
        // Every clip now filed in the category gets a payload row holding its own name, not only
        // the clips just inserted.
        temp.store.execute(u"INSERT INTO BLOBS (ClipID, ITEM) SELECT ROWID, CAST(Name AS BLOB) "
                           "FROM CLIPDATA WHERE CatID=?"_s,
                           {category});
        temp.store.execute(u"COMMIT"_s);
    }
    // Payload rows whose clip is gone (a removal done by halves).
    qint64 strayPayloads() {
        return count(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID NOT IN (SELECT ROWID FROM "
                     "CLIPDATA)"_s);
    }
    qint64 count(const QString &sql) {
        Cursor cursor = temp.store.query(sql);
        // Gives -1 when the query returns no row, which no expected count matches.
        return cursor.step() ? cursor.int64(0) : -1;
    }
    // The "N of M" figures of a shown progress text.
    static std::pair<qint64, qint64> figures(const QString &text) {
        // Splitting on spaces makes the third and fifth words the figures: "Deleting clips: 12 of
        // 3000" gives {12, 3000}. Missing or non-numeric words give 0.
        const QStringList words = text.split(u' ');
        return {words.value(2).toLongLong(), words.value(4).toLongLong()};
    }

    // An invalid index means no node with this tag is in the tree.
    QModelIndex node(qint64 tag) { return controller->model().findByTag(tag); }
    void select(qint64 tag) { view->setCurrentIndex(node(tag)); }
    qint64 clipsIn(qint64 category) {
        Cursor cursor =
            temp.store.query(u"SELECT COUNT(*) FROM CLIPDATA WHERE CATID=?"_s, {category});
        return cursor.step() ? cursor.int64(0) : -1;
    }
    qint64 newCategory(const QString &name) {
        typedName = name;
        // With nothing selected, the new category is made at the top level, which is why it can be
        // read back as the root's last child.
        view->selectionModel()->clear();
        controller->newCategoryAction()->trigger();
        return controller->model().tag(controller->model().index(
            controller->model().rowCount(controller->model().rootIndex()) - 1, 0,
            controller->model().rootIndex()));
    }

    TempStore temp;
    SettingsStore settings{temp.store};
    HeldSettings held;
    std::unique_ptr<QMainWindow> window;
    CategoryTreeView *view = nullptr;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<CategoryContext> context;
    std::unique_ptr<CategoryController> controller;

    bool answer = true;
    QStringList asked;
    QStringList informed;
    QStringList namesShown;
    std::optional<QString> typedName;
    QList<qint64> propertiesOf;
    QList<CategoryPickerDialog::Mode> pickModes;
    std::optional<qint64> picked;
};

} // namespace

TEST_F(ControllerFixture, ActionsCarryTheMenuCaptionsAndShortcuts) {
    struct Case {
        QAction *action;
        QString caption;
        QKeySequence shortcut;
    };
    const Case cases[] = {
        {controller->setDefaultAction(), u"&Set as Default"_s, {}},
        {controller->propertiesAction(), u"Category &Properties"_s, {}},
        {controller->newCategoryAction(), u"New &Category"_s, QKeySequence(u"Ctrl+Ins"_s)},
        {controller->renameAction(), u"&Rename Category"_s, {}},
        {controller->deleteAction(), u"&Delete Category"_s, QKeySequence(u"Ctrl+Del"_s)},
        {controller->emptyTrashAction(), u"&Empty Trash"_s, {}},
        {controller->refreshAction(), u"&Refresh"_s, QKeySequence(u"F5"_s)},
        {controller->traySetDefaultAction(), u"Set Default Category"_s, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.action->text(), c.caption);
        EXPECT_EQ(c.action->shortcut(), c.shortcut) << c.caption.toStdString();
    }
    EXPECT_TRUE(controller->setDefaultAction()->isCheckable());
    QStringList popup;
    // Separators become "-" so their position is checked along with the captions.
    for (QAction *action : controller->popupMenu()->actions())
        popup << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(popup,
              (QStringList{u"&Set as Default"_s, u"Category &Properties"_s, u"-"_s,
                           u"New &Category"_s, u"&Rename Category"_s, u"&Delete Category"_s}));
}

TEST_F(ControllerFixture, FirstStartListsTheRootAndAddsTheWelcomeClip) {
    // A first start lists the root, tag 0, sets up the Trash as 1 and the default as 2, and files
    // exactly one welcome clip in the default.
    EXPECT_EQ(host->filled, QList<qint64>{0});
    EXPECT_EQ(controller->currentCategoryId(), 0);
    EXPECT_EQ(controller->defaultCategoryId(), 2);
    EXPECT_EQ(controller->trashCategoryId(), 1);
    EXPECT_EQ(clipsIn(2), 1);
    // With nothing in the Trash, Empty Trash starts off, and no information box was shown.
    EXPECT_FALSE(controller->emptyTrashAction()->isEnabled());
    EXPECT_TRUE(informed.isEmpty());

    controller->selectDefaultCategory();
    EXPECT_EQ(host->filled.last(), 2);
    // Selecting the default fills its list and selects its first clip once.
    EXPECT_EQ(host->firstSelected, 1);
    EXPECT_EQ(controller->currentCategoryName(), u"Vellumbox"_s);

    // A second start restores the tree and adds no second welcome clip.
    start();
    EXPECT_EQ(clipsIn(2), 1);
}

TEST_F(ControllerFixture, SelectingANodeListsItUnderTheLoadingText) {
    select(2);
    EXPECT_EQ(host->filled.last(), 2);
    // The loading text is seen only inside fillClipList; by the time select returns, the status is
    // back to what it was.
    EXPECT_EQ(host->statusDuringFill.last(), u"Loading category, please wait ... "_s);
    EXPECT_EQ(host->status, u"RelayPaste Off"_s);
    EXPECT_GE(host->viewerResets, 1);
    EXPECT_EQ(controller->currentCategoryId(), 2);

    // Suspended list events, or a drag over the tree: nothing happens.
    const qsizetype fills = host->filled.size();
    host->suspended = true;
    select(1);
    EXPECT_EQ(host->filled.size(), fills);
    // The ignored selection leaves category 2 current.
    EXPECT_EQ(controller->currentCategoryId(), 2);
}

TEST_F(ControllerFixture, RenameAndNewCategoryGoThroughTheNameDialog) {
    select(2);
    typedName = u"Inbox"_s;
    controller->renameAction()->trigger();
    // The dialog is shown the current name, and the typed name becomes both the node's text and
    // the current category's name.
    EXPECT_EQ(namesShown, QStringList{u"Vellumbox"_s});
    EXPECT_EQ(node(2).data(), u"Inbox"_s);
    EXPECT_EQ(controller->currentCategoryName(), u"Inbox"_s);

    typedName.reset(); // cancelled
    controller->renameAction()->trigger();
    // A cancelled dialog leaves the name untouched.
    EXPECT_EQ(node(2).data(), u"Inbox"_s);

    // F2 on the tree asks too; the Trash is never renamed.
    select(1);
    namesShown.clear();
    QTest::keyClick(view, Qt::Key_F2);
    // F2 on the Trash opens no dialog.
    EXPECT_TRUE(namesShown.isEmpty());
    select(2);
    QTest::keyClick(view, Qt::Key_F2);
    EXPECT_EQ(namesShown, QStringList{u"Inbox"_s});

    typedName = u"Child"_s;
    controller->newCategoryAction()->trigger();
    // With category 2 selected, the new category becomes its first child, and its stored record
    // names 2 as parent.
    const QModelIndex child = controller->model().index(0, 0, node(2));
    EXPECT_EQ(child.data(), u"Child"_s);
    EXPECT_EQ(CategoryRecord::load(temp.store, controller->model().tag(child))->parentId, 2);
}

TEST_F(ControllerFixture, DeleteAsksOnceThenClearsTheList) {
    const qint64 work = newCategory(u"Work"_s);
    insertClip(temp.store, work, u"a"_s);
    select(work);
    answer = false;
    controller->deleteAction()->trigger();
    // Declining the single question leaves the category in the tree.
    EXPECT_EQ(asked, QStringList{CategoryTree::DeleteClipsText});
    EXPECT_TRUE(node(work).isValid());

    answer = true;
    controller->deleteAction()->trigger();
    waitForRemoval();
    // Once the user agrees, the node and its clips are gone, the list is cleared exactly once and
    // nothing stays selected.
    EXPECT_FALSE(node(work).isValid());
    EXPECT_EQ(clipsIn(work), 0);
    EXPECT_EQ(host->cleared, 1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());

    select(2);
    controller->deleteAction()->trigger();
    // Deleting the default category is not offered; an information text is shown instead of a
    // question, and the node stays.
    EXPECT_EQ(informed, QStringList{CategoryTree::DeleteDefaultText});
    EXPECT_TRUE(node(2).isValid());
}

TEST_F(ControllerFixture, CommandStatesFollowTheSelectedNode) {
    newCategory(u"Work"_s);
    // Refreshes the states and reads them in a fixed order: default enabled, default checked,
    // rename, delete, properties.
    const auto states = [&] {
        controller->updateCommandStates();
        return std::array<bool, 5>{
            controller->setDefaultAction()->isEnabled(),
            controller->setDefaultAction()->isChecked(), controller->renameAction()->isEnabled(),
            controller->deleteAction()->isEnabled(), controller->propertiesAction()->isEnabled()};
    };
    using A = std::array<bool, 5>;
    select(2);
    // The default category allows everything and shows as checked. The Trash allows only
    // properties, and the root and an empty selection allow nothing.
    EXPECT_EQ(states(), (A{true, true, true, true, true}));
    select(1);
    EXPECT_EQ(states(), (A{false, false, false, false, true}));
    select(0);
    EXPECT_EQ(states(), (A{false, false, false, false, false}));
    view->selectionModel()->clear();
    EXPECT_EQ(states(), (A{false, false, false, false, false}));
}

TEST_F(ControllerFixture, SetDefaultFromTheTrayPickerSurvivesARestart) {
    const qint64 work = newCategory(u"Work"_s);
    picked = 1; // the Trash: refused silently
    controller->traySetDefaultAction()->trigger();
    // Refusing the Trash leaves the default at 2.
    EXPECT_EQ(controller->defaultCategoryId(), 2);
    picked = work;
    controller->traySetDefaultAction()->trigger();
    // Both picks went through the picker in SetDefault mode.
    EXPECT_EQ(pickModes,
              (QList<CategoryPickerDialog::Mode>{CategoryPickerDialog::Mode::SetDefault,
                                                 CategoryPickerDialog::Mode::SetDefault}));
    EXPECT_EQ(controller->defaultCategoryId(), work);

    // After a restart the choice is read back from the store, and the default icon has moved from
    // 2 to the new category.
    start();
    EXPECT_EQ(controller->defaultCategoryId(), work);
    EXPECT_EQ(controller->model().icon(node(work)), CategoryIcon::Default);
    EXPECT_EQ(controller->model().icon(node(2)), CategoryIcon::Ordinary);
}

TEST_F(ControllerFixture, MoveLastClipFilesTheSelectedClip) {
    const qint64 work = newCategory(u"Work"_s);
    select(2);
    const qint64 clip = insertClip(temp.store, 2, u"c"_s);
    host->selectedClip = clip;
    picked = 0; // the root takes no clips
    controller->moveLastClip();
    // The refused pick leaves the clip in category 2.
    EXPECT_EQ(ClipRecord::load(temp.store, clip)->catId, 2);
    picked = work;
    controller->moveLastClip();
    EXPECT_EQ(ClipRecord::load(temp.store, clip)->catId, work);
    EXPECT_EQ(host->filled.last(), 2); // the list is refilled without it
    EXPECT_EQ(pickModes.last(), CategoryPickerDialog::Mode::MoveClip);
}

TEST_F(ControllerFixture, EmptyTrashEnablingAndRefill) {
    // A clip already in the Trash at start makes start enable Empty Trash.
    insertClip(temp.store, 1, u"deleted"_s);
    start();
    EXPECT_TRUE(controller->emptyTrashAction()->isEnabled());
    select(1);
    EXPECT_EQ(host->listed, 1);
    answer = false;
    controller->emptyTrashAction()->trigger();
    // A declined question changes nothing, so the command stays on.
    EXPECT_TRUE(controller->emptyTrashAction()->isEnabled());
    answer = true;
    controller->emptyTrashAction()->trigger();
    waitForRemoval();
    EXPECT_EQ(asked.last(), CategoryTree::EmptyTrashText);
    EXPECT_EQ(host->listed, 0);
    // After the removal, the Trash's list is filled again and shows nothing, and the command turns
    // off.
    EXPECT_EQ(host->filled.last(), 1);
    EXPECT_FALSE(controller->emptyTrashAction()->isEnabled());
}

TEST_F(ControllerFixture, EmptyTrashRemovesTheClipsItFoundInTheBackground) {
    // 3000 clips are enough to watch the removal while it is still running.
    constexpr qint64 kClips = 3000;
    addClips(1, kClips);
    const qint64 kept = insertClip(temp.store, 2, u"not in the Trash"_s);
    start();
    select(1);
    ASSERT_EQ(host->listed, kClips);
    controller->emptyTrashAction()->trigger();
    // Running: the command is off and the list no longer shows the clips.
    EXPECT_TRUE(controller->isRemovingClips());
    EXPECT_FALSE(controller->emptyTrashAction()->isEnabled());
    // Enabling the command from outside has no effect while a removal runs.
    controller->setEmptyTrashEnabled(true);
    EXPECT_FALSE(controller->emptyTrashAction()->isEnabled());
    // The list is cleared at once, before any clip is gone.
    EXPECT_EQ(host->listed, 0);
    // A clip filed in the Trash after the command is not the command's.
    const qint64 later = insertClip(temp.store, 1, u"deleted later"_s);
    waitForRemoval();

    ASSERT_GE(host->removalShown.size(), 3) << host->removalShown.join(u'|').toStdString();
    // Progress opens with "0 of 3000" and ends with an empty text. Every report between them keeps
    // the total of 3000 and a strictly larger count, and the last one reaches 3000.
    EXPECT_EQ(host->removalShown.first(), u"Deleting clips: 0 of 3000"_s);
    EXPECT_EQ(host->removalShown.last(), QString());
    qint64 previous = 0;
    for (const QString &text : host->removalShown.mid(1, host->removalShown.size() - 2)) {
        const auto [removed, total] = figures(text);
        EXPECT_EQ(total, kClips) << text.toStdString();
        EXPECT_GT(removed, previous) << text.toStdString();
        previous = removed;
    }
    EXPECT_EQ(previous, kClips);
    // Only the clip filed after the command is left in the Trash, the clip in category 2 is kept,
    // and no payload outlived its clip.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=1"_s), 1);
    EXPECT_TRUE(ClipRecord::load(temp.store, later));
    EXPECT_TRUE(ClipRecord::load(temp.store, kept));
    EXPECT_EQ(strayPayloads(), 0);
    // The Trash's list is filled again; the clip left in it keeps the command on.
    EXPECT_EQ(host->filled.last(), 1);
    EXPECT_EQ(host->listed, 1);
    EXPECT_TRUE(controller->emptyTrashAction()->isEnabled());
    EXPECT_TRUE(host->errors.isEmpty());
}

// Deleting a selection inside the Trash: a few clips go at once, many in the
// background, and only those still in the Trash.
TEST_F(ControllerFixture, ManyClipsDeletedInTheTrashGoInTheBackground) {
    addClips(1, 3000);
    start();
    const auto idsInTrash = [&](qint64 limit) {
        QList<qint64> ids;
        Cursor cursor = temp.store.query(
            u"SELECT ROWID FROM CLIPDATA WHERE CatID=1 ORDER BY ROWID LIMIT ?"_s, {limit});
        while (cursor.step())
            ids.append(cursor.int64(0));
        return ids;
    };

    // Three clips are removed at once: no background run is left, and the Trash drops to 2997.
    controller->deleteTrashedClips(idsInTrash(3));
    EXPECT_FALSE(controller->isRemovingClips());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=1"_s), 2997);

    QList<qint64> many = idsInTrash(2000);
    // The batch must reach BackgroundRemovalFrom, or the background path would not be taken.
    ASSERT_GE(many.size(), CategoryController::BackgroundRemovalFrom);
    // One of them is taken out of the Trash before its batch comes.
    temp.store.execute(u"UPDATE CLIPDATA SET CatID=2 WHERE ROWID=?"_s, {many.last()});
    controller->deleteTrashedClips(many);
    EXPECT_TRUE(controller->isRemovingClips());
    // The total shown counts all 2000 ids handed in, including the one that has left the Trash.
    EXPECT_EQ(host->removalShown.first(), u"Deleting clips: 0 of 2000"_s);
    waitForRemoval();
    // 2997 less the moved clip leaves 2996 in the Trash, and removing the other 1999 leaves 997;
    // the moved clip survives in category 2.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=1"_s), 997);
    EXPECT_TRUE(ClipRecord::load(temp.store, many.last()));
    EXPECT_EQ(strayPayloads(), 0);
    EXPECT_TRUE(host->errors.isEmpty());
}

TEST_F(ControllerFixture, AStopAtShutdownLeavesWholeClipsAndTheDeletedCategorysInTheTrash) {
    // 40000 clips keep the removal running long enough to stop it partway.
    constexpr qint64 kClips = 40000;
    const qint64 work = newCategory(u"Work"_s);
    addClips(work, kClips);
    select(work);
    controller->deleteAction()->trigger();
    EXPECT_EQ(asked.last(), CategoryTree::DeleteClipsText);
    // The category goes at once; its clips follow in the background.
    EXPECT_FALSE(node(work).isValid());
    EXPECT_FALSE(CategoryRecord::load(temp.store, work));
    // Waiting for a second report, after "0 of N", means some clips are already gone when the stop
    // comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->removalShown.size() >= 2; }, 30000));
    controller->stopClipRemoval();
    // The stop returns with the removal over and the progress text hidden.
    EXPECT_FALSE(controller->isRemovingClips());
    EXPECT_EQ(host->removalShown.last(), QString());

    // Nothing is left in the deleted category, nothing half removed: every
    // clip not reached waits in the Trash with its payload.
    const qint64 left = clipsIn(1);
    // Some but not all clips were removed; the rest now sit in the Trash, each with exactly one
    // payload row.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, kClips);
    EXPECT_EQ(clipsIn(work), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID IN (SELECT ROWID FROM CLIPDATA "
                    "WHERE CatID=1)"_s),
              left);
    EXPECT_EQ(strayPayloads(), 0);
    // Reports that were on their way change nothing now.
    QTest::qWait(100);
    EXPECT_EQ(host->removalShown.last(), QString());

    // The next Empty Trash finishes the work.
    controller->updateEmptyTrash();
    EXPECT_TRUE(controller->emptyTrashAction()->isEnabled());
    controller->emptyTrashAction()->trigger();
    waitForRemoval();
    EXPECT_EQ(clipsIn(1), 0);
    EXPECT_EQ(strayPayloads(), 0);
    EXPECT_TRUE(host->errors.isEmpty());
}

TEST_F(ControllerFixture, ARemovalTheFileRefusesIsShownAndLeavesTheTrashAsItWas) {
    addClips(1, 50);
    start();
    // The trigger makes every clip delete abort, so the whole removal fails.
    temp.store.execute(u"CREATE TRIGGER keep BEFORE DELETE ON CLIPDATA BEGIN "
                       "SELECT RAISE(ABORT, 'clips are kept'); END"_s);
    controller->emptyTrashAction()->trigger();
    waitForRemoval();
    // One error is shown, carrying the store's message. All 50 clips keep their payloads, the
    // progress is hidden and the command stays on.
    ASSERT_EQ(host->errors.size(), 1);
    EXPECT_TRUE(host->errors.first().contains(u"clips are kept"_s))
        << host->errors.first().toStdString();
    EXPECT_EQ(clipsIn(1), 50);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID IN (SELECT ROWID FROM CLIPDATA "
                    "WHERE CatID=1)"_s),
              50);
    EXPECT_EQ(host->removalShown.last(), QString());
    EXPECT_TRUE(controller->emptyTrashAction()->isEnabled());
}

TEST_F(ControllerFixture, PropertiesAreForTheCurrentCategory) {
    select(2);
    controller->propertiesAction()->trigger();
    // The properties editor is asked for the current category's id.
    EXPECT_EQ(propertiesOf, QList<qint64>{2});
}

TEST_F(ControllerFixture, RefreshReloadsAndShowsTheDefaultCategory) {
    const qint64 work = newCategory(u"Work"_s);
    select(work);
    controller->refreshAction()->trigger();
    // Refresh makes the default category 2 current and selected. The other category survives, and
    // the welcome clip is not added a second time.
    EXPECT_EQ(controller->currentCategoryId(), 2);
    EXPECT_EQ(view->currentIndex().siblingAtColumn(0), node(2));
    EXPECT_TRUE(node(work).isValid());
    EXPECT_EQ(clipsIn(2), 1);
}

TEST_F(ControllerFixture, DropsAreRefusedOrTakenAsTheTreeRules) {
    const qint64 a = newCategory(u"A"_s);
    typedName = u"B"_s;
    select(a);
    controller->newCategoryAction()->trigger();
    const qint64 b = controller->model().tag(controller->model().index(0, 0, node(a)));
    view->expandAll();
    select(2);

    const auto dragOver = [&](const QMimeData &mime, qint64 target) {
        // Each drag aims at the centre of the target node's row.
        const QPoint pos = view->visualRect(node(target)).center();
        // Qt delivers moves only to the widget a drag entered.
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent event(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        // Whether the move event was accepted is the tree's verdict for that target.
        return event.isAccepted();
    };
    QMimeData category;
    category.setData(CategoryTreeModel::CategoryMimeType, QByteArray::number(a));
    // A category drag is refused on its own child, on the Trash and on itself, and accepted on
    // another category.
    EXPECT_FALSE(dragOver(category, b)); // its own child
    EXPECT_FALSE(dragOver(category, 1)); // the Trash
    EXPECT_FALSE(dragOver(category, a)); // itself
    EXPECT_TRUE(dragOver(category, 2));

    QMimeData clips;
    clips.setData(kClipMime, "1");
    // A clip drag is accepted on the Trash and refused on the listed category 2 and on the root; a
    // drag of other data is refused.
    EXPECT_TRUE(dragOver(clips, 1));
    EXPECT_FALSE(dragOver(clips, 2)); // the category the list shows
    EXPECT_FALSE(dragOver(clips, 0));
    QMimeData other;
    other.setText(u"text"_s);
    EXPECT_FALSE(dragOver(other, 1));

    // A drop of the category onto the root makes it top-level again.
    QMimeData childDrag;
    childDrag.setData(CategoryTreeModel::CategoryMimeType, QByteArray::number(b));
    ASSERT_TRUE(dragOver(childDrag, 0));
    // The view reports a drag while one is over it; the drop ends that and leaves the status as it
    // was.
    EXPECT_TRUE(view->isDragging());
    QDropEvent drop(QPointF(view->visualRect(node(0)).center()), Qt::MoveAction, &childDrag,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    // Dropping B on the root moves both the node and the stored record to parent 0.
    EXPECT_EQ(node(b).parent(), node(0));
    EXPECT_EQ(CategoryRecord::load(temp.store, b)->parentId, 0);
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(host->status, u"RelayPaste Off"_s);

    ASSERT_TRUE(dragOver(clips, 1));
    QDropEvent clipDrop(QPointF(view->visualRect(node(1)).center()), Qt::MoveAction, &clips,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &clipDrop);
    // A clip drop is passed to the host with the target category's id.
    EXPECT_EQ(host->droppedOn, QList<qint64>{1});
}

TEST_F(ControllerFixture, ExpandOnStartAndAutoExpand) {
    // ExpandOnStart goes into the stored settings and autoExpand into the held ones, and both are
    // read by the start below.
    settings.set(u"ExpandOnStart"_s, u"True"_s);
    held.autoExpand = true;
    const qint64 a = newCategory(u"A"_s);
    typedName = u"B"_s;
    select(a);
    controller->newCategoryAction()->trigger();
    start();
    // start() expands everything for the other tests; check the root's flag
    // and that selecting a collapsed node expands it.
    EXPECT_TRUE(controller->rootExpandedAtStart());
    view->collapseAll();
    select(2);
    select(a);
    // With autoExpand on, selecting the collapsed node expands it.
    EXPECT_TRUE(view->isExpanded(node(a)));
}

namespace {

TEST_F(ControllerFixture, ClipsDeletedWithTheirCategoryOrTheTrashAreSavedBeforeAndLeftUnshown) {
    // The viewer's pending edit is written while its clip still exists;
    // afterwards the viewer no longer shows a clip that is gone.
    const auto savedWithAllClips = [&] {
        Cursor cursor = temp.store.query(u"SELECT COUNT(*) FROM CLIPDATA"_s);
        return QStringList{u"save with %1 clips"_s.arg(cursor.step() ? cursor.int64(0) : -1),
                           u"reset"_s};
    };
    const qint64 work = newCategory(u"Work"_s);
    insertClip(temp.store, work, u"a"_s);
    select(work);
    // The expectation is built before the delete, so its count still includes the clip about to
    // go.
    QStringList expected = savedWithAllClips();
    host->viewerEvents.clear();
    controller->deleteAction()->trigger();
    waitForRemoval();
    EXPECT_FALSE(node(work).isValid());
    EXPECT_EQ(host->viewerEvents, expected);

    insertClip(temp.store, 1, u"in the trash"_s);
    select(1);
    expected = savedWithAllClips();
    host->viewerEvents.clear();
    // The command is switched on by hand before it is triggered.
    controller->emptyTrashAction()->setEnabled(true);
    controller->emptyTrashAction()->trigger();
    waitForRemoval();
    EXPECT_EQ(clipsIn(1), 0);
    EXPECT_EQ(host->viewerEvents, expected);
}

TEST_F(ControllerFixture, TheRuleEditorsNewCategoryIsMadeAtTheTopLevel) {
    select(2);
    typedName = u"Receipts"_s;
    // The result pairs the new category's id with its name, and the category is made under the
    // root even though category 2 is selected.
    const auto created = controller->createTopLevelCategory(window.get());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->second, u"Receipts"_s);
    const auto record = CategoryRecord::load(temp.store, created->first);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->parentId, 0);
    EXPECT_EQ(record->name, u"Receipts"_s);
    EXPECT_TRUE(node(created->first).isValid());

    typedName.reset(); // cancelled
    // A cancelled name dialog yields no category.
    EXPECT_FALSE(controller->createTopLevelCategory(window.get()));
}

} // namespace
