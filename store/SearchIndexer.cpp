/*
 * Fills the search table CLIPSEARCH for clips that have no row in it yet, walking CLIPDATA
 * downward from just under the store's searchIndexedFrom() mark. step() has readBatch collect one
 * batch of ids and make the searchable text of those not yet indexed, then writeBatch inserts them
 * in one immediate transaction; only after both succeed does the mark drop to the lowest id seen,
 * or to 0 when no clip is left below it. run() repeats step() until it is done, stopped or fails
 * too often, reporting progress; start() runs it on a thread and runToEnd() on the caller's. The
 * connection m_connection is opened on first use and kept across batches.
 */
#include "store/SearchIndexer.h"

#include "store/ClipSearch.h"
#include "store/ClipStore.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteStatement.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vb {

namespace {

// How long the indexer's own connection waits on a lock before a statement gives up as busy; run()
// then pauses kBusyPause and retries the batch.
constexpr int kBusyTimeoutMs = 2000;
constexpr auto kBusyPause = std::chrono::milliseconds(50);

// A row to insert; text is empty when searchableText yields none, and is then bound as a NULL
// Body.
struct PendingClip {
    qint64 id = 0;
    std::optional<QString> text;
};

bool runSimple(sqlite3 *db, const char *sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One batch below `below`: the ids looked at (newest first) and the rows to
// write for those the index lacks. False on a read failure.
bool readBatch(sqlite3 *db, qint64 below, int batchSize, std::vector<qint64> &seen,
               std::vector<PendingClip> &pending) {
    SqliteStatement clips;
    if (clips.prepare(db, QStringLiteral("SELECT ROWID, Type FROM CLIPDATA WHERE ROWID<? ORDER BY "
                                         "ROWID DESC LIMIT ?")) != SQLITE_OK)
        return false;
    // Example: below=1000, batchSize=256 reads at most 256 ids from 999 downward; gaps in ROWID
    // can make the lowest one well under 744.
    clips.bindAll({below, qint64(batchSize)});
    std::vector<std::pair<qint64, QString>> rows;
    int rc;
    while ((rc = clips.step()) == SQLITE_ROW)
        rows.emplace_back(clips.columnInt64(0), clips.columnText(1));
    // Any other code (busy timeout, I/O error) fails the batch before anything has been pushed to
    // seen or pending.
    if (rc != SQLITE_DONE)
        return false;
    // No clip below the mark: seen stays empty, which step() takes as the end.
    if (rows.empty())
        return true;

    std::unordered_set<qint64> indexed;
    SqliteStatement present;
    if (present.prepare(db, QStringLiteral("SELECT rowid FROM CLIPSEARCH WHERE rowid>=? AND "
                                           "rowid<?")) != SQLITE_OK)
        return false;
    // The range from the batch's lowest id up to below holds every id of the batch, so one range
    // scan finds those already indexed instead of one lookup per clip.
    present.bindAll({rows.back().first, below});
    while ((rc = present.step()) == SQLITE_ROW)
        indexed.insert(present.columnInt64(0));
    if (rc != SQLITE_DONE)
        return false;

    SqliteStatement payload;
    if (payload.prepare(db, QStringLiteral("SELECT ITEM FROM BLOBS WHERE ClipID=?")) != SQLITE_OK)
        return false;
    // Every id goes into seen, indexed or not, so the mark also moves past clips that already had
    // a row.
    for (const auto &[id, type] : rows) {
        seen.push_back(id);
        if (indexed.contains(id))
            continue;
        payload.reset();
        payload.bind(1, id);
        QByteArray bytes;
        rc = payload.step();
        // A clip with no BLOBS row gets an empty payload; DONE without a row is not a failure.
        if (rc == SQLITE_ROW)
            bytes = payload.columnBlob(0);
        else if (rc != SQLITE_DONE)
            return false;
        // The read lock goes before the text is made: a statement left on
        // its row keeps the file from the program's own commits meanwhile.
        payload.reset();
        pending.push_back({id, ClipStore::searchableText(type, bytes)});
    }
    return true;
}

// Writes the batch in one transaction; rows the program wrote meanwhile are
// kept. False when the write failed (the batch is then tried again).
bool writeBatch(sqlite3 *db, const std::vector<PendingClip> &pending) {
    // No transaction is begun for a batch of clips that were all indexed already, so such a batch
    // takes no write lock.
    if (pending.empty())
        return true;
    // BEGIN IMMEDIATE takes the write lock up front, so a busy file fails here, after the busy
    // timeout, rather than partway through the inserts.
    if (!runSimple(db, "BEGIN IMMEDIATE"))
        return false;
    SqliteStatement insert;
    // ?1 is the text and ?2 the id; the other columns are read from CLIPDATA at insert time. The
    // NOT EXISTS guard skips an id indexed after readBatch looked, and a clip deleted since
    // selects no row, so nothing is inserted and the step still ends with DONE.
    bool ok =
        insert.prepare(db, QStringLiteral("INSERT INTO CLIPSEARCH (rowid, Body, Name, Window, URL, "
                                          "Notes) SELECT ROWID, ?1, Name, Window, URL, Notes FROM "
                                          "CLIPDATA WHERE ROWID=?2 AND NOT EXISTS (SELECT 1 FROM "
                                          "CLIPSEARCH WHERE rowid=?2)")) == SQLITE_OK;
    SqliteStatement check;
    // OR IGNORE lets a mark that already exists pass without an error.
    ok = ok && check.prepare(db, QStringLiteral("INSERT OR IGNORE INTO CLIPSEARCHCHECK (ClipID) "
                                                "VALUES (?)")) == SQLITE_OK;
    for (const PendingClip &clip : pending) {
        if (!ok)
            break;
        insert.reset();
        // A missing text binds NULL to ?1; the id fills ?2 by position.
        insert.bindAll({clip.text ? SqlValue(*clip.text) : SqlValue(), clip.id});
        ok = insert.step() == SQLITE_DONE;
        // A mark only makes a search check the clip's text, so one left by
        // a row the program rewrote meanwhile does no harm.
        if (ok && clip.text && ClipSearch::indexFoldsApart(*clip.text)) {
            check.reset();
            check.bind(1, clip.id);
            ok = check.step() == SQLITE_DONE;
        }
    }
    // Both statements are finalised before the transaction ends, so neither is still active at
    // COMMIT or ROLLBACK.
    insert.finalize();
    check.finalize();
    if (ok && runSimple(db, "COMMIT"))
        return true;
    // Any failure, a failed COMMIT included, drops the whole batch; the mark is not moved, so the
    // next step() reads the same batch again.
    runSimple(db, "ROLLBACK");
    return false;
}

// Returns 0 when the count cannot be read, so progress then reports a total of 0.
qint64 countBelow(sqlite3 *db, qint64 below) {
    SqliteStatement count;
    if (count.prepare(db, QStringLiteral("SELECT count(*) FROM CLIPDATA WHERE ROWID<?")) !=
        SQLITE_OK)
        return 0;
    count.bind(1, below);
    return count.step() == SQLITE_ROW ? count.columnInt64(0) : 0;
}

} // namespace

SearchIndexer::SearchIndexer(ClipStore &store, int batchSize)
    : m_store(store)
    , m_batchSize(batchSize) {}

SearchIndexer::~SearchIndexer() {
    stop();
}

// stop() first joins any earlier thread. For a store with no index, closed or read-only, nothing
// starts and isRunning() stays false. The path is copied so that openConnection() on the thread
// opens the file the store had open here.
void SearchIndexer::start(Progress progress) {
    stop();
    if (!m_store.hasSearchIndex() || !m_store.isOpen() || m_store.isReadOnly())
        return;
    m_path = m_store.path();
    m_stopRequested = false;
    m_finished = false;
    m_thread = std::thread([this, progress = std::move(progress)] {
        run(progress);
        // Set once run() returns, so isRunning() turns false even though the thread stays joinable
        // until stop().
        m_finished = true;
    });
}

void SearchIndexer::stop() {
    // run() checks the flag only between batches, so join waits for the batch in progress. The
    // flag stays set until start() or runToEnd() clears it.
    m_stopRequested = true;
    if (m_thread.joinable())
        m_thread.join();
}

// A failed open closes the handle, so the next call tries again from scratch.
bool SearchIndexer::openConnection() {
    if (m_connection.isOpen())
        return true;
    // m_path is empty when start() was never called (runToEnd, runOneBatch), so the store's
    // current path is used.
    const QString path = m_path.isEmpty() ? m_store.path() : m_path;
    if (m_connection.openExisting(path) != SQLITE_OK) {
        m_connection.close();
        return false;
    }
    sqlite3_busy_timeout(m_connection.handle(), kBusyTimeoutMs);
    return true;
}

SearchIndexer::Step SearchIndexer::step(qint64 &lookedAt) {
    if (!m_store.hasSearchIndex() || !openConnection())
        return Step::Failed;
    sqlite3 *db = m_connection.handle();
    const qint64 below = m_store.searchIndexedFrom();
    std::vector<qint64> seen;
    std::vector<PendingClip> pending;
    if (!readBatch(db, below, m_batchSize, seen, pending) || !writeBatch(db, pending))
        return Step::Failed;
    // Counts every clip looked at, including those that were already indexed.
    lookedAt = qint64(seen.size());
    // No clip below the mark: it drops to 0, leaving searches nothing below it to scan.
    if (seen.empty()) {
        m_store.setSearchIndexedFrom(0);
        return Step::Done;
    }
    // Example: a batch of ids 999 down to 744 sets the mark to 744, so the next batch reads
    // ROWID<744.
    m_store.setSearchIndexedFrom(seen.back());
    return Step::More;
}

// False for Done and for Failed alike; the caller cannot tell them apart.
bool SearchIndexer::runOneBatch() {
    qint64 lookedAt = 0;
    return step(lookedAt) == Step::More;
}

// Joins any running thread first, so the two do not share m_connection, then clears the stop flag
// so the loop runs.
bool SearchIndexer::runToEnd(const Progress &progress) {
    stop();
    m_stopRequested = false;
    return run(progress);
}

bool SearchIndexer::run(const Progress &progress) {
    if (!openConnection())
        return false;
    // The total is counted once; clips added above the mark afterwards are not in it.
    const qint64 total = countBelow(m_connection.handle(), m_store.searchIndexedFrom());
    qint64 done = 0;
    int failures = 0;
    while (!m_stopRequested.load()) {
        qint64 lookedAt = 0;
        switch (step(lookedAt)) {
        case Step::Failed:
            // Busy past the timeout, or the file refuses: try again a few
            // times, then leave the rest to the scan.
            if (++failures > 20)
                return false;
            std::this_thread::sleep_for(kBusyPause);
            continue;
        case Step::Done:
            if (progress)
                progress(done, total, true);
            return true;
        case Step::More:
            failures = 0;
            done += lookedAt;
            if (progress)
                progress(done, total, false);
            break;
        }
    }
    // Reached only on a stop request; it returns true without the batches being finished, and
    // progress gets no call with finished set.
    return true;
}

} // namespace vb
