/*
 * Tests the main window's commands against the simulated desktop, reading outcomes back from
 * widgets found by object name and from the database file. MainWindowFixture builds each window
 * over a Core of its own kept in `cores`, and records splash progress, message boxes, questions
 * and quit calls in its lists. start() runs startUp, then showInitially. setting() and
 * setSettings() open a separate ClipStore on the same file to check or seed stored values around a
 * run. ClipListFixture adds four clips to the default category and lists them, ClipFaultsFixture
 * adds editing and copying helpers, and whenModalOpens reaches into dialogs that run their own
 * event loop.
 */
#include "ui/MainWindow.h"
#include "ui/ClipSearchCommand.h"
#include "ui/ClipSearchDialog.h"

#include "capture/RuleOrder.h"
#include "core/Core.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWindows.h"
#include "store/KeyFileSecretStore.h"
#include "store/RtfReader.h"
#include "store/RuleRecord.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/ClipListModel.h"
#include "ui/ClipViewer.h"
#include "ui/DialogCommands.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// A data directory, the simulated desktop and a main window over them, with
// every message box and the quit hook recorded instead of shown.
class MainWindowFixture : public ::testing::Test {
protected:
    // Each window gets a core of its own, as each run of the program does;
    // the cores outlive every window of the test.
    std::unique_ptr<MainWindow> makeWindow() {
        // Cores are only appended, never removed during a test, so a window from an earlier
        // start() still refers to a live Core; dataDirectoryError is passed through so a test can
        // make the data folder fail.
        cores.push_back(std::make_unique<Core>(CoreContext{
            .platform = desktop.platform(),
            .secrets = secrets,
            .dataDirectory = dataDir.path(),
            .dataDirectoryError = dataDirectoryError,
        }));
        MainContext context{
            .programDir = programDir.path(),
            .executablePath = programDir.filePath(u"vellumbox"_s),
            .splashProgress = [this](int percent) { progress.append(percent); },
            .trayAvailable = [this] { return trayAvailable; },
            .quit = [this] { ++quits; },
            .showError = [this](QWidget *, const QString &text) { errors.append(text); },
            .showInformation = [this](QWidget *,
                                      const QString &text) { informations.append(text); },
            .askYesNo =
                [this](QWidget *, const QString &text) {
                    // Every question is recorded and answered yes, so commands that ask for
                    // confirmation carry on without a dialog.
                    questions.append(text);
                    return true;
                },
        };
        // cores.back() is the Core pushed just above for this window.
        return std::make_unique<MainWindow>(*cores.back(), std::move(context));
    }

    // One run of the program: create, show, and the close sequence.
    std::unique_ptr<MainWindow> start() {
        auto window = makeWindow();
        window->core().startUp();
        window->showInitially();
        return window;
    }

    QString dataFile(const QString &name) const { return dataDir.filePath(name); }

    // Opens its own connection to the data file each time, so it sees what the window wrote;
    // "<missing>" marks an absent row so a comparison with an expected value fails visibly instead
    // of matching an empty string.
    QString setting(const QString &key) {
        ClipStore store;
        store.open(dataFile(u"vellumbox.db3"_s));
        Cursor cursor = store.query(u"SELECT VALUE FROM SETTINGS WHERE NAME=?"_s, {key});
        return cursor.step() ? cursor.text(0) : u"<missing>"_s;
    }

    void setSettings(const QList<std::pair<QString, QString>> &rows) {
        ClipStore store;
        store.open(dataFile(u"vellumbox.db3"_s));
        // createTables runs first so seeding works on a fresh directory before any start; with an
        // empty list it only makes sure the tables exist.
        store.createTables();
        for (const auto &[key, value] : rows)
            store.execute(u"INSERT INTO SETTINGS (NAME, VALUE) VALUES (?, ?)"_s, {key, value});
    }

    static QSplitter *splitter(MainWindow &window, const QString &name) {
        // findChild returns null when no splitter has that name; callers dereference the result
        // directly.
        return window.findChild<QSplitter *>(name);
    }

    SimDesktop desktop;
    std::vector<std::unique_ptr<Core>> cores;
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    QTemporaryDir keyDir;
    // Initialised from keyDir, declared just above, so the directory exists before the key path is
    // taken.
    KeyFileSecretStore secrets{keyDir.filePath(u"key"_s)};
    QString dataDirectoryError;
    bool trayAvailable = true;
    QList<int> progress;
    QStringList errors;
    QStringList informations;
    QStringList questions;
    int quits = 0;
};

TEST_F(MainWindowFixture, FirstStartCreatesTheDatabaseAndShowsTheDefaultFrame) {
    auto window = start();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The splash hook is called with these three percentages, in order, on a start with no
    // failures.
    EXPECT_EQ(progress, (QList<int>{10, 90, 100}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->statusText(1), u"Press F1 for Help"_s);
    EXPECT_EQ(window->statusText(2), u"RelayPaste Off"_s);
    EXPECT_TRUE(window->captureOn());
    // The web tab is there; its browser is not created until it is needed.
    auto *tabs = window->findChild<QTabWidget *>(u"viewerTabs"_s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), u"Clip"_s);
    EXPECT_EQ(tabs->tabText(1), u"Comments"_s);
    EXPECT_EQ(tabs->tabText(2), u"Web Browser"_s);
    EXPECT_EQ(window->findChild<QWidget *>(u"webView"_s), nullptr);

    // Default layout: 640 x 480, a 105-pixel tree, a 150-pixel list, the
    // seven column widths; the id column hidden.
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_EQ(splitter(*window, u"treeSplitter"_s)->sizes().value(0), 105);
    EXPECT_EQ(splitter(*window, u"listViewerSplitter"_s)->sizes().value(0), 150);
    auto *list = window->findChild<QTreeView *>(u"clipListView"_s);
    const int widths[] = {200, 50, 75, 100, 50, 200, 50};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(list->header()->sectionSize(column), widths[column]) << column;
    // The id column stays in the model for lookups but is not shown.
    EXPECT_TRUE(list->isColumnHidden(ClipListModel::ClipId));

    // The tree is built with its default category, listed with the welcome clip.
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 1 items     "_s);
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    // ...and the viewer shows it once the event loop runs.
    QCoreApplication::processEvents();
    auto *editor = window->findChild<QTextEdit *>(u"editor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->toPlainText().contains(u"Vellumbox"_s));
    EXPECT_TRUE(questions.isEmpty());

    // Exit calls the quit hook once and writes the tree and layout; the checks below read them
    // through a fresh connection.
    window->exitProgram();
    EXPECT_EQ(quits, 1);
    {
        ClipStore store;
        store.open(dataFile(u"vellumbox.db3"_s));
        EXPECT_TRUE(store.loadCategoryTree().has_value()) << "the tree was not saved at exit";
    }
    EXPECT_EQ(setting(u"Width"_s), u"640"_s);
    EXPECT_EQ(setting(u"Height"_s), u"480"_s);
    EXPECT_EQ(setting(u"VSplit"_s), u"105"_s);
    EXPECT_EQ(setting(u"HSplit"_s), u"150"_s);
    EXPECT_EQ(setting(u"Col5"_s), u"200"_s);
    EXPECT_EQ(setting(u"CloseButton"_s), u"1"_s);
    // The first start is counted.
    EXPECT_EQ(setting(u"&H001E"_s), u"1"_s);
}

// The layout is saved from before full-pane view hid the tree, and full-pane view itself is not
// restored on the next start.
TEST_F(MainWindowFixture, LayoutSurvivesARestartEvenWhenClosedInFullPaneView) {
    {
        auto window = start();
        window->resize(900, 700);
        // The first size is the tree's width, which is what VSplit stores; likewise HSplit takes
        // the list's share below.
        splitter(*window, u"treeSplitter"_s)->setSizes({230, 667});
        splitter(*window, u"listViewerSplitter"_s)->setSizes({260, 380});
        window->findChild<QTreeView *>(u"clipListView"_s)->header()->resizeSection(2, 140);
        window->toggleFullPane();
        ASSERT_TRUE(window->fullPaneOn());
        EXPECT_FALSE(window->findChild<QTreeView *>(u"categoryView"_s)->isVisible());
        window->exitProgram();
    }
    EXPECT_EQ(setting(u"VSplit"_s), u"230"_s);
    EXPECT_EQ(setting(u"HSplit"_s), u"260"_s);

    auto window = start();
    EXPECT_FALSE(window->fullPaneOn());
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(splitter(*window, u"treeSplitter"_s)->sizes().value(0), 230);
    EXPECT_EQ(splitter(*window, u"listViewerSplitter"_s)->sizes().value(0), 260);
    EXPECT_EQ(window->findChild<QTreeView *>(u"clipListView"_s)->header()->sectionSize(2), 140);
}

TEST_F(MainWindowFixture, StartUpPurgesInTheBackgroundAndListsWhatIsLeft) {
    qint64 defaultId = 0;
    {
        auto window = start();
        defaultId = window->categories().defaultCategoryId().value();
        ClipStore &store = window->core().store();
        // With this purge setting on the default category, the restart is expected to leave only
        // "five" and "four" of the clips and their two payload rows.
        store.execute(u"UPDATE CATEGORIES SET PurgeOpts='L00002' WHERE ROWID=?"_s, {defaultId});
        for (const char *name : {"one", "two", "three", "four", "five"})
            store.writePayload(test::insertClip(store, defaultId, QString::fromLatin1(name)),
                               QByteArray("payload"));
        window->exitProgram();
    }
    auto window = start();
    // The purge runs in the background; this waits up to 20 seconds for it to finish before
    // reading the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->core().isPurging(); }, 20000));
    // Without this the final report would still be queued, and the purge status label would not
    // yet be hidden.
    QCoreApplication::processEvents(); // the purge's last report
    auto *list = window->findChild<QTreeView *>(u"clipListView"_s);
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    EXPECT_EQ(names, (QStringList{u"five"_s, u"four"_s}));
    Cursor payloads = window->core().store().query(u"SELECT COUNT(*) FROM BLOBS"_s);
    ASSERT_TRUE(payloads.step());
    EXPECT_EQ(payloads.int64(0), 2);
    EXPECT_TRUE(window->findChild<QLabel *>(u"purgeStatus"_s)->isHidden());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainWindowFixture, CloseBoxHidesToTheTrayOnlyWhenCloseButtonIsSet) {
    auto window = start();
    // CloseButton is "1" by default, so the close box hides to the tray and the quit hook is not
    // called.
    window->close();
    EXPECT_TRUE(window->isHiddenToTray());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quits, 0);
    // Hiding again is a no-op; the activation message brings it back.
    window->hideToTray();
    window->activateFromAnotherCopy();
    EXPECT_FALSE(window->isHiddenToTray());
    EXPECT_TRUE(window->isVisible());
    window->exitProgram();
    EXPECT_EQ(quits, 1);

    // Only makes sure the tables exist before the direct update; the store is closed again before
    // the second start opens the file.
    setSettings({});
    ClipStore store;
    store.open(dataFile(u"vellumbox.db3"_s));
    store.execute(u"UPDATE SETTINGS SET VALUE='0' WHERE NAME='CloseButton'"_s);
    store.close();
    auto second = start();
    second->close();
    EXPECT_FALSE(second->isHiddenToTray());
    // With CloseButton "0" the close box exits, so the quit count goes from 1 to 2.
    EXPECT_EQ(quits, 2);
}

TEST_F(MainWindowFixture, StartMinimisedNeverShowsTheWindow) {
    // StartMin keeps the window hidden from the start; the stored width still sizes it.
    setSettings({{u"StartMin"_s, u"1"_s}, {u"Width"_s, u"800"_s}});
    auto window = start();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isHiddenToTray());
    EXPECT_EQ(window->size().width(), 800);
    window->exitProgram();
    // A window never shown keeps the layout it was given.
    EXPECT_EQ(setting(u"Width"_s), u"800"_s);
}

TEST_F(MainWindowFixture, WithoutANotificationAreaHidingMinimisesInstead) {
    // With no notification area, hideToTray neither hides the window nor marks it as hidden.
    trayAvailable = false;
    auto window = start();
    window->hideToTray();
    EXPECT_FALSE(window->isHiddenToTray());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowFixture, ADamagedDatabaseIsReportedAndLeftAsItIs) {
    // 200 copies of a text line make a file that SQLite rejects with "not a database".
    const QByteArray junk = QByteArray("This is not an SQLite file.\n").repeated(200);
    {
        QFile file(dataFile(u"vellumbox.db3"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    auto window = start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"not a database"_s)) << errors[0].toStdString();
    EXPECT_TRUE(window->isVisible());
    // Backing up and exiting must add no second error, and the damaged file must stay byte for
    // byte as written.
    window->backupDatabase();
    window->exitProgram();
    EXPECT_EQ(errors.size(), 1);
    QFile file(dataFile(u"vellumbox.db3"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);
}

TEST_F(MainWindowFixture, StartUpFailuresStopCreationButTheWindowOpens) {
    struct Case {
        const char *what;
        QList<std::pair<QString, QString>> rows;
        QString directoryError;
        QString message;
    };
    const Case cases[] = {
        {"layout value", {{u"Width"_s, u"wide"_s}}, {}, u"'wide' is not a valid integer value"_s},
        {"settings value",
         {{u"NumClips"_s, u"12a"_s}},
         {},
         u"'12a' is not a valid integer value"_s},
        {"data directory",
         {},
         u"The data folder /nowhere cannot be created."_s,
         u"The data folder /nowhere cannot be created."_s},
    };
    // Each case starts from no database and empty recordings, seeds one bad setting or a data
    // directory error, and expects exactly that message, no splash progress and a visible window;
    // exit adds no further error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first makes setSettings create a fresh database holding only this
        // case's rows.
        QFile::remove(dataFile(u"vellumbox.db3"_s));
        errors.clear();
        progress.clear();
        setSettings(c.rows);
        dataDirectoryError = c.directoryError;
        auto window = start();
        EXPECT_EQ(errors, QStringList{c.message});
        EXPECT_TRUE(progress.isEmpty());
        EXPECT_TRUE(window->isVisible());
        window->exitProgram();
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(MainWindowFixture, ExitDeletesTheUndoFileAndBacksUpWhenAsked) {
    // Backup "1" makes exit copy the database; bak.tmp stands in as a leftover undo file.
    setSettings({{u"Backup"_s, u"1"_s}});
    {
        QFile undo(dataFile(u"bak.tmp"_s));
        ASSERT_TRUE(undo.open(QIODevice::WriteOnly));
        undo.write("old text");
    }
    auto window = start();
    window->exitProgram();
    EXPECT_FALSE(QFile::exists(dataFile(u"bak.tmp"_s)));
    const QStringList backups =
        QDir(dataFile(u"Backups"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFile::exists(dataFile(u"Backups/"_s + backups[0] + u"/vellumbox.db3"_s)));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowFixture, BackupCommandNamesTheNewFolder) {
    auto window = start();
    window->backupDatabase();
    ASSERT_EQ(informations.size(), 1);
    // The backup command reports its folder through showInformation, so the message is recorded
    // here rather than shown.
    EXPECT_TRUE(informations[0].startsWith(u"Database Files Backed Up to "_s))
        << informations[0].toStdString();
    EXPECT_TRUE(informations[0].contains(u"Backups"_s));
}

TEST_F(MainWindowFixture, CaptureSwitchMirrorsBothEntriesAndStoresCaptureOff) {
    auto window = start();
    auto *menuEntry = window->findChild<QAction *>(u"captureAction"_s);
    auto *trayEntry = window->findChild<QAction *>(u"trayCaptureAction"_s);
    // The menu entry and the tray entry are two actions kept in step; the stored CaptureOff is the
    // opposite of captureOn().
    menuEntry->trigger();
    EXPECT_FALSE(window->captureOn());
    EXPECT_FALSE(menuEntry->isChecked());
    EXPECT_FALSE(trayEntry->isChecked());
    EXPECT_EQ(window->core().settings().get(u"CaptureOff"_s), u"1"_s);
    trayEntry->trigger();
    EXPECT_TRUE(window->captureOn());
    EXPECT_TRUE(menuEntry->isChecked());
    EXPECT_EQ(window->core().settings().get(u"CaptureOff"_s), u"0"_s);
}

TEST_F(MainWindowFixture, StoredSwitchesReachTheStatusBarAndMenus) {
    // Both switches are read from the settings table at start and applied before the first checks.
    setSettings({{u"RelayPaste"_s, u"1"_s}, {u"CaptureOff"_s, u"1"_s}});
    auto window = start();
    EXPECT_EQ(window->statusText(2), u"RelayPaste On"_s);
    EXPECT_FALSE(window->captureOn());
    EXPECT_FALSE(window->findChild<QAction *>(u"trayCaptureAction"_s)->isChecked());
}

} // namespace

namespace {

// The main window over a category holding a few clips, listed.
class ClipListFixture : public MainWindowFixture {
protected:
    // Clips inserted straight into the store are not listed until fillClipList reloads; the list
    // then holds five rows, newest first, with the welcome clip last.
    void SetUp() override {
        window = start();
        defaultId = window->categories().defaultCategoryId().value();
        trashId = window->categories().trashCategoryId().value();
        for (const char *name : {"one", "two", "three", "four"})
            test::insertClip(window->core().store(), defaultId, QString::fromLatin1(name));
        window->fillClipList(defaultId);
        list = window->findChild<QTreeView *>(u"clipListView"_s);
    }

    void selectRows(std::initializer_list<int> rows) {
        // Clearing first makes each call replace the selection; a column 0 index with the Rows
        // flag selects the whole row.
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QStringList names() const {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 0).data().toString();
        return out;
    }

    qint64 categoryOf(const QString &name) {
        Cursor cursor =
            window->core().store().query(u"SELECT CatID FROM CLIPDATA WHERE Name=?"_s, {name});
        // -1 means no clip has that name, which is how a delete for good shows; with duplicate
        // names the first row found counts.
        return cursor.step() ? cursor.int64(0) : -1;
    }

    std::unique_ptr<MainWindow> window;
    QTreeView *list = nullptr;
    qint64 defaultId = 0;
    qint64 trashId = 0;
};

TEST_F(ClipListFixture, DeletingMovesToTheTrashAndFromTheTrashForGood) {
    // Newest first: four, three, two, one, then the welcome clip.
    ASSERT_EQ(names().mid(0, 4), (QStringList{u"four"_s, u"three"_s, u"two"_s, u"one"_s}));
    auto *emptyTrash = window->categories().emptyTrashAction();
    auto *deleteEntry = window->findChild<QAction *>(u"deleteAction"_s);
    EXPECT_FALSE(emptyTrash->isEnabled());
    // Rows 1 and 2 are "three" and "two"; moving them leaves four, one and the welcome clip.
    selectRows({1, 2});
    EXPECT_TRUE(deleteEntry->isEnabled());
    window->clipList().deleteSelectedClips();
    EXPECT_EQ(categoryOf(u"three"_s), trashId);
    EXPECT_EQ(categoryOf(u"two"_s), trashId);
    EXPECT_EQ(names(), (QStringList{u"four"_s, u"one"_s, u"Welcome to Vellumbox"_s}));
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 3 items     "_s);
    EXPECT_TRUE(emptyTrash->isEnabled());
    // The row that took the first deleted row's place is selected next.
    EXPECT_EQ(list->currentIndex().row(), 1);

    // Deleting the last row selects the first.
    selectRows({2});
    window->clipList().deleteSelectedClips();
    EXPECT_EQ(list->currentIndex().row(), 0);

    // In the Trash a delete is for good; the empty Trash disables its command.
    window->fillClipList(trashId);
    // The Trash holds "three", "two" and the welcome clip deleted above.
    ASSERT_EQ(list->model()->rowCount(), 3);
    selectRows({0, 1, 2});
    window->clipList().deleteSelectedClips();
    EXPECT_EQ(categoryOf(u"two"_s), -1);
    Cursor blobs =
        window->core().store().query(u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {trashId});
    ASSERT_TRUE(blobs.step());
    EXPECT_EQ(blobs.int64(0), 0);
    EXPECT_FALSE(emptyTrash->isEnabled());
    EXPECT_EQ(window->statusText(3), u"Trash - 0 items     "_s);
    EXPECT_FALSE(deleteEntry->isEnabled());
}

// A scattered selection goes in one store call: a refusal leaves every
// selected clip and row where it was; otherwise they all go at once.
TEST_F(ClipListFixture, AScatteredSelectionIsDeletedWholeOrNotAtAll) {
    ClipStore &store = window->core().store();
    // 40 more clips make 45 rows; selecting the even rows, 0 to 44, marks 23 clips and keeps the
    // 22 odd rows.
    for (int i = 0; i < 40; ++i)
        test::insertClip(store, defaultId, u"clip %1"_s.arg(i));
    window->fillClipList(defaultId);
    const QStringList before = names();
    ASSERT_EQ(before.size(), 45);
    // Every other row: more runs than rows leaving one run at a time.
    list->selectionModel()->clearSelection();
    QStringList kept;
    for (int row = 0; row < before.size(); ++row) {
        if (row % 2 == 0)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        else
            kept << before[row];
    }
    // A TEMP trigger exists only on this connection; it aborts any update of the clip named "two",
    // which is among the selected rows, so the single store call for the whole selection fails.
    store.execute(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON CLIPDATA WHEN OLD.Name='two' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    window->clipList().deleteSelectedClips();
    // The one refusal gives one error and leaves both the list and the stored categories as they
    // were.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"refused"_s)) << errors[0].toStdString();
    errors.clear();
    EXPECT_EQ(names(), before);
    EXPECT_EQ(categoryOf(u"clip 0"_s), defaultId);

    // With the trigger gone, the same even rows are selected again and all 23 move in one go.
    store.execute(u"DROP TRIGGER refuse"_s);
    list->selectionModel()->clearSelection();
    for (int row = 0; row < before.size(); row += 2)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->clipList().deleteSelectedClips();
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 22 items     "_s);
    Cursor moved = store.query(u"SELECT COUNT(*) FROM CLIPDATA WHERE CatID=?"_s, {trashId});
    ASSERT_TRUE(moved.step());
    // The Trash was empty before, so it now holds exactly the 23 moved clips, and 45 - 23 = 22
    // rows stay listed.
    EXPECT_EQ(moved.int64(0), 23);
}

TEST_F(ClipListFixture, HotkeyItemsOnlyListsClipsWithAHotkey) {
    // Only "two" gets a non-empty HotKeyChars value, so the filtered list holds just that clip.
    window->core().store().execute(u"UPDATE CLIPDATA SET HotKeyChars='65;6' WHERE Name='two'"_s);
    window->clipList().toggleHotkeyItemsOnly();
    EXPECT_EQ(names(), QStringList{u"two"_s});
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 1 items     "_s);
    // After clearing every value, toggling off and on again reloads the list, which is now empty.
    window->core().store().execute(u"UPDATE CLIPDATA SET HotKeyChars=''"_s);
    window->clipList().toggleHotkeyItemsOnly();
    window->clipList().toggleHotkeyItemsOnly();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 0 items     "_s);
}

TEST_F(ClipListFixture, HeaderClicksPickTheKeyAndFlipTheDirection) {
    struct Click {
        int column;
        int key;
        bool descending;
    };
    // The key starts at "Name": its first click sorts Z to A; another
    // column's first click keeps the direction; column 7 counts as 6.
    const Click clicks[] = {{0, 0, true}, {1, 1, true}, {1, 1, false}, {7, 6, false}, {6, 6, true}};
    for (const Click &click : clicks) {
        window->clipList().sortByColumn(click.column);
        EXPECT_EQ(window->clipList().sortKey(), click.key);
        EXPECT_EQ(window->clipList().sortDescending(), click.descending);
    }
    // Key 6 was descending, so a click on Name keeps descending and the welcome clip comes first;
    // a second click on Name flips to ascending and puts "four" first.
    window->clipList().sortByColumn(0);
    EXPECT_EQ(names().front(), u"Welcome to Vellumbox"_s);
    window->clipList().sortByColumn(0);
    EXPECT_EQ(names().front(), u"four"_s);
}

TEST_F(ClipListFixture, DroppingRowsOnACategoryFilesThem) {
    // ParentID 0 puts the new category at the top level; lastInsertId gives its row id for the
    // drops.
    window->core().store().execute(
        u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Work', 'N00000')"_s);
    const qint64 work = window->core().store().lastInsertId();
    QMimeData foreign;
    foreign.setText(u"some text"_s);
    // Plain text from elsewhere is not treated as a clip drag, so it cannot be dropped on a
    // category.
    EXPECT_FALSE(window->isClipDrag(foreign));
    // Rows 0 and 3 are "four" and "one"; the model's mimeData for them is what a drag would carry.
    selectRows({0, 3});
    std::unique_ptr<QMimeData> drag(
        list->model()->mimeData(list->selectionModel()->selectedRows()));
    ASSERT_TRUE(window->isClipDrag(*drag));
    window->dropClips(work, *drag);
    EXPECT_EQ(categoryOf(u"four"_s), work);
    EXPECT_EQ(categoryOf(u"one"_s), work);
    EXPECT_EQ(categoryOf(u"three"_s), defaultId);
    EXPECT_EQ(names(), (QStringList{u"three"_s, u"two"_s, u"Welcome to Vellumbox"_s}));

    // Onto the Trash: "Empty Trash" comes on.
    EXPECT_FALSE(window->categories().emptyTrashAction()->isEnabled());
    selectRows({0});
    // The same drag data is reused, yet "three" is expected in the Trash, so the drop files the
    // rows now selected.
    window->dropClips(trashId, *drag);
    EXPECT_EQ(categoryOf(u"three"_s), trashId);
    EXPECT_TRUE(window->categories().emptyTrashAction()->isEnabled());
}

} // namespace

namespace {

TEST_F(ClipListFixture, ACopyInAnotherProgramBecomesTheTopRowAndIsShown) {
    const WindowHandle editor =
        desktop.windows().createWindow({u"notes.txt - Editor"_s, u"Editor"_s});
    desktop.windows().setForeground(editor);
    // Each copy comes from the editor window as foreground; deliverPending hands the change to the
    // program, and processing events lets the viewer show the stored clip.
    auto copy = [&](const QString &text) {
        SimClipboardContent content;
        content.text = text;
        desktop.clipboard().setFromOtherProgram(content, editor);
        desktop.deliverPending();
        QCoreApplication::processEvents(); // the viewer shows the stored clip
    };
    copy(u"fresh from the editor"_s);
    // The copy is stored as a new clip, named by its text and placed at the top with its source
    // window's title, which makes 5 + 1 = 6 items.
    EXPECT_EQ(window->core().copyCount(), 1);
    ASSERT_EQ(names().front(), u"fresh from the editor"_s);
    EXPECT_EQ(list->model()->index(0, ClipListModel::Window).data().toString(),
              u"notes.txt - Editor"_s);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(window->findChild<QTextEdit *>(u"editor"_s)->toPlainText(),
              u"fresh from the editor"_s);
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 6 items     "_s);

    // Capture off: the copy is counted, not stored, and not even read.
    window->toggleCapture();
    copy(u"not kept"_s);
    EXPECT_EQ(window->core().copyCount(), 2);
    // With capture off, the change is still counted but the clipboard is never asked for its
    // contents.
    EXPECT_EQ(desktop.clipboard().requestsAnswered(), 0);
    EXPECT_EQ(names().front(), u"fresh from the editor"_s);

    // After exit nothing hears the clipboard any more.
    window->toggleCapture();
    window->exitProgram();
    copy(u"after exit"_s);
    // The count stays at 2, so exit stopped the window from listening to the clipboard.
    EXPECT_EQ(window->core().copyCount(), 2);
}

} // namespace

namespace {

TEST_F(ClipListFixture, AnEditStillPendingAtExitIsSaved) {
    selectRows({0});
    window->clipList().showSelectedClip();
    auto *editor = window->findChild<QTextEdit *>(u"editor"_s);
    ASSERT_NE(editor, nullptr);
    editor->setPlainText(u"edited before exit"_s);
    // Setting the modified flag marks the edit as pending, and exit must save it as the clip's
    // payload.
    editor->document()->setModified(true);
    const qint64 clipId =
        list->model()->index(0, ClipListModel::Name).data(ClipListModel::ClipIdRole).toLongLong();
    window->exitProgram();
    ClipStore store;
    store.open(dataFile(u"vellumbox.db3"_s));
    // The payload is stored as RTF, so plainText is used to find the typed words in it.
    EXPECT_TRUE(RtfReader::plainText(store.readPayload(clipId)).contains(u"edited before exit"_s));
}

} // namespace

namespace {

TEST_F(ClipListFixture, FilterSelectedClipsFilesRowsWhereTheirRuleSays) {
    window->core().store().execute(
        u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, 'Work', 'N00000')"_s);
    const qint64 work = window->core().store().lastInsertId();
    RuleRecord rule;
    rule.name = u"Work"_s;
    rule.field1 = u"3"_s; // name
    rule.op1 = u"0"_s;    // contains
    rule.val1 = u"t"_s;
    rule.logic = u"0"_s;
    rule.folderName = QString::number(work);
    rule.save(window->core().store());
    // The rule takes effect only once its name is in the stored rule order.
    RuleOrder::write(window->core().settings(), {u"Work"_s});

    auto *command = window->findChild<QAction *>(u"filterSelectedAction"_s);
    // Of the three selected clips, "three" and "two" contain "t" and go to Work; "four" matches no
    // rule and stays.
    selectRows({0, 1, 2}); // four, three, two
    EXPECT_TRUE(command->isEnabled());
    window->clipList().filterSelectedClips();
    EXPECT_EQ(categoryOf(u"three"_s), work);
    EXPECT_EQ(categoryOf(u"two"_s), work);
    EXPECT_EQ(categoryOf(u"four"_s), defaultId); // no "t": no rule, stays
    EXPECT_EQ(names(), (QStringList{u"four"_s, u"one"_s, u"Welcome to Vellumbox"_s}));
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 3 items     "_s);
}

// The web tab's engine turns out to be unusable only when the tab is first
// shown: the tab goes and View as HTML stays off for every clip after.
TEST_F(MainWindowFixture, ABrowserThatCannotStartTakesTheWebTabAndViewAsHtmlAway) {
    // The variable is changed for this test only and restored below, so later tests see the value
    // they started with.
    const QByteArray savedPath = qgetenv("QTWEBENGINE_PROCESS_PATH");
    qputenv("QTWEBENGINE_PROCESS_PATH", "/bin/true");
    auto window = start();
    const qint64 defaultId = window->categories().defaultCategoryId().value();
    test::insertClip(window->core().store(), defaultId, u"first"_s);
    test::insertClip(window->core().store(), defaultId, u"second"_s);
    window->fillClipList(defaultId);
    auto *list = window->findChild<QTreeView *>(u"clipListView"_s);
    auto *tabs = window->findChild<QTabWidget *>(u"viewerTabs"_s);
    auto *viewHtml = window->findChild<QAction *>(u"viewHtmlAction"_s);
    ASSERT_EQ(tabs->count(), 3);
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_TRUE(viewHtml->isEnabled());

    // The engine cannot start from this path, and the failure only shows when the web tab is first
    // made current.
    qputenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    tabs->setCurrentIndex(2);
    QCoreApplication::processEvents();
    if (savedPath.isEmpty())
        qunsetenv("QTWEBENGINE_PROCESS_PATH");
    else
        qputenv("QTWEBENGINE_PROCESS_PATH", savedPath);

    // The web tab is removed and the Clip tab becomes current; View as HTML stays off even after
    // another clip is chosen.
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(viewHtml->isEnabled());
    list->setCurrentIndex(list->model()->index(1, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewHtml->isEnabled());
}

TEST_F(ClipListFixture, SendingWithoutAnAddressOrServerOnlyExplainsWhatIsMissing) {
    list->setCurrentIndex(list->model()->index(0, 0));
    auto *email = window->findChild<QAction *>(u"emailAction"_s);
    ASSERT_TRUE(email->isEnabled());
    // Without an address and an SMTP server, the command only explains what is missing; no dialog
    // is opened.
    email->trigger();
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].startsWith(u"You need to set your email address and SMTP server"_s))
        << informations[0].toStdString();
    const QWidgetList shown = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const QWidget *widget) {
        return widget->isVisible() && widget->inherits("QDialog");
    }));
}

} // namespace

namespace {

// Runs `act` on the next modal dialog once it is open (the command that
// opens it runs its own event loop).
void whenModalOpens(std::function<void(QWidget &dialog)> act) {
    // A parentless heap timer polls every 10 ms, because the command that opens the dialog blocks
    // in the dialog's own loop until it closes.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopping before act runs means a second modal opened by act cannot make this timer
            // fire again on the same dialog; deleteLater frees the timer once control returns to
            // an event loop.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(10);
}

class ClipFaultsFixture : public ClipListFixture {
protected:
    qint64 clipIdAt(int row) const {
        // The id is read through ClipIdRole, as the id column is hidden.
        return list->model()->index(row, 0).data(ClipListModel::ClipIdRole).toLongLong();
    }
    qint64 count(const QString &sql) {
        Cursor cursor = window->core().store().query(sql);
        // Returns -1 when the query yields no row.
        return cursor.step() ? cursor.int64(0) : -1;
    }
    // The user types into the shown clip and leaves the focus in the editor.
    void typeIntoFocusedEditor(const QString &text) {
        auto *editor = window->findChild<QTextEdit *>(u"editor"_s);
        // The editor can only take the focus in the active window; the wait makes sure it has it
        // before typing.
        QApplication::setActiveWindow(window.get());
        editor->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // The ASSERTs here return only from this helper, not from the test that calls it.
        ASSERT_TRUE(editor->document()->isModified());
    }
    void copyInAnotherProgram(const QString &text) {
        // Each call creates a fresh source window and makes it foreground before copying.
        const WindowHandle source =
            desktop.windows().createWindow({u"notes.txt - Editor"_s, u"Editor"_s});
        desktop.windows().setForeground(source);
        SimClipboardContent content;
        content.text = text;
        desktop.clipboard().setFromOtherProgram(content, source);
        desktop.deliverPending();
        QCoreApplication::processEvents();
    }
};

TEST_F(ClipFaultsFixture, AClipDeletedWhileEditedLeavesNoPayloadForTheClipTakingItsId) {
    struct Way {
        const char *what;
        std::function<void()> deleteForGood;
    };
    // Both ways remove the clip for good while the editor still holds unsaved typing for it.
    const Way ways[] = {
        {"delete in the Trash", [this] { window->clipList().deleteSelectedClips(); }},
        {"empty the Trash",
         [this] {
             window->categories().emptyTrashAction()->trigger();
             // Emptying the Trash runs in the background; this waits up to 30 seconds for it to
             // end.
             ASSERT_TRUE(QTest::qWaitFor([this] { return !window->categories().isRemovingClips(); },
                                         30000));
         }},
    };
    for (const Way &way : ways) {
        // The newest clip goes to the Trash, is shown there and edited; the
        // toolbar's command deletes it while the editor keeps the focus.
        window->fillClipList(defaultId);
        // From the second pass on, the newest clip is the one copied in the previous pass.
        selectRows({0});
        const qint64 newest = clipIdAt(0);
        window->clipList().deleteSelectedClips();
        window->fillClipList(trashId);
        selectRows({0});
        window->clipList().showSelectedClip();
        ASSERT_EQ(window->viewer().shownClip()->id, newest) << way.what;
        // Focus left in the modified editor is what could otherwise write the typed text back
        // after the clip is gone.
        typeIntoFocusedEditor(u"typed into a doomed clip"_s);
        way.deleteForGood();
        // Neither the clip row nor any payload row may remain under its id.
        EXPECT_FALSE(window->core().store().clipExists(newest)) << way.what;
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID=%1"_s.arg(newest)), 0)
            << way.what;

        // The next copy takes the freed id and holds its own text.
        copyInAnotherProgram(u"copied after the delete"_s);
        // SQLite gives a new row the largest rowid plus one unless AUTOINCREMENT is used, so the
        // next copy reuses the freed id; its payload must be its own text and not the text typed
        // before.
        EXPECT_EQ(count(u"SELECT MAX(ROWID) FROM CLIPDATA"_s), newest) << way.what;
        EXPECT_EQ(RtfReader::plainText(window->core().store().readPayload(newest)).trimmed(),
                  u"copied after the delete"_s)
            << way.what;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ClipFaultsFixture, StrayPayloadRowsAreRemovedAtStartUp) {
    const qint64 gone = clipIdAt(0);
    // Deleting only the clip row leaves a payload row with no clip, which the next start must
    // remove.
    window->core().store().execute(u"DELETE FROM CLIPDATA WHERE ROWID=?"_s, {gone});
    window->core().store().writePayload(gone, "left behind");
    window->exitProgram();
    // Assignment builds the new window first, then destroys the old one; both Cores stay in
    // `cores`.
    window = start();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID=%1"_s.arg(gone)), 0);
}

TEST_F(ClipFaultsFixture, NotesStayWithTheClipTheyWereTypedFor) {
    auto *memo = window->findChild<QPlainTextEdit *>(u"commentsEdit"_s);
    ASSERT_NE(memo, nullptr);
    const qint64 four = clipIdAt(0);
    const qint64 three = clipIdAt(1);
    selectRows({0});
    window->clipList().showSelectedClip();
    memo->selectAll();
    // Typing into the memo marks the notes of the shown clip, "four", as changed.
    QTest::keyClicks(memo, u"about four"_s);
    // The selection moves without the clip being shown (as the clip
    // cycling hotkeys move it); then the memo loses the focus.
    selectRows({1});
    // saveNotes writes to the shown clip, not the newly selected one, so "three" keeps no notes.
    window->viewer().saveNotes();
    EXPECT_EQ(window->core().store().notesOf(four), u"about four"_s);
    EXPECT_EQ(window->core().store().notesOf(three), QString());

    // Notes shown and left untouched are not written at all.
    window->core().store().execute(u"UPDATE CLIPDATA SET Notes='set elsewhere' WHERE ROWID=?"_s,
                                   {four});
    // Untouched notes are not written, so the value set behind the viewer's back stays.
    window->viewer().saveNotes();
    EXPECT_EQ(window->core().store().notesOf(four), u"set elsewhere"_s);
    window->clipList().showSelectedClip(); // shows "three"
    window->viewer().saveNotes();
    EXPECT_EQ(window->core().store().notesOf(three), QString());
    // Only "four" has notes, so exactly one row is not NULL.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM CLIPDATA WHERE Notes IS NOT NULL"_s), 1);
}

TEST_F(ClipFaultsFixture, ThePopupActsOnTheRowTheClickSelected) {
    // Runs the start-up's queued show now so it cannot replace the clip shown below.
    QCoreApplication::processEvents(); // the start-up's first show has run
    selectRows({0});
    window->clipList().showSelectedClip();
    selectRows({2});
    auto *popup = window->findChild<QMenu *>(u"clipListPopup"_s);
    ASSERT_NE(popup, nullptr);
    // The zero timer fires inside the popup's own loop and closes it, so sending the event
    // returns.
    QTimer::singleShot(0, popup, [popup] { popup->close(); });
    const QPoint where = list->visualRect(list->model()->index(2, 0)).center();
    QContextMenuEvent open(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
    // The right-click lands on row 2, so the shown clip must become row 2's instead of the one
    // shown before.
    QApplication::sendEvent(list->viewport(), &open);
    ASSERT_TRUE(window->viewer().shownClip());
    EXPECT_EQ(window->viewer().shownClip()->id, clipIdAt(2));
}

TEST_F(ClipFaultsFixture, TheViewerDrivesLaunchUrlAndItemProperties) {
    auto *launch = window->findChild<QAction *>(u"launchUrlAction"_s);
    auto *properties = window->findChild<QAction *>(u"propertiesAction"_s);
    window->core().store().execute(
        u"UPDATE CLIPDATA SET URL='https://example.org/' WHERE ROWID=?"_s, {clipIdAt(0)});
    // The list is reloaded so the row carries the new URL.
    window->fillClipList(defaultId);
    selectRows({0});
    window->clipList().showSelectedClip();
    EXPECT_TRUE(launch->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    // With nothing shown, Launch URL goes off.
    window->resetViewer();
    EXPECT_FALSE(launch->isEnabled());
    // The editor toolbar's print button prints the shown clip.
    auto *print = window->findChild<QAction *>(u"editorPrintButton"_s);
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isVisible());
}

TEST_F(MainWindowFixture, ToolsMenuHoldsItsEntriesInOrder) {
    auto window = start();
    auto *tools = window->findChild<QMenu *>(u"toolsMenu"_s);
    ASSERT_NE(tools, nullptr);
    QStringList entries;
    for (const QAction *action : tools->actions())
        entries << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(entries, (QStringList{u"&Item Properties"_s,
                                    u"&Filters / Rules"_s,
                                    u"&Empty Trash"_s,
                                    u"Co&mpact Database"_s,
                                    u"-"_s,
                                    u"&Launch URL"_s,
                                    u"View as &HTML"_s,
                                    u"-"_s,
                                    u"Reforma&t Clip"_s,
                                    u"Change Ca&se..."_s,
                                    u"&Spell Check Clip"_s,
                                    u"Filte&r Selected Clips"_s,
                                    u"-"_s,
                                    u"Capture O&n"_s,
                                    u"&Rules Enabled"_s,
                                    u"&RelayPaste On"_s,
                                    u"&Append Clips"_s,
                                    u"Launch &URL on Select"_s,
                                    u"-"_s,
                                    u"Capture Screen"_s,
                                    u"Capture Screen Area"_s,
                                    u"-"_s,
                                    u"&Options ..."_s}));
}

TEST_F(MainWindowFixture, TheRuleEditorCanCreateACategoryFromTheMainWindow) {
    auto window = start();
    bool canCreate = false;
    // The outer callback sets up the inner one before clicking, because the click opens the rule
    // editor and blocks in its loop.
    whenModalOpens([&](QWidget &rules) {
        whenModalOpens([&](QWidget &editor) {
            auto *button = editor.findChild<QPushButton *>(u"newCategoryButton"_s);
            canCreate = button && button->isEnabled();
            // The editor is rejected first, and the rules dialog's reject takes effect once the
            // editor's loop has returned.
            static_cast<QDialog &>(editor).reject();
            static_cast<QDialog &>(rules).reject();
        });
        rules.findChild<QPushButton *>(u"newButton"_s)->click();
    });
    window->dialogs().openRules();
    EXPECT_TRUE(canCreate);
}

class SearchFixture : public ClipListFixture {};

TEST_F(SearchFixture, SearchClipsListsTheMatchesAndKeepsTheDialogOpenWhenThereAreNone) {
    auto *findMenu = window->findChild<QMenu *>(u"findMenu"_s);
    ASSERT_NE(findMenu, nullptr);
    QStringList entries;
    for (const QAction *action : findMenu->actions())
        entries << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(entries, (QStringList{u"&Search Clips..."_s, u"Find Within Clip..."_s, u"-"_s,
                                    u"Replace Within Clip..."_s}));
    // A text clip selected: the tools on its text are on.
    selectRows({0});
    EXPECT_TRUE(window->findChild<QAction *>(u"findInClipAction"_s)->isEnabled());

    bool stayedOpen = false;
    whenModalOpens([&](QWidget &widget) {
        auto &dialog = static_cast<ClipSearchDialog &>(widget);
        EXPECT_EQ(dialog.windowTitle(), u"Find"_s);
        dialog.setSearchText(u"nothing like it"_s);
        // No name matches this text: the dialog stays open and the no-match message is recorded.
        dialog.setField(SearchField::Name);
        dialog.findNow();
        stayedOpen = dialog.isVisible();
        // Names holding "t" or "T", oldest first.
        dialog.setSearchText(u"T"_s);
        dialog.findNow();
    });
    window->clipSearch().open();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(informations, QStringList{ClipSearchDialog::noMatchText()});
    EXPECT_EQ(names(), (QStringList{u"Welcome to Vellumbox"_s, u"two"_s, u"three"_s}));
    EXPECT_EQ(window->statusText(3), u"Search Results - 3 items        "_s);
}

TEST_F(SearchFixture, ManyMatchesListTheFirstRowsAtOnceAndTheRestFromTheBackground) {
    ClipSearchCommand &search = window->clipSearch();
    // Only the first two matches are listed at once; the rest follow from the background.
    search.setFirstRowCount(2);
    // Names holding "o", oldest first: the first two at once, the count
    // only once all are listed.
    EXPECT_EQ(search.search(u"o"_s, SearchField::Name, false), 2);
    EXPECT_EQ(names(), (QStringList{u"Welcome to Vellumbox"_s, u"one"_s}));
    EXPECT_TRUE(search.isCompleting());
    EXPECT_EQ(window->statusText(3), QString());
    // The row chosen while rows are still arriving stays current once the rest are appended.
    list->setCurrentIndex(list->model()->index(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isCompleting(); }));
    EXPECT_EQ(names(), (QStringList{u"Welcome to Vellumbox"_s, u"one"_s, u"two"_s, u"four"_s}));
    EXPECT_EQ(window->statusText(3), u"Search Results - 4 items        "_s);
    EXPECT_EQ(list->currentIndex().row(), 1);

    // A sort meanwhile ends the search with the rows listed, and counts them.
    EXPECT_EQ(search.search(u"o"_s, SearchField::Name, true), 2);
    // Sorting ends the search with the two rows listed and shows their count.
    window->clipList().sortByColumn(ClipListModel::Name);
    EXPECT_FALSE(search.isCompleting());
    EXPECT_EQ(window->statusText(3), u"Search Results - 2 items        "_s);

    // Listing a category meanwhile ends the search: its rest never shows.
    EXPECT_EQ(search.search(u"o"_s, SearchField::Name, true), 2);
    // Listing a category ends the search; the wait gives any late rows time to show, and none may,
    // so the category's 5 rows remain.
    window->fillClipList(defaultId);
    EXPECT_FALSE(search.isCompleting());
    QTest::qWait(200);
    EXPECT_EQ(names().size(), 5);
    EXPECT_EQ(window->statusText(3), u"Vellumbox - 5 items     "_s);
}

} // namespace
