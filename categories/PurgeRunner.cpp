#include "categories/PurgeRunner.h"

#include "categories/PurgeCode.h"
#include "store/CategoryRecord.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"

#include <QHash>
#include <QList>

#include <optional>

namespace vb {

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;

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
    QList<qint64> due;
    store.forEachClipOfAgePurgedCategory(
        [&](const QString &date, qint64 clipId, const QString &code) {
            auto limit = limits.find(code);
            if (limit == limits.end()) {
                bool valid = false;
                const PurgeCode parsed = PurgeCode::parse(code, &valid);
                limit = limits.insert(code, valid && parsed.kind == PurgeCode::Kind::OlderThanDays
                                                ? std::optional<qint64>(parsed.number)
                                                : std::nullopt);
            }
            if (!*limit)
                return;
            // The age is today's midnight minus the capture moment, in days
            // with fractions: whole days between the dates less the time of day
            // as a fraction, so a clip dated no more than `limit` days ago is
            // never due whatever its time. Only older ones need the full read
            // (an unreadable time skips the row).
            const auto day = datePart(date);
            if (!day || day->daysTo(today) <= **limit)
                return;
            const auto moment = ClipDate::parse(date, timeFormat, locale);
            if (!moment)
                return;
            const double age = static_cast<double>(moment->date().daysTo(today)) -
                               moment->time().msecsSinceStartOfDay() / kMsecsPerDay;
            if (age > static_cast<double>(**limit))
                due.append(clipId);
        });
    store.deleteClips(due);
    return due.size();
}

qint64 countPass(ClipStore &store) {
    QHash<qint64, qint64> keep; // category id -> clips kept
    const QHash<qint64, QString> codes = CategoryRecord::allPurgeOpts(store);
    for (auto code = codes.cbegin(); code != codes.cend(); ++code) {
        bool valid = false;
        const PurgeCode parsed = PurgeCode::parse(code.value(), &valid);
        if (valid && parsed.kind == PurgeCode::Kind::KeepLatest)
            keep.insert(code.key(), parsed.number);
    }
    if (keep.isEmpty())
        return 0;
    // One pass over the clips, newest first, counting per category: every
    // clip past its category's count is due. (CLIPDATA.CatID has no index,
    // so a query per category would scan the table once per category.)
    QHash<qint64, qint64> seen;
    QList<qint64> due;
    store.forEachClipNewestFirst([&](qint64 clipId, qint64 categoryId) {
        const auto kept = keep.constFind(categoryId);
        if (kept != keep.constEnd() && ++seen[kept.key()] > *kept)
            due.append(clipId);
    });
    store.deleteClips(due);
    return due.size();
}

} // namespace

PurgeRunner::Result PurgeRunner::run(ClipStore &store, QDate today, const QLocale &locale) {
    Result result;
    result.byAge = agePass(store, today, locale);
    result.byCount = countPass(store);
    return result;
}

} // namespace vb
