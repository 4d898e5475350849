#include "ui/ClipListModel.h"

#include "store/ClipDate.h"
#include "store/ClipRecord.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/HotkeyText.h"

#include <QLocale>

namespace vb {

namespace {

int iconIndexFor(const ClipRecord &clip) {
    const bool hasUrl = !clip.url.trimmed().isEmpty();
    if (const std::optional<ClipType> type = clipTypeFromName(clip.type))
        return listIconIndex(*type, hasUrl);
    return hasUrl ? 10 : 8;
}

} // namespace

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
