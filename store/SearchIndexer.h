#pragma once

#include "store/SqliteDatabase.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace vb {

class ClipStore;

// Brings clips the search index does not hold yet into it: those of a file
// from before the index, and any another program added. It works on its own
// thread and its own connection to the file, from the newest clip down, in
// batches of a few hundred clips, each batch one short write transaction, so
// the program's own connection (capture, the window) waits at most for one
// batch commit. After each batch it lowers the store's searchIndexedFrom()
// to the lowest id it has covered; searches scan what lies below.
//
// A clip the program rewrites while a batch is being read keeps the row the
// program wrote (a batch inserts only rows still missing, and reads the
// record columns in the insert itself); a clip deleted meanwhile gets no row.
class SearchIndexer {
public:
    // done: clips looked at so far; total: clips below the starting point.
    // Called on the indexer's thread after each batch, and once with
    // `finished` at the end.
    using Progress = std::function<void(qint64 done, qint64 total, bool finished)>;

    static constexpr int kBatchSize = 256;

    explicit SearchIndexer(ClipStore &store, int batchSize = kBatchSize);
    ~SearchIndexer();
    SearchIndexer(const SearchIndexer &) = delete;
    SearchIndexer &operator=(const SearchIndexer &) = delete;

    // Starts the thread (nothing when the store has no index or is closed).
    void start(Progress progress = {});
    // Asks the thread to stop after its batch and waits for it.
    void stop();
    bool isRunning() const { return m_thread.joinable() && !m_finished.load(); }
    // The same work on the calling thread, to the end. Returns false when the
    // file could not be opened or written.
    bool runToEnd(const Progress &progress = {});
    // One batch on the calling thread. Returns false once nothing is left
    // (or the batch failed).
    bool runOneBatch();

private:
    enum class Step { Done, Failed, More };
    bool run(const Progress &progress);
    bool openConnection();
    Step step(qint64 &lookedAt);

    ClipStore &m_store;
    int m_batchSize;
    QString m_path;
    SqliteDatabase m_connection;
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false};
};

} // namespace vb
