/*
 * Exercises the main window's clip output commands: merging selected clips into a new clip or into
 * a file, and exporting the shown list, over a real Core in temporary directories on a SimDesktop.
 * SetUp builds Core and then MainWindow, records which selection-dependent entries start enabled,
 * starts the core, stores three text clips and one picture in the default category, fills the list
 * and clears its selection. The save-file dialog is replaced by a hook that returns `answer`, so
 * each test sets `answer` before calling an output command and reads the written file back.
 */
#include "ui/ClipOutputCommands.h"
#include "core/Core.h"
#include "platform/sim/SimDesktop.h"
#include "store/KeyFileSecretStore.h"
#include "store/StoreTransaction.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// The main window over the default category holding three text clips and a
// picture, with the save dialog answered by the test.
class ClipOutputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The fields passed in here are declared above `core`, so they are built before it and
        // destroyed after it, and stay alive for Core's whole life.
        core = std::make_unique<Core>(CoreContext{
            .platform = desktop.platform(),
            .secrets = secrets,
            .dataDirectory = dataDir.path(),
            .dataDirectoryError = dataDirectoryError,
        });
        // MainWindow takes Core by reference, so it is built second; showError appends to `errors`
        // so tests can assert on exact messages, and askYesNo answers yes every time.
        window = std::make_unique<MainWindow>(
            *core, MainContext{
                       .programDir = dataDir.path(),
                       .executablePath = dataDir.filePath(u"vellumbox"_s),
                       .splashProgress = {},
                       .trayAvailable = [] { return false; },
                       .quit = [] {},
                       .showError = [this](QWidget *, const QString &text) { errors << text; },
                       .showInformation = [](QWidget *, const QString &) {},
                       .askYesNo = [](QWidget *, const QString &) { return true; },
                   });
        // The entries that need a selected clip start disabled.
        for (const char *name : {"saveAsAction", "popupSaveAsAction", "popupMergeToClipAction",
                                 "popupMergeToFileAction", "exportListAction"})
            if (window->findChild<QAction *>(QString::fromLatin1(name))->isEnabled())
                enabledAtStart << QString::fromLatin1(name);
        if (window->findChild<QMenu *>(u"mergeMenu"_s)->menuAction()->isEnabled())
            enabledAtStart << u"mergeMenu"_s;
        // startUp runs only after the enabled states are sampled, so enabledAtStart describes the
        // window before any clip is listed; value() throws if there is no default category, which
        // fails SetUp.
        core->startUp();
        defaultId = window->categories().defaultCategoryId().value();
        ClipStore &store = core->store();
        for (const char *text : {"alpha", "beta", "gamma"}) {
            // Record and payload in one transaction, as the program stores a
            // clip: the search indexer may be writing on its own connection.
            StoreTransaction transaction(store);
            const qint64 id = test::insertClip(store, defaultId, QString::fromLatin1(text));
            store.writePayload(id, QByteArray(text));
            transaction.commit();
        }
        // The picture row is inserted by SQL with no payload; only its Type marks it as a picture,
        // which the merge test relies on for skipping it.
        store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, 'pic', 'Bitmap')"_s,
                      {defaultId});
        window->categories().selectDefaultCategory();
        window->fillClipList(defaultId);
        list = window->findChild<QTreeView *>(u"clipListView"_s);
        list->selectionModel()->clearSelection();
        // The hook keeps the filter list it was offered for later checks and returns whatever path
        // the test put in `answer`.
        window->output().setFileNameHook([this](QWidget *, const QStringList &filters) {
            shownFilters = filters;
            return answer;
        });
    }

    // Replaces the selection rather than adding to it; each name is selected as a whole row where
    // rowOf finds it, so an unlisted name gives row -1 and an invalid index.
    void selectClips(std::initializer_list<const char16_t *> names) {
        list->selectionModel()->clearSelection();
        for (const char16_t *name : names)
            list->selectionModel()->select(list->model()->index(rowOf(QString::fromUtf16(name)), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Scans column 0 top to bottom in the current order, so after a sort it returns the new
    // position; with duplicate names the topmost wins.
    int rowOf(const QString &name) const {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (cell(row, 0) == name)
                return row;
        return -1;
    }
    QString cell(int row, int column) const {
        return list->model()->index(row, column).data().toString();
    }
    QAction *action(const char16_t *name) {
        return window->findChild<QAction *>(QString::fromUtf16(name));
    }

    SimDesktop desktop;
    QTemporaryDir dataDir;
    QTemporaryDir keyDir;
    QTemporaryDir outDir;
    KeyFileSecretStore secrets{keyDir.filePath(u"key"_s)};
    QString dataDirectoryError;
    std::unique_ptr<Core> core;
    std::unique_ptr<MainWindow> window;
    QTreeView *list = nullptr;
    qint64 defaultId = 0;
    QStringList errors;
    QString answer;
    QStringList shownFilters;
    QStringList enabledAtStart;
};

TEST_F(ClipOutputFixture, EntriesFollowTheSelectionAndSitInTheirMenus) {
    // Only the export entry is enabled before anything is selected; one selected clip then enables
    // save-as, merge-to-clip and the merge submenu.
    EXPECT_EQ(enabledAtStart, QStringList{u"exportListAction"_s});
    QAction *merge = window->findChild<QMenu *>(u"mergeMenu"_s)->menuAction();
    selectClips({u"alpha"});
    for (QAction *entry : {action(u"saveAsAction"), action(u"popupMergeToClipAction"), merge})
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_EQ(action(u"saveAsButton")->toolTip(), u"Save As"_s);
}

TEST_F(ClipOutputFixture, MergeToNewClipStoresMergedClipAndAppendModeAppendsInstead) {
    // The picture is skipped; the clips come in the order shown.
    selectClips({u"alpha", u"pic", u"gamma"});
    // The expected merge order is worked out from the rows as shown, not from the order in which
    // they were selected.
    const QString first = rowOf(u"alpha"_s) < rowOf(u"gamma"_s) ? u"alpha"_s : u"gamma"_s;
    const QString second = first == u"alpha"_s ? u"gamma"_s : u"alpha"_s;
    window->output().mergeSelectedClips(false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(cell(0, 0), u"Merged Clip"_s);
    // The size is the merged text's length: 2 for CR LF plus 5 for the first name plus 2 plus 5
    // gives 14.
    EXPECT_EQ(cell(0, 1), u"14"_s); // CR LF gamma CR LF alpha
    EXPECT_EQ(cell(0, 3), u"Vellumbox"_s);
    const int rowsBefore = list->model()->rowCount();

    // With append mode on, the next merge adds to the clip at row 0 instead of adding a row, so
    // the row count stays the same.
    window->toggleAppendMode();
    selectClips({u"beta"});
    window->output().mergeSelectedClips(false);
    EXPECT_EQ(list->model()->rowCount(), rowsBefore);
    // The clip id comes from the row's Qt::UserRole + 1 data; its payload is decoded through the
    // edit cache, and the text must hold the first merge with line breaks, a blank line, then
    // beta.
    core->editCache().loadPayload(
        core->store().readPayload(list->model()->index(0, 0).data(Qt::UserRole + 1).toLongLong()));
    EXPECT_EQ(core->editCache().plainText(), u"\n"_s + first + u"\n"_s + second + u"\n\nbeta"_s);
}

TEST_F(ClipOutputFixture, MergeToFileAndExportWriteTheRowsAsShown) {
    // sortByColumn is called a second time when the first call did not leave alpha on top, so the
    // list ends sorted by name with alpha first.
    window->clipList().sortByColumn(0);
    if (cell(0, 0) != u"alpha"_s)
        window->clipList().sortByColumn(0);
    ASSERT_EQ(cell(0, 0), u"alpha"_s);
    // gamma is selected before beta, yet the file holds beta first: the merge writes rows in the
    // order shown.
    selectClips({u"gamma", u"beta"});
    answer = outDir.filePath(u"merged.txt"_s);
    window->output().mergeSelectedClips(true);
    // The first filter offered is RTF even though the chosen name ends in .txt, and the bytes
    // written are the plain text with CR LF separators.
    EXPECT_EQ(shownFilters.first(), u"Rich Text Files (*.rtf)"_s);
    QFile merged(answer);
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    EXPECT_EQ(merged.readAll(), QByteArray("\r\nbeta\r\ngamma\r\n"));

    // The export follows the order shown (sorted by name).
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown << cell(row, 0);
    answer = outDir.filePath(u"list.csv"_s);
    window->output().exportList();
    EXPECT_EQ(shownFilters.size(), 4);
    QFile csv(answer);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The export is read as UTF-16 in the machine's byte order after skipping a two-byte
    // byte-order mark; (size - 2) / 2 is the count of 16-bit characters.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringList names;
    for (const QString &line : text.split(u"\r\n"_s, Qt::SkipEmptyParts))
        names << line.section(u'\t', 0, 0);
    EXPECT_EQ(names, shown);

    // A path under folders that do not exist makes the export fail; `errors` must then hold just
    // this message, which also shows the merge and the first export reported nothing.
    answer = outDir.filePath(u"no/such/folder/list.htm"_s);
    window->output().exportList();
    EXPECT_EQ(errors, QStringList{u"Cannot create file "_s + answer});
}

} // namespace
