#pragma once

#include "store/LatestQueryThread.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vb {

// Which of a category's clip ids to read: those below `belowId` (all of
// them for none), newest first; with `hotkeyOnly`, only clips with a hotkey.
struct ClipIdsQuery {
    qint64 categoryId = 0;
    bool hotkeyOnly = false;
    std::optional<qint64> belowId;
};

// Reads a category's clip ids on a thread and a connection of its own, so a
// list of a million clips can show its newest rows before the rest of its
// ids are in. Each start() supersedes the query before it. The answer waits
// here until take() collects it; take() blocks until the newest query has
// been answered.
class ClipIdsWorker {
public:
    // How long a read waits for a writer's lock on the file.
    static constexpr int kLockPatienceMs = 3000;

    // Called on the worker's thread when the newest query's answer is ready
    // to take (without blocking).
    using Ready = std::function<void()>;

    // `store` must outlive the worker; its file is opened again here, at the
    // first start() (which throws StoreError when it cannot be).
    ClipIdsWorker(ClipStore &store, Ready ready);

    // Queues `query` in place of any earlier one.
    void start(ClipIdsQuery query);
    // Drops the queued or running query and any answer not yet taken.
    void cancel();
    // True while a query has been started and its answer not yet taken.
    bool pending() const;
    // Waits for the newest query's answer and hands it over: the ids, or
    // nothing when the reader failed (SQLite's error, a file it could not
    // open) and the caller should read them itself. Nothing as well when no
    // query is pending.
    std::optional<std::vector<qint64>> take();
    // True when take() would not wait: the newest query has been answered.
    bool answered() const;

private:
    void answer(ClipStore &reader, const ClipIdsQuery &query, quint64 ticket);

    Ready m_ready;
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    // The newest query's ticket while its answer has not been taken.
    std::optional<quint64> m_pendingTicket;
    bool m_answerReady = false;
    std::optional<std::vector<qint64>> m_answer;
    // Last: its thread ends before the members it uses go.
    LatestQueryThread<ClipIdsQuery> m_thread;
};

} // namespace vb
