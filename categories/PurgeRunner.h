#pragma once

#include <QDate>
#include <QList>
#include <QLocale>

#include <atomic>
#include <functional>

namespace vb {

class ClipStore;

// The start-up purge over every category, in two passes:
//
// Age pass: each clip of a category whose code is "D<n>" is deleted when
// today's midnight minus its capture moment, in days with fractions, is
// greater than n; so a clip captured today is never purged, and with n = 7
// one from 8 days ago goes while one from 7 days ago at 10:00 stays. A row
// whose date or code number cannot be read is skipped. The clips looked at
// are found through the store's day rows (ClipStore::hasDayTable): only
// those whose day is old enough for the youngest limit, plus any clip that
// has no day row yet (those are read directly, and get their row here).
// Each is then decided on its own Date, so a stale day row can make a
// purge late but never deletes a clip that is not due.
//
// Count pass: a category whose code is "L<n>" keeps its n clips with the
// highest ids; the rest (its oldest) go. Other categories are never
// touched.
//
// The passes read in short chunks (no statement stays open across a
// deletion), and hand each chunk's due clips to a deleter: run() deletes
// them in the pass's transaction; BackgroundPurge in short batches of its
// own on its own connection.
class PurgeRunner {
public:
    struct Result {
        qint64 byAge = 0;
        qint64 byCount = 0;
    };
    // Removes clips for good (payloads, index and day rows too).
    using Deleter = std::function<void(const QList<qint64> &clipIds)>;

    // The whole purge on the calling thread: each pass commits as one
    // transaction; a failing statement throws StoreError, leaving the passes
    // before it done and the failing one rolled back.
    static Result run(ClipStore &store, QDate today = QDate::currentDate(),
                      const QLocale &locale = QLocale::system());

    PurgeRunner(ClipStore &store, QDate today, const QLocale &locale);

    // Each returns how many clips it handed to `remove`.
    qint64 agePass(const Deleter &remove);
    qint64 countPass(const Deleter &remove);
    // Makes a pass return after the chunk at hand; any thread may call it.
    void requestStop() { m_stop.store(true); }

    // Clips read per chunk.
    static constexpr int kChunk = 1024;

private:
    bool stopped() const { return m_stop.load(); }

    ClipStore &m_store;
    QDate m_today;
    QLocale m_locale;
    std::atomic<bool> m_stop{false};
};

} // namespace vb
