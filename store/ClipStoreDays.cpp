/*
 * Keeps the CLIPDAYS hint table in step with each clip's Date text and serves the reads the age
 * purge makes through it. createDayTable() sets m_dayTable only once the table answers a probe
 * query, and the members that touch CLIPDAYS check that flag first, then either do nothing or read
 * CLIPDATA directly. Counts over the whole table walk ROWID windows of kCountWindow ids. The purge
 * pages through (day, id) order by passing the same DayKey back into each forEachClipDatedBefore()
 * call.
 */
#include "store/ClipStore.h"

#include "store/ClipDate.h"
#include "store/StoreError.h"
#include "store/StoreTransaction.h"

#include <QDate>

#include <vector>

// ClipStore's upkeep of CLIPDAYS, the day of each clip's Date, and the reads
// the purge makes through it and through the CatID index.

namespace vb {

namespace {

// The date part as a Julian day number, or NULL when it cannot be read; a NULL Day never satisfies
// "Day < ?", so that clip is never a purge candidate.
SqlValue dayOf(const QString &dateText) {
    const auto day = ClipDate::datePart(dateText);
    return day ? SqlValue(day->toJulianDay()) : SqlValue();
}

} // namespace

void ClipStore::createDayTable() {
    // Cleared first, so a read-only file or any failure below leaves the table unused.
    m_dayTable = false;
    if (isReadOnly())
        return;
    // LIMIT 0 only prepares the statement: a valid cursor proves both columns exist.
    const auto usable = [this] {
        return query(QStringLiteral("SELECT ClipID, Day FROM CLIPDAYS LIMIT 0")).isValid();
    };
    try {
        StoreTransaction transaction(*this);
        // The table is ours alone: one that lost its columns is made again
        // (empty; the purge fills it).
        bool damaged = false;
        {
            Cursor existing = query(QStringLiteral(
                "SELECT type FROM sqlite_master WHERE name='CLIPDAYS' COLLATE NOCASE"));
            // Dropped only when an object named CLIPDAYS (matched case-insensitively) is a table
            // lacking the columns; an object of another kind is left alone.
            damaged = existing.step() && existing.text(0) == u"table" && !usable();
        }
        if (damaged)
            execute(QStringLiteral("DROP TABLE CLIPDAYS"));
        execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CLIPDAYS (ClipID INTEGER PRIMARY KEY, Day INTEGER)"));
        execute(QStringLiteral("CREATE INDEX IF NOT EXISTS CLIPDAYS_DAY ON CLIPDAYS (Day)"));
        transaction.commit();
    } catch (const StoreError &) {
        // Something else by that name: the purge reads every date instead.
        return;
    }
    // Probed again after the commit, so even a table that already existed is used only if it
    // reads.
    m_dayTable = usable();
}

void ClipStore::recordClipDay(qint64 clipId, const QString &dateText) {
    if (!m_dayTable)
        return;
    // ClipID is the primary key, so REPLACE overwrites any earlier day for this clip.
    execute(QStringLiteral("INSERT OR REPLACE INTO CLIPDAYS (ClipID, Day) VALUES (?, ?)"),
            {clipId, dayOf(dateText)});
}

namespace {

// Counts over the whole table go a window of ids at a time: one statement
// holding its read lock for long would keep the program's commits waiting.
constexpr qint64 kCountWindow = 65536;

} // namespace

bool ClipStore::dayRowsLookComplete() {
    if (!m_dayTable)
        return false;
    const auto range = clipIdRange();
    if (!range)
        return true; // no clips at all
    {
        Cursor newest =
            query(QStringLiteral("SELECT 1 FROM CLIPDAYS WHERE ClipID=?"), {range->second});
        // A missing row for the newest clip is the cheapest sign of a gap, checked before any
        // counting.
        if (!newest.step())
            return false;
    }
    // Example: ids 1..200000 take windows starting at 1, 65537, 131073 and 196609, four
    // statements. Extra rows left by deleted clips pass this test, so it can miss a gap.
    for (qint64 from = range->first; from <= range->second; from += kCountWindow) {
        Cursor counts = query(QStringLiteral("SELECT (SELECT count(*) FROM CLIPDATA WHERE "
                                             "ROWID>=?1 AND ROWID<?2), (SELECT count(*) FROM "
                                             "CLIPDAYS WHERE ClipID>=?1 AND ClipID<?2)"),
                              {from, from + kCountWindow});
        // A failed step also gives false; fewer day rows than clips in a window means some clip
        // lacks one.
        if (!counts.step() || counts.int64(1) < counts.int64(0))
            return false;
    }
    return true;
}

bool ClipStore::forEachClipDatedBefore(qint64 beforeDay, DayKey &from, int limit,
                                       const DatedClipVisit &visit) {
    if (!m_dayTable)
        return false;
    // The row-value comparison resumes strictly after the last clip read, and the default DayKey
    // starts before every row. The JOIN drops rows whose clip is gone.
    Cursor cursor = query(
        QStringLiteral("SELECT CLIPDAYS.Day, CLIPDAYS.ClipID, CLIPDATA.Date, CLIPDATA.CatID FROM "
                       "CLIPDAYS JOIN CLIPDATA ON CLIPDATA.ROWID=CLIPDAYS.ClipID WHERE "
                       "(CLIPDAYS.Day, CLIPDAYS.ClipID) > (?, ?) AND CLIPDAYS.Day < ? ORDER BY "
                       "CLIPDAYS.Day, CLIPDAYS.ClipID LIMIT ?"),
        {from.day, from.clipId, beforeDay, qint64(limit)});
    bool any = false;
    while (cursor.step()) {
        any = true;
        // Moved before the visit, so the next call resumes after this clip.
        from = {cursor.int64(0), cursor.int64(1)};
        visit(from.clipId, cursor.text(2), cursor.int64(3));
    }
    return any;
}

void ClipStore::forEachClipWithoutDay(qint64 fromId, qint64 toId, const DatedClipVisit &visit) {
    // Without the day table, every clip in the range counts as lacking a row.
    Cursor cursor =
        m_dayTable ? query(QStringLiteral("SELECT ROWID, Date, CatID FROM CLIPDATA WHERE ROWID>=? "
                                          "AND ROWID<? AND NOT EXISTS (SELECT 1 FROM CLIPDAYS "
                                          "WHERE CLIPDAYS.ClipID=CLIPDATA.ROWID)"),
                           {fromId, toId})
                   : query(QStringLiteral("SELECT ROWID, Date, CatID FROM CLIPDATA WHERE ROWID>=? "
                                          "AND ROWID<?"),
                           {fromId, toId});
    while (cursor.step())
        visit(cursor.int64(0), cursor.text(1), cursor.int64(2));
}

void ClipStore::fillClipDays(qint64 fromId, qint64 toId) {
    if (!m_dayTable)
        return;
    // The rows as one JSON parameter, [[id, day], ...]: one statement for
    // the lot.
    QString pairs = QStringLiteral("[");
    {
        Cursor clips = query(QStringLiteral("SELECT ROWID, Date FROM CLIPDATA WHERE ROWID>=? AND "
                                            "ROWID<?"),
                             {fromId, toId});
        while (clips.step()) {
            const auto day = ClipDate::datePart(clips.text(1));
            if (pairs.size() > 1)
                pairs += u',';
            pairs += u'[' + QString::number(clips.int64(0)) + u',' +
                     (day ? QString::number(day->toJulianDay()) : QStringLiteral("null")) + u']';
        }
    }
    // No clips in the range: nothing to write.
    if (pairs.size() == 1)
        return;
    pairs += u']';
    // The NOT EXISTS test skips pairs already stored; IS compares NULL days as equal. Example: a
    // stored (7, NULL) and a pair (7, null) are skipped.
    execute(QStringLiteral("INSERT OR REPLACE INTO CLIPDAYS (ClipID, Day) SELECT "
                           "json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM "
                           "json_each(?) WHERE NOT EXISTS (SELECT 1 FROM CLIPDAYS WHERE "
                           "ClipID=json_extract(value, '$[0]') AND Day IS json_extract(value, "
                           "'$[1]'))"),
            {pairs});
}

std::optional<std::pair<qint64, qint64>> ClipStore::clipIdRange() {
    Cursor cursor = query(QStringLiteral("SELECT min(ROWID), max(ROWID) FROM CLIPDATA"));
    // min() over an empty table is NULL: no clips.
    if (!cursor.step() || cursor.isNull(0))
        return std::nullopt;
    return std::pair{cursor.int64(0), cursor.int64(1)};
}

qint64 ClipStore::clipCountOfCategory(qint64 categoryId) {
    const auto range = clipIdRange();
    if (!range)
        return 0;
    qint64 total = 0;
    for (qint64 from = range->first; from <= range->second; from += kCountWindow) {
        Cursor cursor = query(QStringLiteral("SELECT count(*) FROM CLIPDATA WHERE CatID=? AND "
                                             "ROWID>=? AND ROWID<?"),
                              {categoryId, from, from + kCountWindow});
        // A window whose step fails adds nothing.
        total += cursor.step() ? cursor.int64(0) : 0;
    }
    return total;
}

QList<qint64> ClipStore::oldestClipsOfCategory(qint64 categoryId, qint64 after, qint64 limit) {
    QList<qint64> ids;
    // The caller pages by passing the last id read as `after`.
    Cursor cursor = query(QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE CatID=? AND ROWID>? "
                                         "ORDER BY ROWID LIMIT ?"),
                          {categoryId, after, limit});
    while (cursor.step())
        ids.append(cursor.int64(0));
    return ids;
}

} // namespace vb
