#include "ui/ClipListModel.h"

#include "capture/CaptureHost.h"
#include "store/ClipDate.h"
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

int iconIndexFor(const ClipRecord &clip) {
    const bool hasUrl = !clip.url.trimmed().isEmpty();
    if (const std::optional<ClipType> type = clipTypeFromName(clip.type))
        return listIconIndex(*type, hasUrl);
    return hasUrl ? 10 : 8;
}

} // namespace

const QString ClipListModel::kClipDragFormat = QStringLiteral("application/x-vellumbox-clip-ids");

ClipListModel::ClipListModel(QObject *parent)
    : QAbstractTableModel(parent) {}

void ClipListModel::load(ClipStore &store, qint64 categoryId, bool hotkeyItemsOnly) {
    std::vector<Row> rows;
    QString sql = QStringLiteral("SELECT *,ROWID FROM CLIPDATA WHERE CATID=%1").arg(categoryId);
    if (hotkeyItemsOnly)
        sql += QStringLiteral(" AND HotKeyChars<>''");
    sql += QStringLiteral(" ORDER BY ROWID DESC");
    {
        Cursor cursor = store.query(sql);
        if (cursor.isValid()) {
            const ClipRecord::Columns columns(cursor);
            while (cursor.step()) {
                const ClipRecord clip = ClipRecord::fromCursor(cursor, columns);
                Row row;
                row.id = clip.id;
                row.iconIndex = iconIndexFor(clip);
                row.cells[Name] = clip.name;
                row.cells[Size] = QString::number(clip.size);
                row.cells[Date] = displayDate(clip.date);
                row.cells[Window] = clip.window;
                row.cells[Type] = clip.type;
                row.cells[Url] = clip.url;
                row.cells[Hotkey] = hotkeyDisplayText(clip.hotkeyChars);
                row.cells[ClipId] = QString::number(clip.id);
                rows.push_back(std::move(row));
            }
        }
    }
    QString name;
    {
        Cursor cursor = store.query(
            QStringLiteral("SELECT CATNAME FROM CATEGORIES WHERE ROWID=%1").arg(categoryId));
        if (cursor.step())
            name = cursor.text(0);
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_categoryId = categoryId;
    m_categoryName = name;
    endResetModel();
}

void ClipListModel::insertClipAtTop(const StoredClip &clip) {
    Row row;
    row.id = clip.clipId;
    row.iconIndex = listIconIndex(clip.type, !clip.url.trimmed().isEmpty());
    row.cells[Name] = clip.name;
    row.cells[Size] = clip.sizeText;
    row.cells[Date] = displayDate(clip.dateText);
    row.cells[Window] = clip.window;
    row.cells[Type] = clipTypeName(clip.type);
    row.cells[Url] = clip.url;
    row.cells[ClipId] = QString::number(clip.clipId);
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
                numbers[index] = SettingsStore::toInteger(m_rows[index].cells[Size].trimmed());
        } else {
            QHash<qint64, QString> dates;
            Cursor cursor =
                store.query(QStringLiteral("SELECT ROWID, DATE FROM CLIPDATA WHERE CATID=%1")
                                .arg(m_categoryId));
            while (cursor.step())
                dates.insert(cursor.int64(0), cursor.text(1));
            for (size_t index = 0; index < m_rows.size(); ++index) {
                const std::optional<QDateTime> moment =
                    ClipDate::parse(dates.value(m_rows[index].id));
                numbers[index] =
                    moment ? moment->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            }
        }
    } else {
        const int column = key >= Name && key <= Hotkey ? key : Hotkey;
        texts.resize(m_rows.size());
        for (size_t index = 0; index < m_rows.size(); ++index)
            texts[index] = m_rows[index].cells[column].toUpper();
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
    return m_rows[static_cast<size_t>(row)].cells[Type];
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
    entry.cells[Type] = type;
    entry.cells[Size] = QString::number(size);
    if (const std::optional<ClipType> known = clipTypeFromName(type))
        entry.iconIndex = listIconIndex(*known, !entry.cells[Url].trimmed().isEmpty());
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateDetails(qint64 clipId, const QString &name, const QString &window,
                                  const QString &url) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    Row &entry = m_rows[static_cast<size_t>(row)];
    entry.cells[Name] = name;
    entry.cells[Window] = window;
    entry.cells[Url] = url;
    const std::optional<ClipType> type = clipTypeFromName(entry.cells[Type]);
    const bool hasUrl = !url.trimmed().isEmpty();
    entry.iconIndex = type ? listIconIndex(*type, hasUrl) : (hasUrl ? 10 : 8);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ClipListModel::updateHotkey(qint64 clipId, const QString &hotkeyChars) {
    const int row = rowOf(clipId);
    if (row < 0)
        return;
    m_rows[static_cast<size_t>(row)].cells[Hotkey] = hotkeyDisplayText(hotkeyChars);
    Q_EMIT dataChanged(index(row, Hotkey), index(row, Hotkey));
}

QString ClipListModel::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return m_rows[static_cast<size_t>(row)].cells[column];
}

QString ClipListModel::statusText() const {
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
        return row.cells[index.column()];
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
