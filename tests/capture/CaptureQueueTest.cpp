// Changes are taken when they happen and handled afterwards, in order: what
// the simulated desktop shows when several copies are made before the
// program gets to run.
#include "CaptureFixture.h"

#include "capture/SourceProbe.h"
#include "store/SqliteDatabase.h"

#include <QTimer>

#include <chrono>
#include <future>
#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using CaptureQueueTest = CaptureFixture;

TEST_F(CaptureQueueTest, CopiesMadeBeforeTheProgramRunsAreStoredInOrderWithTheirOwnSources) {
    SimWindows &windows = desktop.windows();
    const WindowHandle mail = windows.createWindow({u"Inbox - Mail"_s, u"Mail"_s});
    struct Copy {
        WindowHandle source;
        QString text;
    } copies[] = {
        {editor, u"one"_s}, {mail, u"two"_s},
        {mail, u"two"_s}, // a repeat of the copy before it, though both waited
        {editor, u"one"_s}, {mail, u"three"_s},
    };
    for (const Copy &c : copies) {
        windows.setForeground(c.source);
        desktop.clipboard().setFromOtherProgram(textContent(c.text), c.source);
    }
    // What happens after the copies does not reach them.
    windows.setTitle(editor, u"renamed - Editor"_s);
    windows.setForeground(mail);
    EXPECT_TRUE(rows().isEmpty());

    deliverAll();
    const QList<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 4);
    const QStringList expected[] = {{u"one"_s, u"notes.txt - Editor"_s},
                                    {u"two"_s, u"Inbox - Mail"_s},
                                    {u"one"_s, u"notes.txt - Editor"_s},
                                    {u"three"_s, u"Inbox - Mail"_s}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].name, expected[i][0]);
        EXPECT_EQ(stored[i].window, expected[i][1]);
        EXPECT_EQ(payloadText(stored[i].payload), expected[i][0]);
    }
    EXPECT_EQ(engine.copyCount(), 5);
    EXPECT_EQ(host.finished, 5);
    EXPECT_EQ(engine.waitingCount(), 0);
    EXPECT_EQ(engine.droppedCount(), 0);
}

TEST_F(CaptureQueueTest, TheOwnWriteBetweenTwoCopiesIsTheOneSkipped) {
    desktop.clipboard().setFromOtherProgram(textContent(u"before"_s), editor);
    // Delivery raises the flag just before it writes, with a user's copy
    // still waiting to be handled.
    flags.skipNextCapture = true;
    ClipboardContent own;
    own.text = u"restored clip"_s;
    ASSERT_TRUE(desktop.clipboard().write(own));
    EXPECT_FALSE(flags.skipNextCapture) << "lowered by its own write's notification";
    desktop.clipboard().setFromOtherProgram(textContent(u"after"_s), editor);
    deliverAll();

    EXPECT_EQ(storedNames(), (QStringList{u"before"_s, u"after"_s}));
    EXPECT_FALSE(flags.skipNextCapture);
    EXPECT_EQ(engine.copyCount(), 3);
}

TEST_F(CaptureQueueTest, CopiesArrivingWhileTheCommentsPromptIsOpenWaitTheirTurn) {
    RuleRecord ask;
    ask.name = u"ask"_s;
    ask.field1 = u"0"_s, ask.op1 = u"0"_s, ask.val1 = u"ask"_s;
    ask.folderName = u"1"_s;
    ask.prompt = u"1"_s;
    addRule(ask);
    host.comments = u"typed while others copied"_s;
    QStringList storedWhilePrompting;
    host.onPrompt = [&] {
        // The dialog's own event loop delivers the copy.
        desktop.clipboard().setFromOtherProgram(textContent(u"meanwhile"_s), editor);
        desktop.deliverPending();
        QCoreApplication::processEvents();
        storedWhilePrompting = storedNames();
    };
    copyText(u"ask me"_s);
    // The asking clip was committed before the dialog opened; the copy made
    // meanwhile is handled after it closed, not inside it.
    EXPECT_EQ(storedWhilePrompting, QStringList{u"ask me"_s});
    EXPECT_EQ(storedNames(), (QStringList{u"ask me"_s, u"meanwhile"_s}));
    EXPECT_EQ(rows().first().notes, u"typed while others copied"_s);
    EXPECT_EQ(host.commentPrompts, 1);
}

// Copies coming faster than a batch commits must not hold the event loop:
// after each batch the window gets its turn (clicks, repaints, timers), and
// the rest follows in order.
TEST_F(CaptureQueueTest, ABatchAtATimeWithTheEventLoopRunningInBetween) {
    SourceProbe probe(desktop.windows(), flags, settings, host);
    probe.start();
    engine.setSourceProbe(&probe);
    engine.setQueueLimits({100, qsizetype(1) << 20, 2});
    for (int i = 1; i <= 5; ++i)
        desktop.clipboard().setFromOtherProgram(textContent(u"copy %1"_s.arg(i)), editor);
    // What the event loop sees of the capture's progress, each time it runs.
    QList<qsizetype> seen;
    QTimer loop;
    loop.setInterval(0);
    QObject::connect(&loop, &QTimer::timeout, [&] { seen.append(rows().size()); });
    loop.start();

    desktop.deliverPending();
    EXPECT_EQ(storedNames(), (QStringList{u"copy 1"_s, u"copy 2"_s}));
    EXPECT_EQ(engine.waitingCount(), 3);
    EXPECT_FALSE(probe.isTimerEnabled()) << "the source timer is off until the queue is empty";

    // A copy made meanwhile joins the queue behind the others; it does not
    // start handling of its own.
    desktop.clipboard().setFromOtherProgram(textContent(u"copy 6"_s), editor);
    desktop.deliverPending();
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(engine.waitingCount(), 4);

    deliverAll();
    EXPECT_EQ(storedNames(), (QStringList{u"copy 1"_s, u"copy 2"_s, u"copy 3"_s, u"copy 4"_s,
                                          u"copy 5"_s, u"copy 6"_s}));
    // The loop ran after every batch.
    EXPECT_TRUE(seen.contains(2) && seen.contains(4)) << seen.size();
    EXPECT_TRUE(probe.isTimerEnabled());
    EXPECT_EQ(host.finished, 6);
}

TEST_F(CaptureQueueTest, WaitingCopiesAreBoundedAndTheOldestAreDropped) {
    // 1000 characters each, distinct in their first 200 (the name).
    const auto longText = [](int n) -> QString {
        return u"long %1 "_s.arg(n) + QString(1000, u'x');
    };
    const auto longName = [&longText](int n) { return longText(n).left(200); };
    struct Case {
        const char *what;
        CaptureEngine::QueueLimits limits;
        QStringList copies;
        QStringList stored;
    } cases[] = {
        {"by count",
         {3, qsizetype(1) << 20, 64},
         {u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s, u"c6"_s},
         {u"c4"_s, u"c5"_s, u"c6"_s}},
        // Two long texts fit the memory bound; the newest is always kept.
        {"by memory",
         {100, 4500, 64},
         {longText(1), longText(2), longText(3), longText(4)},
         {longName(3), longName(4)}},
        {"small batches",
         {100, qsizetype(1) << 20, 2},
         {u"b1"_s, u"b2"_s, u"b3"_s, u"b4"_s, u"b5"_s},
         {u"b1"_s, u"b2"_s, u"b3"_s, u"b4"_s, u"b5"_s}},
    };
    int dropped = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        temp.store.execute(u"DELETE FROM CLIPDATA; DELETE FROM BLOBS"_s);
        engine.setQueueLimits(c.limits);
        for (const QString &text : c.copies)
            desktop.clipboard().setFromOtherProgram(textContent(text), editor);
        deliverAll();
        EXPECT_EQ(storedNames(), c.stored);
        dropped += int(c.copies.size() - c.stored.size());
        EXPECT_EQ(engine.droppedCount(), dropped);
        EXPECT_EQ(engine.waitingCount(), 0);
    }
}

TEST_F(CaptureQueueTest, AClipTheDatabaseRefusesCostsOnlyItselfInABatch) {
    // A payload refused at once fails inside the batch; a deferred foreign
    // key fails only when the batch commits, which is then retried clip by
    // clip.
    temp.store.execute(u"PRAGMA foreign_keys=ON"_s);
    temp.store.execute(
        u"CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE guard (ref INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TRIGGER refuse BEFORE UPDATE ON BLOBS WHEN (SELECT Name FROM CLIPDATA WHERE "
        "ROWID = NEW.ClipID) = 'refused now' BEGIN SELECT RAISE(FAIL, 'payload refused'); END;"
        "CREATE TRIGGER later AFTER INSERT ON CLIPDATA WHEN NEW.Name = 'refused at commit' "
        "BEGIN INSERT INTO guard VALUES (42); END"_s);
    struct Case {
        const char *what;
        QString poison;
        QString error;
    } cases[] = {
        {"refused inside the batch", u"refused now"_s, u"payload refused"_s},
        {"refused at the commit", u"refused at commit"_s, u"FOREIGN KEY"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        temp.store.execute(u"DELETE FROM CLIPDATA; DELETE FROM BLOBS"_s);
        host.storeFailures.clear();
        host.stored.clear();
        const int finishedBefore = host.finished;
        for (const QString &text : {u"first"_s, c.poison, u"last"_s})
            desktop.clipboard().setFromOtherProgram(textContent(text), editor);
        deliverAll();

        EXPECT_EQ(storedNames(), (QStringList{u"first"_s, u"last"_s}));
        EXPECT_EQ(count(u"BLOBS"_s), 2) << "no payload without its record, nor the reverse";
        EXPECT_TRUE(host.errors.isEmpty());
        ASSERT_EQ(host.storeFailures.size(), 1);
        EXPECT_TRUE(host.storeFailures.first().contains(c.error))
            << host.storeFailures.first().toStdString();
        ASSERT_EQ(host.stored.size(), 2);
        EXPECT_EQ(host.stored[0].clipId, rows()[0].id);
        EXPECT_EQ(host.stored[1].clipId, rows()[1].id);
        EXPECT_EQ(host.finished - finishedBefore, 3);
    }
}

} // namespace

// While the database is held by other work (here a connection keeping it
// exclusively, as compacting does), copies wait instead of failing, and are
// stored in order once storing resumes; beyond the queue's bound the oldest
// go, and the store failure notice says so until copies are stored again.
// A background writer of the program (the purge, the search index) holds
// the file for a moment longer than an ordinary statement waits: the copy
// made meanwhile waits for it and is stored, not refused.
TEST_F(CaptureQueueTest, ACopyWaitsOutAWriterHoldingTheFileForAMoment) {
    std::promise<void> locked;
    std::thread writer([&, path = temp.path()] {
        ClipStore holder;
        holder.open(path);
        holder.execute(u"BEGIN EXCLUSIVE"_s);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(SqliteDatabase::kBusyTimeoutMs * 3));
        holder.execute(u"ROLLBACK"_s);
    });
    locked.get_future().wait();
    desktop.clipboard().setFromOtherProgram(textContent(u"while the purge runs"_s), editor);
    deliverAll();
    writer.join();
    EXPECT_EQ(storedNames(), (QStringList{u"while the purge runs"_s}));
    EXPECT_TRUE(host.storeFailures.isEmpty()) << qPrintable(host.storeFailures.join(u'\n'));
}

TEST_F(CaptureQueueTest, CopiesWaitWhileStoringIsHeldAndAreStoredInOrderAfter) {
    struct Case {
        const char *what;
        int maxWaiting;
        QStringList copies;
        QStringList stored;
        int notices;
    } cases[] = {
        {"all wait", 100, {u"h1"_s, u"h2"_s, u"h3"_s}, {u"h1"_s, u"h2"_s, u"h3"_s}, 0},
        {"over the bound", 2, {u"o1"_s, u"o2"_s, u"o3"_s, u"o4"_s}, {u"o3"_s, u"o4"_s}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        temp.store.execute(u"DELETE FROM CLIPDATA; DELETE FROM BLOBS"_s);
        host.storeFailures.clear();
        host.storeRecoveries = 0;
        engine.setQueueLimits({c.maxWaiting, qsizetype(1) << 20, 64});

        ClipStore holder;
        holder.open(temp.path());
        holder.execute(u"BEGIN EXCLUSIVE"_s);
        engine.holdStoring();
        for (const QString &text : c.copies) {
            desktop.clipboard().setFromOtherProgram(textContent(text), editor);
            desktop.deliverPending();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(engine.waitingCount(), c.stored.size());
        EXPECT_EQ(host.storeFailures.size(), c.notices);
        holder.execute(u"ROLLBACK"_s);

        engine.resumeStoring();
        deliverAll();
        EXPECT_EQ(storedNames(), c.stored);
        EXPECT_EQ(host.storeFailures.size(), c.notices);
        EXPECT_EQ(host.storeRecoveries, c.notices);
        EXPECT_TRUE(host.errors.isEmpty()) << qPrintable(host.errors.join(u'\n'));
    }
}
