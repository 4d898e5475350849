/*
 * Tests the compact-database command on a harness main window. CompactingWindow writes 200 clips
 * of 4096 bytes and deletes all but one, so compaction should more than halve the file. It also
 * creates a foreground editor window, and copy() sends simulated clipboard text from it through
 * capture. The first test blocks compaction with a read transaction on a second connection until a
 * timer callback has copied, checking that capture queues the copy and stores it afterwards. The
 * second test injects a free-space probe reporting 1000 bytes, so the command must refuse.
 */
#include "capture/CaptureEngine.h"
#include "store/ClipWriter.h"
#include "store/DatabaseCompactor.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CompactDatabaseCommand.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A window over a file that holds 200 clips of 4 KB, most of them deleted.
struct CompactingWindow : MainWindowHarness {
    CompactingWindow() {
        ClipWriter writer(store());
        QList<qint64> ids;
        for (int n = 0; n < 200; ++n)
            ids.append(writer.insert(NewClip{.catId = 1,
                                             .name = u"old %1"_s.arg(n),
                                             .size = 4096,
                                             .date = {},
                                             .window = {},
                                             .type = u"Text"_s,
                                             .url = {}},
                                     QByteArray(4096, char('a' + n % 26))));
        // Keeping the first id out of the delete list leaves one clip alive; the other 199 become
        // free space for compaction to reclaim.
        ids.removeFirst();
        store().deleteClips(ids);
        // copy() names this window as the clipboard owner, so it must exist and be in front before
        // any copy.
        editor = desktop.windows().createWindow({u"notes.txt - Editor"_s, u"Editor"_s});
        desktop.windows().setForeground(editor);
    }
    void copy(const QString &text) {
        SimClipboardContent content;
        content.text = text;
        desktop.clipboard().setFromOtherProgram(content, editor);
        desktop.deliverPending();
        // Pending clipboard notices are delivered and then Qt events are processed, so capture has
        // acted before the caller queries the store.
        QCoreApplication::processEvents();
    }
    QString newestName() {
        // The highest ROWID is the most recently inserted clip; an empty table gives an empty
        // name.
        Cursor newest = store().query(u"SELECT Name FROM CLIPDATA ORDER BY ROWID DESC LIMIT 1"_s);
        return newest.step() ? newest.text(0) : QString();
    }
    qint64 fileSize() { return QFileInfo(store().path()).size(); }

    WindowHandle editor = 0;
};

// Another connection keeps reading the file, so the work cannot end before
// the test has made its copy; the copy waits and is stored afterwards.
TEST(CompactDatabase, ACopyMadeWhileCompactingIsStoredAfterIt) {
    CompactingWindow h;
    const qint64 before = h.fileSize();
    const qint64 clips = h.store().clipCount();
    ClipStore reader;
    reader.open(h.store().path());
    reader.execute(u"BEGIN"_s);
    {
        // The read started by this step lasts until COMMIT, even though the cursor ends at the
        // brace.
        Cursor hold = reader.query(u"SELECT count(*) FROM CLIPDATA"_s);
        ASSERT_TRUE(hold.step());
    }

    bool progressShown = false;
    int waitingDuring = -1;
    // This fires while trigger() below is still inside the compaction, which the held read keeps
    // from finishing.
    QTimer::singleShot(0, [&] {
        auto *progress = h.window->findChild<QProgressDialog *>(u"compactProgress"_s);
        progressShown = progress && progress->isVisible();
        h.copy(u"copied while compacting"_s);
        // A count of 1 means the copy was queued rather than written while compaction ran.
        waitingDuring = h.window->core().capture().waitingCount();
        // Ending the read lets compaction finish, after which the queued copy is stored.
        reader.execute(u"COMMIT"_s);
    });
    h.window->findChild<QAction *>(u"compactDatabaseAction"_s)->trigger();

    EXPECT_TRUE(progressShown);
    EXPECT_EQ(waitingDuring, 1);
    EXPECT_TRUE(h.errors.isEmpty()) << qPrintable(h.errors.join(u'\n'));
    // The copy stored afterwards may have grown the file again a little.
    EXPECT_LT(h.fileSize(), before / 2);
    ASSERT_EQ(h.informations.size(), 1);
    EXPECT_TRUE(h.informations[0].startsWith(
        u"The database has been compacted from %1 to "_s.arg(DatabaseCompactor::sizeText(before))))
        << qPrintable(h.informations[0]);
    EXPECT_EQ(h.newestName(), u"copied while compacting"_s);
    // Compaction kept the surviving clip, and the held copy adds exactly one.
    EXPECT_EQ(h.store().clipCount(), clips + 1);
    EXPECT_EQ(h.window->core().capture().waitingCount(), 0);
    EXPECT_FALSE(h.window->core().capture().isStoringHeld());

    // Capture goes on as before.
    h.copy(u"copied afterwards"_s);
    EXPECT_EQ(h.newestName(), u"copied afterwards"_s);
}

// Too little space: refused with the figures, nothing changed, and capture
// goes on.
TEST(CompactDatabase, TooLittleSpaceIsRefusedWithTheFigures) {
    CompactingWindow h;
    const qint64 before = h.fileSize();
    QStringList shown;
    // The command is built directly so the free-space probe and message sinks can be replaced; the
    // writer pause and resume hooks are left empty.
    CompactDatabaseCommand command(CompactDatabaseContext{
        .core = h.window->core(),
        .window = h.window.get(),
        .pauseBackgroundWriters = {},
        .resumeBackgroundWriters = {},
        .showInformation = [&](QWidget *, const QString &text) { shown.append(text); },
        .showError = [&](QWidget *, const QString &text) { shown.append(u"error: "_s + text); },
        .freeSpace = [](const QString &) { return qint64(1000); },
    });
    command.run();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(u"error: There is not enough free disk space"_s))
        << qPrintable(shown[0]);
    // The refusal quotes the free space, formatted the same way sizeText formats it.
    EXPECT_TRUE(shown[0].contains(DatabaseCompactor::sizeText(1000))) << qPrintable(shown[0]);
    // An unchanged size shows nothing was rewritten after the refusal.
    EXPECT_EQ(h.fileSize(), before);
    h.copy(u"copied afterwards"_s);
    EXPECT_EQ(h.newestName(), u"copied afterwards"_s);
}

} // namespace
