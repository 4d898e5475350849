#include "categories/PurgeRunner.h"

#include "categories/PurgeCode.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/StoreTransaction.h"

#include <QHash>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;

// Deletes the clips and their payload rows. The ids travel as one bound
// JSON array, so each table is scanned once however many clips go (BLOBS
// has no index on ClipID).
void deleteClips(ClipStore &store, const std::vector<qint64> &ids) {
    if (ids.empty())
        return;
    QString list;
    list.reserve(static_cast<qsizetype>(ids.size()) * 8);
    list += u'[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += u']';
    store.execute(u"DELETE FROM BLOBS WHERE CLIPID IN (SELECT value FROM json_each(?))"_s, {list});
    store.execute(u"DELETE FROM CLIPDATA WHERE ROWID IN (SELECT value FROM json_each(?))"_s,
                  {list});
}

// The date part of a stored date ("MM/dd/yyyy", one- or two-digit month
// and day), read without allocating: the age pass looks at every clip.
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

qint64 agePass(ClipStore &store, QDate today, const QLocale &locale) {
    const QString timeFormat = ClipDate::longTimeFormat(locale);
    // Only "D" categories are looked at; the codes repeat, so each is read once.
    QHash<QString, std::optional<qint64>> limits;
    std::vector<qint64> due;
    Cursor cursor =
        store.query(u"SELECT CLIPDATA.DATE, CLIPDATA.ROWID, CATEGORIES.PURGEOPTS, CATEGORIES.ROWID "
                    u"FROM CLIPDATA, CATEGORIES WHERE CLIPDATA.CATID=CATEGORIES.ROWID "
                    u"AND substr(CATEGORIES.PURGEOPTS, 1, 1)='D'"_s);
    while (cursor.step()) {
        const QString code = cursor.text(2);
        auto limit = limits.find(code);
        if (limit == limits.end()) {
            bool valid = false;
            const PurgeCode parsed = PurgeCode::parse(code, &valid);
            limit = limits.insert(code, valid && parsed.kind == PurgeCode::Kind::OlderThanDays
                                            ? std::optional<qint64>(parsed.number)
                                            : std::nullopt);
        }
        if (!*limit)
            continue;
        // The age is today's midnight minus the capture moment, in days
        // with fractions: whole days between the dates less the time of day
        // as a fraction, so a clip dated no more than `limit` days ago is
        // never due whatever its time. Only older ones need the full read
        // (an unreadable time skips the row).
        const QString date = cursor.text(0);
        const auto day = datePart(date);
        if (!day || day->daysTo(today) <= **limit)
            continue;
        const auto moment = ClipDate::parse(date, timeFormat, locale);
        if (!moment)
            continue;
        const double age = static_cast<double>(moment->date().daysTo(today)) -
                           moment->time().msecsSinceStartOfDay() / kMsecsPerDay;
        if (age > static_cast<double>(**limit))
            due.push_back(cursor.int64(1));
    }
    cursor = Cursor();
    StoreTransaction transaction(store);
    deleteClips(store, due);
    transaction.commit();
    return static_cast<qint64>(due.size());
}

qint64 countPass(ClipStore &store) {
    QHash<qint64, qint64> keep; // category id -> clips kept
    {
        Cursor cursor = store.query(u"SELECT PURGEOPTS, ROWID FROM CATEGORIES"_s);
        while (cursor.step()) {
            bool valid = false;
            const PurgeCode code = PurgeCode::parse(cursor.text(0), &valid);
            if (valid && code.kind == PurgeCode::Kind::KeepLatest)
                keep.insert(cursor.int64(1), code.number);
        }
    }
    if (keep.isEmpty())
        return 0;
    // One pass over the clips, newest first, counting per category: every
    // clip past its category's count is due. (CLIPDATA.CatID has no index,
    // so a query per category would scan the table once per category.)
    QHash<qint64, qint64> seen;
    std::vector<qint64> due;
    {
        Cursor cursor = store.query(u"SELECT ROWID, CATID FROM CLIPDATA ORDER BY ROWID DESC"_s);
        while (cursor.step()) {
            const auto kept = keep.constFind(cursor.int64(1));
            if (kept != keep.constEnd() && ++seen[kept.key()] > *kept)
                due.push_back(cursor.int64(0));
        }
    }
    StoreTransaction transaction(store);
    deleteClips(store, due);
    transaction.commit();
    return static_cast<qint64>(due.size());
}

} // namespace

PurgeRunner::Result PurgeRunner::run(ClipStore &store, QDate today, const QLocale &locale) {
    Result result;
    result.byAge = agePass(store, today, locale);
    result.byCount = countPass(store);
    return result;
}

} // namespace vb
