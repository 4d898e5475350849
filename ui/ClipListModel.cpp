#include "ui/ClipListModel.h"

#include "capture/CaptureHost.h"
#include "store/CategoryRecord.h"
#include "store/ClipDate.h"
#include "store/ClipNaming.h"
#include "store/ClipRecord.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/HotkeyText.h"

#include "store/SettingsStore.h"

#include <QHash>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <limits>
#include <set>

namespace vb {

namespace {

constexpr qint64 kUnreadableDate = std::numeric_limits<qint64>::min();

int iconIndexFor(const QString &type, const QString &url) {
    const bool hasUrl = !url.trimmed().isEmpty();
    if (const std::optional<ClipType> known = clipTypeFromName(type))
        return listIconIndex(*known, hasUrl);
    return hasUrl ? 10 : 8;
}

// Digits at text[from, from + count), or -1 when any is not an ASCII digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count) {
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
    return date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
}

// The key of a stored date in the common forms the capture writes, "M/d/yyyy
// H:mm:ss" (one or two digits for month, day and hour), optionally followed by
// " AM" or " PM" (any case), read without the locale's time parser; nothing
// for any other form. Where it answers, ClipDate::parse reads the same moment:
// these texts fail every other format it tries first, or read alike there.
std::optional<qint64> quickDateKey(QStringView text) {
    text = text.trimmed();
    const qsizetype slash1 = text.indexOf(u'/');
    const qsizetype slash2 = slash1 < 0 ? -1 : text.indexOf(u'/', slash1 + 1);
    if (slash1 < 1 || slash1 > 2 || slash2 - slash1 < 2 || slash2 - slash1 > 3)
        return std::nullopt;
    const qsizetype blank = slash2 + 5;
    if (text.size() < blank + 8 || text[blank] != u' ')
        return std::nullopt;
    const int month = digitsAt(text, 0, slash1);
    const int day = digitsAt(text, slash1 + 1, slash2 - slash1 - 1);
    const int year = digitsAt(text, slash2 + 1, 4);
    QStringView time = text.mid(blank + 1);
    int meridiem = 0; // 1 AM, 2 PM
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
    const qsizetype hourDigits = time.size() - 6;
    if (hourDigits < 1 || hourDigits > 2 || time[hourDigits] != u':' ||
        time[hourDigits + 3] != u':')
        return std::nullopt;
    int hour = digitsAt(time, 0, hourDigits);
    const int minute = digitsAt(time, hourDigits + 1, 2);
    const int second = digitsAt(time, hourDigits + 4, 2);
    if (month < 0 || day < 0 || year < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (meridiem != 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return dateKey(date, clock);
}

// A stored type spelled exactly as one of the five names becomes that
// name's shared text, so a long list holds one copy of each, not one a row.
QString sharedType(const QString &stored) {
    if (const std::optional<ClipType> known = clipTypeFromExactName(stored))
        return clipTypeName(*known);
    return stored;
}

} // namespace

const QString ClipListModel::kClipDragFormat = QStringLiteral("application/x-vellumbox-clip-ids");

ClipListModel::ClipListModel(QObject *parent)
    : QAbstractTableModel(parent) {}

ClipListModel::Row ClipListModel::rowFrom(qint64 id, const QString &name, const QString &size,
                                          const QString &date, const QString &window,
                                          const QString &type, const QString &url,
                                          const QString &hotkey, int iconIndex) {
    Row row;
    row.id = id;
    row.iconIndex = iconIndex;
    row.name = name;
    row.size = size;
    row.date = date;
    row.window = window;
    row.type = sharedType(type);
    row.url = url;
    row.hotkey = hotkey;
    return row;
}

ClipListModel::Row ClipListModel::categoryRowFrom(const ClipRecord &clip) {
    return rowFrom(clip.id, clip.name, QString::number(clip.size), clip.date, clip.window,
                   clip.type, clip.url,
                   clip.hotkeyChars.isEmpty() ? QString() : hotkeyDisplayText(clip.hotkeyChars),
                   iconIndexFor(clip.type, clip.url));
}

void ClipListModel::load(ClipStore &store, qint64 categoryId, bool hotkeyItemsOnly) {
    std::vector<Row> rows;
    store.forEachClipOfCategory(categoryId, hotkeyItemsOnly, [&](const ClipRecord &clip) {
        rows.push_back(categoryRowFrom(clip));
    });
    const QString name = CategoryRecord::nameOf(store, categoryId);
    beginResetModel();
    m_rows = std::move(rows);
    m_categoryId = categoryId;
    m_categoryName = name;
    m_searchResults = false;
    m_filtered = false;
    endResetModel();
}

void ClipListModel::showFilteredClips(const std::vector<ClipRecord> &clips) {
    std::vector<Row> rows;
    rows.reserve(clips.size());
    for (const ClipRecord &clip : clips)
        rows.push_back(categoryRowFrom(clip));
    beginResetModel();
    m_rows = std::move(rows);
    m_searchResults = false;
    m_filtered = true;
    endResetModel();
}

void ClipListModel::showSearchResults(ClipStore &store, const QList<qint64> &clipIds) {
    std::vector<Row> rows;
    rows.reserve(clipIds.size());
    store.forEachClipWithIds(clipIds, [&](const ClipRecord &clip) {
        // A search shows a metafile with the text icon.
        const std::optional<ClipType> type = clipTypeFromName(clip.type);
        const bool ownIcon = type == ClipType::Bitmap || type == ClipType::DropFiles;
        const int icon = iconIndexFor(ownIcon ? clip.type : clipTypeName(ClipType::Text), clip.url);
        Row row = rowFrom(
            clip.id, clip.name.trimmed(), QString::number(clip.size), clip.date.trimmed(),
            clip.window.trimmed(), clip.type.trimmed(), clip.url.trimmed(),
            clip.hotkeyChars.isEmpty() ? QString() : hotkeyDisplayText(clip.hotkeyChars), icon);
        row.dateShown = true; // the stored text, not re-formatted
        rows.push_back(std::move(row));
    });
    beginResetModel();
    m_rows = std::move(rows);
    m_searchResults = true;
    m_filtered = false;
    endResetModel();
}

void ClipListModel::insertClipAtTop(const StoredClip &clip) {
    Row row = rowFrom(clip.clipId, clip.name, clip.sizeText, clip.dateText, clip.window,
                      clipTypeName(clip.type), clip.url, QString(),
                      listIconIndex(clip.type, !clip.url.trimmed().isEmpty()));
    beginInsertRows({}, 0, 0);
    m_rows.insert(m_rows.begin(), std::move(row));
    endInsertRows();
}

void ClipListModel::removeClipRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void ClipListModel::sortRows(ClipStore &store, int key, bool descending) {
    std::vector<size_t> order(m_rows.size());
    for (size_t index = 0; index < order.size(); ++index)
        order[index] = index;

    // Each key is computed once per row, not once per comparison.
    std::vector<qint64> numbers;
    std::vector<QString> texts;
    if (key == Size || key == Date) {
        numbers.resize(m_rows.size());
        if (key == Size) {
            for (size_t index = 0; index < m_rows.size(); ++index)
                numbers[index] = SettingsStore::toInteger(m_rows[index].size.trimmed());
        } else {
            // Dates compare as the wall-clock moments they state (as stored,
            // local time), older first; one that does not read is earliest.
            const QLocale locale = QLocale::system();
            const QString timeFormat = ClipDate::longTimeFormat(locale);
            QHash<qint64, qint64> moments;
            moments.reserve(static_cast<qsizetype>(m_rows.size()));
            store.forEachClipDateOfCategory(
                m_categoryId, [&](qint64 clipId, const QString &stored) {
                    std::optional<qint64> key = quickDateKey(stored);
                    if (!key) {
                        if (const auto moment = ClipDate::parse(stored, timeFormat, locale))
                            key = dateKey(moment->date(), moment->time());
                    }
                    moments.insert(clipId, key.value_or(kUnreadableDate));
                });
            for (size_t index = 0; index < m_rows.size(); ++index)
                numbers[index] = moments.value(m_rows[index].id, kUnreadableDate);
        }
    } else {
        const int column = key >= Name && key <= Hotkey ? key : Hotkey;
        texts.resize(m_rows.size());
        for (size_t index = 0; index < m_rows.size(); ++index)
            texts[index] = text(m_rows[index], column).toUpper();
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int result = 0;
        if (!numbers.empty())
            result = numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        else
            result = texts[a].compare(texts[b], Qt::CaseSensitive);
        return descending ? result > 0 : result < 0;
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRowOf(m_rows.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t position = 0; position < order.size(); ++position) {
        newRowOf[order[position]] = static_cast<int>(position);
        sorted.push_back(std::move(m_rows[order[position]]));
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOf[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ClipListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_filtered = false;
    endResetModel();
}

qint64 ClipListModel::clipIdAt(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    return m_rows[static_cast<size_t>(row)].id;
}

QString ClipListModel::typeAt(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<size_t>(row)].type;
}

int ClipListModel::rowOf(qint64 clipId) const {
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].id == clipId)
            return static_cast<int>(row);
    return -1;
}

void ClipListModel::updateClip(qint64 clipId, const QString &type, qint64 size) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    Row &entry = m_rows[static_cast<size_t>(row)];
    entry.type = sharedType(type);
    entry.size = QString::number(size);
    if (const std::optional<ClipType> known = clipTypeFromName(type))
        entry.iconIndex = listIconIndex(*known, !entry.url.trimmed().isEmpty());
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateDetails(qint64 clipId, const QString &name, const QString &window,
                                  const QString &url) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    Row &entry = m_rows[static_cast<size_t>(row)];
    entry.name = name;
    entry.window = window;
    entry.url = url;
    entry.iconIndex = iconIndexFor(entry.type, url);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateHotkey(qint64 clipId, const QString &hotkeyChars) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    m_rows[static_cast<size_t>(row)].hotkey = hotkeyDisplayText(hotkeyChars);
    Q_EMIT dataChanged(index(row, Hotkey), index(row, Hotkey));
}

QString ClipListModel::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return text(m_rows[static_cast<size_t>(row)], column);
}

QString ClipListModel::text(const Row &row, int column) const {
    switch (column) {
    case Name:
        return row.name;
    case Size:
        return row.size;
    case Date:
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
        return QString::number(row.id);
    default:
        return {};
    }
}

QString ClipListModel::statusText() const {
    if (m_searchResults)
        return QStringLiteral("Search Results - %1 items        ").arg(rowCount());
    return QStringLiteral("%1 - %2 items     ").arg(m_categoryName).arg(rowCount());
}

QString ClipListModel::displayDate(const QString &stored) {
    const std::optional<QDateTime> moment = ClipDate::parse(stored);
    if (!moment)
        return stored;
    const QLocale locale;
    return locale.toString(moment->date(), QLocale::ShortFormat) + u' ' +
           locale.toString(moment->time(), QLocale::ShortFormat);
}

int ClipListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ClipListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClipListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Names are shown on one line; every other use reads the stored name.
        if (index.column() == Name)
            return ClipNaming::displayName(row.name);
        return text(row, index.column());
    case ClipIdRole:
        return row.id;
    case IconIndexRole:
        return row.iconIndex;
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ClipListModel::mimeTypes() const {
    return {kClipDragFormat};
}

QMimeData *ClipListModel::mimeData(const QModelIndexList &indexes) const {
    std::set<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            rows.insert(index.row());
    QByteArray ids;
    for (int row : rows)
        ids += QByteArray::number(clipIdAt(row)) + '\n';
    auto *data = new QMimeData;
    data->setData(kClipDragFormat, ids);
    return data;
}

QVariant ClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
