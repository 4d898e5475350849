/*
 * Holds the clip list as a vector of clip ids and reads each row's cells from the ClipStore
 * lazily, a page at a time, into a bounded cache. load lists a category's newest kFirstRows ids at
 * once and fetches the remaining ids on a ClipIdsWorker. Those are appended when the worker
 * answers, or forced in as soon as the user presses a key, clicks, scrolls or opens a menu, and
 * whenever clipIds or sortRows needs every id. Sorting reads one column for all listed ids in a
 * single store pass and reorders the ids while keeping persistent indexes on their clips. Filtered
 * results, search results and captured clips replace or extend the ids through the usual reset and
 * insert signals.
 */
#include "ui/ClipListModel.h"

#include "capture/CaptureHost.h"
#include "store/CategoryRecord.h"
#include "store/ClipDate.h"
#include "store/ClipIdsWorker.h"
#include "store/ClipNaming.h"
#include "store/ClipRecord.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/HotkeyText.h"
#include "store/SqliteDatabase.h"
#include "store/StoreError.h"
#include "ui/RadixOrder.h"
#include "ui/TextColumnOrder.h"
#include "ui/TextPrefixOrder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <array>
#include <limits>

namespace vb {

namespace {

// The sort key of a date that does not read is the smallest qint64, so such dates come first in
// ascending order.
constexpr qint64 kUnreadableDate = std::numeric_limits<qint64>::min();

// Known type names map through listIconIndex. An unknown type gets one of two fixed indexes,
// chosen by whether its URL is non-blank.
int iconIndexFor(const QString &type, const QString &url) {
    const bool hasUrl = !url.trimmed().isEmpty();
    if (const std::optional<ClipType> known = clipTypeFromName(type))
        return listIconIndex(*known, hasUrl);
    return hasUrl ? 10 : 8;
}

// Digits at text[from, from + count), or -1 when any is not an ASCII digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count) {
    // Accumulates the digits left to right; a count of 0 gives 0. The caller keeps the range
    // inside the text.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A date key: the wall-clock moment a stored date states (local time, as
// stored) in milliseconds, so keys order as the moments do.
qint64 dateKey(QDate date, QTime time) {
    // The Julian day times 86400000 ms per day, plus the time of day. For example, day 2460000 at
    // one second past midnight gives 212544000000000000 + 1000.
    return date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
}

// The key of a stored date in the common forms the capture writes, "M/d/yyyy
// H:mm:ss" (one or two digits for month, day and hour), optionally followed by
// " AM" or " PM" (any case), read without the locale's time parser; nothing
// for any other form. Where it answers, ClipDate::parse reads the same moment:
// these texts fail every other format it tries first, or read alike there.
std::optional<qint64> quickDateKey(QStringView text) {
    text = text.trimmed();
    // slash1 at index 1 or 2 means a one- or two-digit month. A gap of 2 or 3 to slash2 means a
    // one- or two-digit day.
    const qsizetype slash1 = text.indexOf(u'/');
    const qsizetype slash2 = slash1 < 0 ? -1 : text.indexOf(u'/', slash1 + 1);
    if (slash1 < 1 || slash1 > 2 || slash2 - slash1 < 2 || slash2 - slash1 > 3)
        return std::nullopt;
    // The year is taken as exactly four characters after the second slash, so the blank must sit
    // five places past it. For example, with a one-digit month and a two-digit day, slash2 is at 4
    // and the blank at 9.
    const qsizetype blank = slash2 + 5;
    // From the blank on there must be at least eight characters: the blank plus the seven of the
    // shortest time, H:mm:ss.
    if (text.size() < blank + 8 || text[blank] != u' ')
        return std::nullopt;
    const int month = digitsAt(text, 0, slash1);
    const int day = digitsAt(text, slash1 + 1, slash2 - slash1 - 1);
    const int year = digitsAt(text, slash2 + 1, 4);
    QStringView time = text.mid(blank + 1);
    int meridiem = 0; // 1 AM, 2 PM
    // A suffix counts only as a blank three places from the end. If the two characters after it
    // are not AM or PM in any case, the whole text is rejected rather than read as a time.
    if (time.size() > 3 && time[time.size() - 3] == u' ') {
        const QStringView suffix = time.right(2);
        if (suffix.compare(u"AM", Qt::CaseInsensitive) == 0)
            meridiem = 1;
        else if (suffix.compare(u"PM", Qt::CaseInsensitive) == 0)
            meridiem = 2;
        else
            return std::nullopt;
        time.chop(3);
    }
    // What is left must be H:mm:ss or HH:mm:ss: six characters after the hour digits, with a colon
    // right after the hour and another three places further on.
    const qsizetype hourDigits = time.size() - 6;
    if (hourDigits < 1 || hourDigits > 2 || time[hourDigits] != u':' ||
        time[hourDigits + 3] != u':')
        return std::nullopt;
    int hour = digitsAt(time, 0, hourDigits);
    const int minute = digitsAt(time, hourDigits + 1, 2);
    const int second = digitsAt(time, hourDigits + 4, 2);
    // digitsAt's -1 for any non-digit, including any of the year's four characters, rejects the
    // whole text.
    if (month < 0 || day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (meridiem != 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // Converts 12-hour to 24-hour time: 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
        // An hour of 0 or 13 with a suffix was rejected just above.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second);
    // QDate and QTime reject impossible values such as month 13, day 31 of a 30-day month, or
    // minute 60. Such texts give nothing rather than rolling over.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return dateKey(date, clock);
}

// The date key of a stored date: the wall-clock moment it states, older
// first; one that does not read is the earliest.
qint64 dateSortKey(QStringView stored, const QString &timeFormat, const QLocale &locale) {
    // The fast path handles the common form. Anything else goes through ClipDate::parse with the
    // locale's long time format.
    std::optional<qint64> moment = quickDateKey(stored);
    if (!moment) {
        if (const auto parsed = ClipDate::parse(stored.toString(), timeFormat, locale))
            moment = dateKey(parsed->date(), parsed->time());
    }
    return moment.value_or(kUnreadableDate);
}

// A stored type spelled exactly as one of the five names becomes that
// name's shared text, so a long list holds one copy of each, not one a row.
QString sharedType(const QString &stored) {
    // Only an exact spelling is swapped for the shared name text; any other spelling keeps its own
    // copy.
    if (const std::optional<ClipType> known = clipTypeFromExactName(stored))
        return clipTypeName(*known);
    return stored;
}

} // namespace

const QString ClipListModel::kClipDragFormat = QStringLiteral("application/x-vellumbox-clip-ids");

ClipListModel::ClipListModel(QObject *parent)
    : QAbstractTableModel(parent) {}

// Cancels any read of the rest of the list and removes the application event filter before the
// model goes.
ClipListModel::~ClipListModel() {
    dropRest();
}

ClipListModel::Row ClipListModel::rowFrom(const QString &name, const QString &size,
                                          const QString &date, const QString &window,
                                          const QString &type, const QString &url,
                                          const QString &hotkey, int iconIndex) {
    Row row;
    row.iconIndex = iconIndex;
    row.name = name;
    row.size = size;
    row.date = date;
    row.window = window;
    // Only the type is normalised, through sharedType; every other cell is kept exactly as given.
    row.type = sharedType(type);
    row.url = url;
    row.hotkey = hotkey;
    return row;
}

ClipListModel::Row ClipListModel::rowFrom(const ClipRecord &clip) const {
    // Hotkey characters become display text only when there are some. A category listing keeps
    // every cell as stored.
    const QString hotkey =
        clip.hotkeyChars.isEmpty() ? QString() : hotkeyDisplayText(clip.hotkeyChars);
    if (!m_searchResults)
        return rowFrom(clip.name, QString::number(clip.size), clip.date, clip.window, clip.type,
                       clip.url, hotkey, iconIndexFor(clip.type, clip.url));
    // A search shows a metafile with the text icon, and texts trimmed.
    const std::optional<ClipType> type = clipTypeFromName(clip.type);
    // In search results only bitmaps and dropped files keep their own icon. Every other type takes
    // the text icon, still chosen with or without a URL.
    const bool ownIcon = type == ClipType::Bitmap || type == ClipType::DropFiles;
    const int icon = iconIndexFor(ownIcon ? clip.type : clipTypeName(ClipType::Text), clip.url);
    Row row = rowFrom(clip.name.trimmed(), QString::number(clip.size), clip.date.trimmed(),
                      clip.window.trimmed(), clip.type.trimmed(), clip.url.trimmed(), hotkey, icon);
    row.dateShown = true; // the stored text, not re-formatted
    return row;
}

// The background read of the rest is cancelled first, so a late answer cannot append to the new
// ids. The cache is emptied because rowFrom builds rows differently for search results, and rows
// cached under the old mode would show wrongly.
void ClipListModel::replaceRows(std::vector<qint64> ids, bool searchResults, bool filtered) {
    dropRest();
    beginResetModel();
    m_ids = std::move(ids);
    forgetCachedRows();
    m_searchResults = searchResults;
    m_filtered = filtered;
    endResetModel();
}

void ClipListModel::load(ClipStore &store, qint64 categoryId, bool hotkeyItemsOnly) {
    // Both store reads come before any member is set, so if either throws, the model keeps its
    // previous listing untouched.
    std::vector<qint64> ids =
        store.newestClipIdsOfCategory(categoryId, hotkeyItemsOnly, kFirstRows);
    const QString name = CategoryRecord::nameOf(store, categoryId);
    m_store = &store;
    m_categoryId = categoryId;
    m_categoryName = name;
    m_hotkeyItemsOnly = hotkeyItemsOnly;
    // A full first page means more ids may follow, and the last id read bounds them. For example,
    // if the first page ends at id 5000, the rest is every matching id below 5000.
    const bool more = static_cast<qint64>(ids.size()) == kFirstRows;
    const qint64 lowest = ids.empty() ? 0 : ids.back();
    replaceRows(std::move(ids), false, false);
    // If the worker cannot be started, the rest is read right here, on this thread, before load
    // returns.
    if (more && !startReadingRest(lowest))
        appendRest(store.clipIdsOfCategoryBelow(categoryId, hotkeyItemsOnly, lowest));
}

bool ClipListModel::startReadingRest(qint64 belowId) {
    try {
        // The worker is kept across loads and rebuilt only for a different store. Its callback
        // queues the handling of the answer onto this object's thread.
        if (!m_restReader || m_restReaderStore != m_store) {
            m_restReader.reset();
            m_restReaderStore = nullptr;
            // The answer is listed from the event loop; take() never blocks
            // there once it is in.
            m_restReader = std::make_unique<ClipIdsWorker>(*m_store, [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The answer is ignored if dropRest has since cleared m_restPending, or if
                        // the worker has nothing to take.
                        if (m_restPending && m_restReader->answered())
                            finishLoadingQuietly();
                    },
                    Qt::QueuedConnection);
            });
            m_restReaderStore = m_store;
        }
        m_restReader->start({m_categoryId, m_hotkeyItemsOnly, belowId});
    } catch (const StoreError &) {
        return false;
    }
    m_restPending = true;
    m_restBelowId = belowId;
    // While the rest is pending, this application-wide filter makes any key, click, wheel or
    // context-menu event complete the list first.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    return true;
}

// Does nothing unless a read is pending, so calling it twice is harmless. Clearing m_restPending
// first also stops the queued callback from acting.
void ClipListModel::dropRest() {
    if (!m_restPending)
        return;
    m_restPending = false;
    m_restReader->cancel();
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void ClipListModel::finishLoading() {
    if (!m_restPending)
        return;
    // Takes the worker's answer if it has one. Otherwise, after cancelling it, the rest is read
    // synchronously, waiting up to ClipIdsWorker::kLockPatienceMs for a database lock. A
    // StoreError from that read reaches the caller.
    std::optional<std::vector<qint64>> ids = m_restReader->take();
    dropRest();
    if (!ids) {
        const SqliteDatabase::LockPatience patience(ClipIdsWorker::kLockPatienceMs);
        ids = m_store->clipIdsOfCategoryBelow(m_categoryId, m_hotkeyItemsOnly, m_restBelowId);
    }
    appendRest(std::move(*ids));
}

void ClipListModel::finishLoadingQuietly() {
    try {
        finishLoading();
    } catch (const StoreError &error) {
        // Nobody asked: the list keeps the rows it has.
        qWarning("Vellumbox: the rest of the clip list could not be read: %s", error.what());
    }
}

// Appends the ids below the current rows in one insert, covering rows first to first + n - 1. An
// empty read signals nothing.
void ClipListModel::appendRest(std::vector<qint64> ids) {
    if (ids.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(ids.size()) - 1);
    m_ids.insert(m_ids.end(), ids.cbegin(), ids.cend());
    endInsertRows();
}

// Forces the whole listing in before returning, so it may read the store synchronously and throw a
// StoreError.
const std::vector<qint64> &ClipListModel::clipIds() {
    finishLoading();
    return m_ids;
}

bool ClipListModel::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // Completing the list does not consume the event: it is passed on as the base class does
        // and then reaches its receiver against the full list.
        finishLoadingQuietly();
        break;
    default:
        break;
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

void ClipListModel::showFilteredClips(const std::vector<ClipRecord> &clips) {
    // Only the ids are kept; the rows are read from the store when shown, as for any listing.
    std::vector<qint64> ids;
    ids.reserve(clips.size());
    for (const ClipRecord &clip : clips)
        ids.push_back(clip.id);
    showFilteredClipIds(std::move(ids));
}

void ClipListModel::showFilteredClipIds(std::vector<qint64> clipIds) {
    // A filtered view is not search results, and sortRows reads its columns by id rather than by
    // category.
    replaceRows(std::move(clipIds), false, true);
}

void ClipListModel::showSearchResults(ClipStore &store, const QList<qint64> &clipIds) {
    // Search results may come from any store. The category id and name stay from the last load;
    // statusText does not use them while search results show.
    m_store = &store;
    replaceRows(std::vector<qint64>(clipIds.cbegin(), clipIds.cend()), true, false);
}

void ClipListModel::appendSearchResults(const QList<qint64> &clipIds) {
    // Ignored unless search results are showing, so a late batch of results cannot join a category
    // listing.
    if (!m_searchResults || clipIds.isEmpty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(clipIds.size()) - 1);
    m_ids.insert(m_ids.end(), clipIds.cbegin(), clipIds.cend());
    endInsertRows();
}

void ClipListModel::insertClipAtTop(const StoredClip &clip) {
    // The capture hands the row's cells: they need no read.
    Row row = rowFrom(clip.name, clip.sizeText, clip.dateText, clip.window, clipTypeName(clip.type),
                      clip.url, QString(), listIconIndex(clip.type, !clip.url.trimmed().isEmpty()));
    beginInsertRows({}, 0, 0);
    m_ids.insert(m_ids.begin(), clip.clipId);
    // The row is cached before endInsertRows, so a view that paints the new row at once finds it
    // without a read.
    cacheRows({clip.clipId}, {std::move(row)});
    endInsertRows();
}

void ClipListModel::removeClipRow(int row) {
    // A row out of range is ignored. Only the id is removed; any cached row for it stays until its
    // page is evicted or the cache is reset.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_ids.erase(m_ids.begin() + row);
    endRemoveRows();
}

void ClipListModel::removeClipRows(std::span<const int> ascendingRows) {
    // Runs of neighbouring rows, bottom up so the rows still to go keep
    // their numbers.
    std::vector<std::pair<int, int>> runs;
    // The rows are expected in ascending order, and rows out of range are skipped. For example,
    // rows 3, 4, 5 and 9 give the runs [3,5] and [9,9].
    for (const int row : ascendingRows) {
        if (row < 0 || row >= rowCount())
            continue;
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    if (runs.empty())
        return;
    // Each removal moves the rows below it: past a few runs one pass that
    // keeps the rest, under a reset, is cheaper for the list and its view.
    constexpr size_t kMostRunsRemovedOneByOne = 16;
    // Up to 16 runs are removed bottom-up, each with its own remove signals. More runs are taken
    // out under a single reset.
    if (runs.size() <= kMostRunsRemovedOneByOne) {
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows({}, run->first, run->second);
            m_ids.erase(m_ids.begin() + run->first, m_ids.begin() + run->second + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    std::vector<qint64> kept;
    kept.reserve(m_ids.size());
    size_t next = 0;
    // One pass over the ids, advancing through the sorted runs in step. A row is dropped when it
    // lies at or after the start of the first run that has not yet ended.
    for (size_t row = 0; row < m_ids.size(); ++row) {
        while (next < runs.size() && static_cast<size_t>(runs[next].second) < row)
            ++next;
        const bool removed = next < runs.size() && static_cast<size_t>(runs[next].first) <= row;
        if (!removed)
            kept.push_back(m_ids[row]);
    }
    m_ids = std::move(kept);
    endResetModel();
}

void ClipListModel::sortRows(ClipStore &store, int key, bool descending) {
    // The rest of the list is forced in first, since every listed row needs a key. The column is
    // then read for all ids in one store pass, and each value lands on its row through a merge
    // against byId.
    finishLoading();
    const size_t count = m_ids.size();
    // The listed ids ascending, each with its row, so a read of the column
    // in id order meets them in step.
    std::vector<std::pair<qint64, int>> byId(count);
    for (size_t row = 0; row < count; ++row)
        byId[row] = {m_ids[row], static_cast<int>(row)};
    std::sort(byId.begin(), byId.end());

    // A key outside Name to Hotkey sorts by Hotkey.
    const int column = key >= Name && key <= Hotkey ? key : Hotkey;
    static constexpr ClipStore::ListColumn kColumns[] = {
        ClipStore::ListColumn::Name,       ClipStore::ListColumn::Size, ClipStore::ListColumn::Date,
        ClipStore::ListColumn::Window,     ClipStore::ListColumn::Type, ClipStore::ListColumn::Url,
        ClipStore::ListColumn::HotkeyChars};
    // Size and Date sort by 64-bit keys; every other column sorts by text.
    const bool numeric = column == Size || column == Date;

    // Numbers are keys that order as unsigned integers (the sign bit
    // flipped); texts go to an order that keeps each distinct text once.
    constexpr quint64 kSignBit = quint64(1) << 63;
    // XOR with the sign bit maps signed order onto unsigned order: the smallest qint64 becomes 0
    // and 0 becomes 2^63. Rows the read never reaches keep the default key, which is size 0 or the
    // unreadable, earliest date.
    std::vector<quint64> numbers(numeric ? count : 0,
                                 column == Date ? quint64(kUnreadableDate) ^ kSignBit : kSignBit);
    TextColumnOrder::ShownText shown;
    // Hotkeys sort by their display text and search-result texts by their trimmed form, matching
    // what the cells show.
    if (column == Hotkey)
        shown = [](const QString &stored) {
            return stored.isEmpty() ? QString() : hotkeyDisplayText(stored);
        };
    else if (m_searchResults)
        shown = [](const QString &stored) { return stored.trimmed(); };
    // Names, long and nearly all distinct, keep only their starts; the other
    // texts repeat and are kept once each.
    const bool byStart = column == Name && !shown;
    TextPrefixOrder starts(byStart ? count : 0);
    TextColumnOrder texts(numeric || byStart ? 0 : count, std::move(shown));
    const QLocale locale = QLocale::system();
    const QString timeFormat = column == Date ? ClipDate::longTimeFormat(locale) : QString();
    size_t cursor = 0;
    // The store's callbacks must arrive in ascending id order. The cursor only moves forward, so
    // an id that is not listed, or that arrives out of order, is skipped.
    const auto visit = [&](qint64 clipId, QStringView text, qint64 number) {
        while (cursor < count && byId[cursor].first < clipId)
            ++cursor;
        if (cursor == count || byId[cursor].first != clipId)
            return;
        const size_t row = static_cast<size_t>(byId[cursor].second);
        if (column == Size)
            numbers[row] = static_cast<quint64>(number) ^ kSignBit;
        else if (column == Date)
            numbers[row] = static_cast<quint64>(dateSortKey(text, timeFormat, locale)) ^ kSignBit;
        else if (byStart)
            starts.setText(row, text);
        else
            texts.setText(row, text);
    };
    // A plain category listing from this store reads the column by category without sending the
    // ids. Filtered rows, search results or another store read by the listed ids.
    if (!m_searchResults && !m_filtered && &store == m_store) {
        store.forEachListColumnOfCategory(m_categoryId, m_hotkeyItemsOnly, kColumns[column], visit,
                                          count);
    } else {
        std::vector<qint64> ascending(count);
        for (size_t index = 0; index < count; ++index)
            ascending[index] = byId[index].first;
        store.forEachListColumnWithIds(ascending, kColumns[column], visit);
    }
    // Frees the id index before the order is built.
    byId = {};
    std::vector<int> order;
    if (numeric) {
        // Equal keys keep their order descending too.
        if (descending)
            for (quint64 &number : numbers)
                number = ~number;
        order = stableOrderByKey(numbers);
        numbers = {};
    } else if (byStart) {
        // Rows whose starts tie read their whole names again, by id.
        order = starts.order(descending, [&](std::span<const int> rows,
                                             const TextPrefixOrder::Give &give) {
            std::vector<std::pair<qint64, int>> tied(rows.size());
            for (size_t index = 0; index < rows.size(); ++index)
                tied[index] = {m_ids[static_cast<size_t>(rows[index])], rows[index]};
            std::sort(tied.begin(), tied.end());
            std::vector<qint64> ids(tied.size());
            for (size_t index = 0; index < tied.size(); ++index)
                ids[index] = tied[index].first;
            size_t at = 0;
            store.forEachListColumnWithIds(ids, ClipStore::ListColumn::Name,
                                           [&](qint64 clipId, QStringView text, qint64) {
                                               while (at < tied.size() && tied[at].first < clipId)
                                                   ++at;
                                               if (at < tied.size() && tied[at].first == clipId)
                                                   give(tied[at].second, text);
                                           });
        });
    } else {
        order = texts.order(descending);
    }

    // Rows move under a layout change rather than a reset, so the selection and current index,
    // held as persistent indexes, follow their clips. newRowOf maps each old row to its new
    // position: an order of {2, 0, 1} gives {1, 2, 0}. The cache is keyed by id and needs no
    // change.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRowOf(count);
    std::vector<qint64> sorted(count);
    for (size_t position = 0; position < count; ++position) {
        const size_t from = static_cast<size_t>(order[position]);
        newRowOf[from] = static_cast<int>(position);
        sorted[position] = m_ids[from];
    }
    m_ids = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOf[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ClipListModel::clear() {
    // Unlike replaceRows, this keeps the search-results mode and the category as they were; only
    // filtering is cleared.
    dropRest();
    beginResetModel();
    m_ids = {};
    forgetCachedRows();
    m_filtered = false;
    endResetModel();
}

qint64 ClipListModel::clipIdAt(int row) const {
    // Returns 0 for a row outside the list.
    if (row < 0 || row >= rowCount())
        return 0;
    return m_ids[static_cast<size_t>(row)];
}

QString ClipListModel::typeAt(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return rowAt(row).type;
}

int ClipListModel::rowOf(qint64 clipId) const {
    // A linear search over the ids; -1 when the clip is not listed.
    const auto found = std::find(m_ids.cbegin(), m_ids.cend(), clipId);
    return found == m_ids.cend() ? -1 : static_cast<int>(found - m_ids.cbegin());
}

void ClipListModel::updateClip(qint64 clipId, const QString &type, qint64 size) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    // A row not cached is read afresh when next shown.
    const auto cached = m_cache.find(clipId);
    if (cached != m_cache.end()) {
        Row &entry = *cached;
        entry.type = sharedType(type);
        entry.size = QString::number(size);
        if (const std::optional<ClipType> known = clipTypeFromName(type))
            entry.iconIndex = listIconIndex(*known, !entry.url.trimmed().isEmpty());
    }
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateDetails(qint64 clipId, const QString &name, const QString &window,
                                  const QString &url) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    const auto cached = m_cache.find(clipId);
    if (cached != m_cache.end()) {
        Row &entry = *cached;
        entry.name = name;
        entry.window = window;
        entry.url = url;
        // The icon is recomputed because it depends on whether the new URL is blank.
        entry.iconIndex = iconIndexFor(entry.type, url);
    }
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateHotkey(qint64 clipId, const QString &hotkeyChars) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    const auto cached = m_cache.find(clipId);
    if (cached != m_cache.end())
        cached->hotkey = hotkeyDisplayText(hotkeyChars);
    // Only the Hotkey cell is repainted.
    Q_EMIT dataChanged(index(row, Hotkey), index(row, Hotkey));
}

QString ClipListModel::cellAt(int row, int column) const {
    // Returns empty text for any row or column out of range. The ClipId column needs no row read.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    if (column == ClipId)
        return QString::number(m_ids[static_cast<size_t>(row)]);
    return text(m_ids[static_cast<size_t>(row)], rowAt(row), column);
}

const ClipListModel::Row &ClipListModel::rowAt(int row) const {
    // The row must be in range. A cache miss reads the row's whole page. That read caches an entry
    // for every id it asked for, even a failed one, so the second lookup always finds one.
    const qint64 id = m_ids[static_cast<size_t>(row)];
    auto cached = m_cache.constFind(id);
    if (cached == m_cache.cend()) {
        readPageAround(row);
        cached = m_cache.constFind(id);
    }
    return *cached;
}

void ClipListModel::readPageAround(int row) const {
    // The page that holds the row, on fixed boundaries, so neighbouring
    // rows painted together come from the same read.
    constexpr size_t kPageRows = 192;
    // For example, row 500 lies in the page of rows 384 to 575. Only the ids of that page not
    // cached yet are read.
    const size_t first = static_cast<size_t>(row) / kPageRows * kPageRows;
    const size_t last = std::min(m_ids.size(), first + kPageRows);
    std::vector<qint64> ids;
    ids.reserve(last - first);
    for (size_t index = first; index < last; ++index)
        if (!m_cache.contains(m_ids[index]))
            ids.push_back(m_ids[index]);
    QHash<qint64, Row> read;
    read.reserve(static_cast<qsizetype>(ids.size()));
    if (m_store) {
        try {
            m_store->forEachClipOfPage(
                ids, [&](const ClipRecord &clip) { read.insert(clip.id, rowFrom(clip)); });
        } catch (const std::exception &) {
            // A page that cannot be read shows blank rows; the next reset
            // (the category listed again) reads it afresh.
        }
    }
    std::vector<Row> rows;
    rows.reserve(ids.size());
    for (const qint64 id : ids) {
        // A clip gone from the store meanwhile shows as a blank row.
        Row found = read.take(id);
        rows.push_back(std::move(found));
    }
    cacheRows(std::move(ids), std::move(rows));
}

void ClipListModel::cacheRows(std::vector<qint64> ids, std::vector<Row> rows) const {
    // A few screens of rows: what is painted and what was just scrolled past.
    constexpr size_t kMostCachedRows = 1536;
    // A page is counted by the ids it caches, and pages are evicted oldest first once more than
    // 1536 rows are held.
    for (size_t index = 0; index < ids.size(); ++index)
        m_cache.insert(ids[index], std::move(rows[index]));
    m_cachedRows += ids.size();
    m_cachedPages.push_back(std::move(ids));
    // The newest page always stays, however long.
    while (m_cachedRows > kMostCachedRows && m_cachedPages.size() > 1) {
        for (const qint64 id : m_cachedPages.front())
            m_cache.remove(id);
        m_cachedRows -= m_cachedPages.front().size();
        m_cachedPages.pop_front();
    }
}

void ClipListModel::forgetCachedRows() {
    // squeeze gives back the hash's memory after a long listing.
    m_cache.clear();
    m_cache.squeeze();
    m_cachedPages.clear();
    m_cachedRows = 0;
}

QString ClipListModel::text(qint64 id, const Row &row, int column) const {
    switch (column) {
    case Name:
        return row.name;
    case Size:
        return row.size;
    case Date:
        // The date is formatted on first display and written back into the cached row through its
        // mutable members, so later calls return the formatted text.
        if (!row.dateShown) {
            row.date = displayDate(row.date);
            row.dateShown = true;
        }
        return row.date;
    case Window:
        return row.window;
    case Type:
        return row.type;
    case Url:
        return row.url;
    case Hotkey:
        return row.hotkey;
    case ClipId:
        return QString::number(id);
    default:
        return {};
    }
}

QString ClipListModel::statusText() const {
    // Counts the rows held now, which, while the rest is still loading, is only the first page.
    if (m_searchResults)
        return QStringLiteral("Search Results - %1 items        ").arg(rowCount());
    return QStringLiteral("%1 - %2 items     ").arg(m_categoryName).arg(rowCount());
}

QString ClipListModel::displayDate(const QString &stored) {
    // A date that ClipDate::parse cannot read is shown as stored. Otherwise it becomes the default
    // locale's short date and short time, joined by a blank.
    const std::optional<QDateTime> moment = ClipDate::parse(stored);
    if (!moment)
        return stored;
    const QLocale locale;
    return locale.toString(moment->date(), QLocale::ShortFormat) + u' ' +
           locale.toString(moment->time(), QLocale::ShortFormat);
}

int ClipListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int ClipListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClipListModel::data(const QModelIndex &index, int role) const {
    // Only valid top-level indexes are answered; any other index gets an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qint64 id = m_ids[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ClipId)
            return QString::number(id);
        // Names are shown on one line; every other use reads the stored name.
        if (index.column() == Name)
            return ClipNaming::displayName(rowAt(index.row()).name);
        return text(id, rowAt(index.row()), index.column());
    case ClipIdRole:
        return id;
    case IconIndexRole:
        return rowAt(index.row()).iconIndex;
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every valid cell can start a drag.
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ClipListModel::mimeTypes() const {
    return {kClipDragFormat};
}

QMimeData *ClipListModel::mimeData(const QModelIndexList &indexes) const {
    // Each dragged row is written once, in ascending row order, as its clip id in decimal followed
    // by a newline. For example, rows 2 and 0 holding ids 41 and 7 give "7\n41\n".
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(indexes.size()));
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray ids;
    ids.reserve(static_cast<qsizetype>(rows.size()) * 8);
    for (const int row : rows)
        ids += QByteArray::number(clipIdAt(row)) + '\n';
    auto *data = new QMimeData;
    data->setData(kClipDragFormat, ids);
    return data;
}

QVariant ClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Gives only horizontal display-role captions. The ClipId column, any other section and every
    // other role get nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Size:
        return QStringLiteral("Size");
    case Date:
        return QStringLiteral("Date");
    case Window:
        return QStringLiteral("Window");
    case Type:
        return QStringLiteral("Type");
    case Url:
        return QStringLiteral("URL");
    case Hotkey:
        return QStringLiteral("Hotkey");
    default:
        return QString();
    }
}

} // namespace vb
