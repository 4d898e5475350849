#pragma once

#include <QList>

#include <atomic>
#include <chrono>
#include <functional>

namespace vb {

class ClipStore;

// Removes many clips through a connection of a background thread without
// holding the file's write lock for long: the ids go in batches, each one
// transaction (ClipStore::deleteClips: payloads, search-index and day rows
// with the records), sized so that a batch takes about kTargetBatchTime.
// Before each batch it gives way while the program's own connection
// (capture, the window) waits for the file (SqliteDatabase::lastLockWaitNs),
// so that connection waits for one batch at most. A batch refused because the file is
// busy is tried again after a pause; one that keeps failing throws the
// StoreError.
class ClipBatchDeleter {
public:
    static constexpr auto kTargetBatchTime = std::chrono::milliseconds(40);
    // Called after each batch with the clips removed so far.
    using Progress = std::function<void(qint64 removed)>;

    // `stop`, when given, is looked at before each batch.
    explicit ClipBatchDeleter(ClipStore &store, const std::atomic<bool> *stop = nullptr,
                              Progress progress = {});

    // Removes these clips, a batch at a time; stops early when asked to.
    // With `filedIn`, a clip is removed only while it is filed in one of
    // those categories (ClipStore::deleteClipsFiledIn); it still counts.
    void remove(const QList<qint64> &clipIds, const QList<qint64> &filedIn = {});
    qint64 removed() const { return m_removed; }

    // Sleeps while the program's own connection waits for the file (at most
    // half a second), so that its write goes first.
    static void giveWayToTheProgram();

private:
    bool stopped() const { return m_stop && m_stop->load(); }

    ClipStore &m_store;
    const std::atomic<bool> *m_stop;
    Progress m_progress;
    qsizetype m_batchSize = 64;
    qint64 m_removed = 0;
};

} // namespace vb
