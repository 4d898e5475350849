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

qint64 agePass(ClipStore &store, QDate today, const QLocale &locale) {
    const QDateTime midnight(today, QTime(0, 0));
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
        const auto moment = ClipDate::parse(cursor.text(0), timeFormat, locale);
        if (!moment)
            continue;
        const double age = static_cast<double>(moment->msecsTo(midnight)) / kMsecsPerDay;
        if (age > static_cast<double>(**limit))
            due.push_back(cursor.int64(1));
    }
    StoreTransaction transaction(store);
    deleteClips(store, due);
    transaction.commit();
    return static_cast<qint64>(due.size());
}

qint64 countPass(ClipStore &store) {
    std::vector<std::pair<qint64, qint64>> keep; // category id, clips kept
    {
        Cursor cursor = store.query(u"SELECT PURGEOPTS, ROWID FROM CATEGORIES"_s);
        while (cursor.step()) {
            bool valid = false;
            const PurgeCode code = PurgeCode::parse(cursor.text(0), &valid);
            if (valid && code.kind == PurgeCode::Kind::KeepLatest)
                keep.emplace_back(cursor.int64(1), code.number);
        }
    }
    std::vector<qint64> due;
    for (const auto &[categoryId, kept] : keep) {
        Cursor cursor = store.query(u"SELECT ROWID FROM CLIPDATA WHERE CATID=? "
                                    u"ORDER BY ROWID DESC LIMIT -1 OFFSET ?"_s,
                                    {categoryId, kept});
        while (cursor.step())
            due.push_back(cursor.int64(0));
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
