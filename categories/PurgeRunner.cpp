#include "categories/PurgeRunner.h"

#include "categories/PurgeCode.h"
#include "store/CategoryRecord.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/StoreTransaction.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>

namespace vb {

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;
// Clip ids looked at per chunk when reading clips that have no day row.
constexpr qint64 kIdWindow = 2048;

// The date part of a stored date ("MM/dd/yyyy", one- or two-digit month
// and day), read without allocating: a file without day rows has every
// clip's date read.
std::optional<QDate> datePart(QStringView text) {
    text = text.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text = text.left(blank);
    int fields[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int field = 0;
    for (const QChar c : text) {
        if (c == u'/') {
            if (++field > 2)
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            if (++digits[field] > 4)
                return std::nullopt;
            fields[field] = fields[field] * 10 + (c.unicode() - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (field != 2 || digits[0] == 0 || digits[1] == 0 || digits[0] > 2 || digits[1] > 2 ||
        digits[2] != 4)
        return std::nullopt;
    const QDate date(fields[2], fields[0], fields[1]);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The categories' codes of one kind, by category id (codes that do not read
// are left out: never purge).
QHash<qint64, qint64> limitsOf(ClipStore &store, PurgeCode::Kind kind) {
    QHash<qint64, qint64> limits;
    const QHash<qint64, QString> codes = CategoryRecord::allPurgeOpts(store);
    for (auto code = codes.cbegin(); code != codes.cend(); ++code) {
        bool valid = false;
        const PurgeCode parsed = PurgeCode::parse(code.value(), &valid);
        if (valid && parsed.kind == kind)
            limits.insert(code.key(), parsed.number);
    }
    return limits;
}

// Collects due clips and hands them on a chunk at a time.
class DueClips {
public:
    explicit DueClips(const PurgeRunner::Deleter &remove)
        : m_remove(remove) {}
    void add(qint64 clipId) { m_ids.append(clipId); }
    void flush() {
        if (m_ids.isEmpty())
            return;
        m_remove(m_ids);
        m_count += m_ids.size();
        m_ids.clear();
    }
    qint64 count() const { return m_count; }

private:
    const PurgeRunner::Deleter &m_remove;
    QList<qint64> m_ids;
    qint64 m_count = 0;
};

} // namespace

PurgeRunner::Result PurgeRunner::run(ClipStore &store, QDate today, const QLocale &locale) {
    PurgeRunner runner(store, today, locale);
    const Deleter remove = [&store](const QList<qint64> &ids) { store.deleteClips(ids); };
    Result result;
    {
        StoreTransaction transaction(store);
        result.byAge = runner.agePass(remove);
        transaction.commit();
    }
    {
        StoreTransaction transaction(store);
        result.byCount = runner.countPass(remove);
        transaction.commit();
    }
    return result;
}

PurgeRunner::PurgeRunner(ClipStore &store, QDate today, const QLocale &locale)
    : m_store(store)
    , m_today(today)
    , m_locale(locale) {}

qint64 PurgeRunner::agePass(const Deleter &remove) {
    const QHash<qint64, qint64> limits = limitsOf(m_store, PurgeCode::Kind::OlderThanDays);
    const QString timeFormat = ClipDate::longTimeFormat(m_locale);
    DueClips due(remove);
    const auto decide = [&](qint64 clipId, const QString &date, qint64 categoryId) {
        const auto limit = limits.constFind(categoryId);
        if (limit == limits.constEnd())
            return;
        // The age is today's midnight minus the capture moment, in days
        // with fractions: whole days between the dates less the time of day
        // as a fraction, so a clip dated no more than `limit` days ago is
        // never due whatever its time. Only older ones need the full read
        // (an unreadable time skips the row).
        const auto day = datePart(date);
        if (!day || day->daysTo(m_today) <= *limit)
            return;
        const auto moment = ClipDate::parse(date, timeFormat, m_locale);
        if (!moment)
            return;
        const double age = static_cast<double>(moment->date().daysTo(m_today)) -
                           moment->time().msecsSinceStartOfDay() / kMsecsPerDay;
        if (age > static_cast<double>(*limit))
            due.add(clipId);
    };

    // A clip is due only when its day is before today less its limit, so
    // the day rows before today less the smallest limit hold every
    // candidate.
    if (!limits.isEmpty() && m_store.hasDayTable()) {
        const qint64 smallest = *std::min_element(limits.cbegin(), limits.cend());
        qint64 beforeDay = 0;
        if (__builtin_sub_overflow(m_today.toJulianDay(), smallest, &beforeDay))
            beforeDay = smallest < 0 ? std::numeric_limits<qint64>::max()
                                     : std::numeric_limits<qint64>::min();
        ClipStore::DayKey from;
        while (!stopped() && m_store.forEachClipDatedBefore(beforeDay, from, kChunk, decide))
            due.flush();
    }
    // Clips without a day row (all clips when the file has no day table)
    // are read directly, newest first, and get their rows.
    const bool withoutRows =
        m_store.hasDayTable() ? !m_store.dayRowsLookComplete() : !limits.isEmpty();
    if (withoutRows) {
        if (const auto range = m_store.clipIdRange()) {
            for (qint64 to = range->second + 1; to > range->first && !stopped();) {
                const qint64 from = std::max(range->first, to - kIdWindow);
                m_store.forEachClipWithoutDay(from, to, decide);
                due.flush();
                m_store.fillClipDays(from, to);
                to = from;
            }
        }
    }
    due.flush();
    return due.count();
}

qint64 PurgeRunner::countPass(const Deleter &remove) {
    const QHash<qint64, qint64> keep = limitsOf(m_store, PurgeCode::Kind::KeepLatest);
    DueClips due(remove);
    for (auto kept = keep.cbegin(); kept != keep.cend() && !stopped(); ++kept) {
        // A negative count keeps nothing, as LIMIT reads it.
        qint64 excess = m_store.clipCountOfCategory(kept.key()) - std::max<qint64>(0, *kept);
        qint64 after = std::numeric_limits<qint64>::min();
        while (excess > 0 && !stopped()) {
            const QList<qint64> oldest =
                m_store.oldestClipsOfCategory(kept.key(), after, std::min<qint64>(excess, kChunk));
            if (oldest.isEmpty())
                break;
            after = oldest.last();
            excess -= oldest.size();
            for (qint64 id : oldest)
                due.add(id);
            due.flush();
        }
    }
    return due.count();
}

} // namespace vb
