#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vb {

class ClipIdsWorker;
class ClipStore;
struct ClipRecord;
struct StoredClip;

// The clips of one category as the clip list shows them, newest first: the
// seven visible columns "Name", "Size", "Date", "Window", "Type", "URL",
// "Hotkey" and an eighth, captionless column holding the clip id in decimal
// (the view keeps it hidden; commands read the selected clip's id from it).
// The model is read-only.
//
// The list holds only its clips' ids: a row's cells are read from the store
// when first asked for, a page of rows around it in one statement, and kept
// in a small cache (a few pages) that forgets the pages read longest ago.
// A list of a million clips thus costs a few megabytes and fills from the
// category's index alone.
//
// A long category first lists its newest kFirstRows clips, and the ids of
// the rest are read on a thread of their own and join below them as soon as
// they are in. Until then the list counts only the rows it shows; any key,
// click or wheel turn in the program first waits for the rest (a moment),
// as do clipIds() and sorting, so no command ever acts on part of the list.
class ClipListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // How many of a category's newest clips are listed before the rest.
    static constexpr qint64 kFirstRows = 1000;

    enum Column { Name, Size, Date, Window, Type, Url, Hotkey, ClipId, ColumnCount };
    enum Role {
        // qint64 clip id of the row, in every column.
        ClipIdRole = Qt::UserRole + 1,
        // The number of the row's type icon: 8 text and rich text, 9 bitmap,
        // 16 files, 17 metafile, 10 with a page address (the view draws no
        // icon from it).
        IconIndexRole,
    };

    explicit ClipListModel(QObject *parent = nullptr);
    ~ClipListModel() override;

    // Replaces the rows with the clips of categoryId (only those with a hotkey
    // when hotkeyItemsOnly), newest first, and reads the category's name
    // (empty when there is no such row). Throws StoreError when a row cannot
    // be read.
    void load(ClipStore &store, qint64 categoryId, bool hotkeyItemsOnly);
    void clear();
    // Replaces the rows with the clips found by a search, in the order of
    // `clipIds`; their dates show as stored. The status text then reads
    // "Search Results - <rows> items        ".
    void showSearchResults(ClipStore &store, const QList<qint64> &clipIds);
    bool showsSearchResults() const { return m_searchResults; }
    // Adds more clips of the search listed below its rows.
    void appendSearchResults(const QList<qint64> &clipIds);
    // Replaces the rows with `clips` (newest first), the part of the listed
    // category a filter lets through; they show as the category's rows do
    // and the status text counts them.
    void showFilteredClips(const std::vector<ClipRecord> &clips);
    // The same by the clips' ids (newest first); cells are read from the
    // store the list was loaded from.
    void showFilteredClipIds(std::vector<qint64> clipIds);
    // True while the rows are a filtered part of the category.
    bool isFiltered() const { return m_filtered; }
    // A clip just stored joins the list as its top row.
    void insertClipAtTop(const StoredClip &clip);
    // Takes one row out of the list (the clip itself is not touched).
    void removeClipRow(int row);
    // Takes these rows (ascending, no repeats) out of the list at once:
    // a few runs of rows leave as row removals, many as one reset.
    void removeClipRows(std::span<const int> ascendingRows);
    // The ids of the listed clips in list order (all of them: waits for the
    // ids still being read).
    const std::vector<qint64> &clipIds();
    // True while the ids below the first rows are still being read.
    bool isLoadingRest() const { return m_restPending; }
    // Waits for the ids still being read and lists them (nothing to do when
    // none are). Throws StoreError when they cannot be read.
    void finishLoading();

    // Sort keys: 0 name, 1 size, 2 date, 3 window, 4 type, 5 URL, 6 hotkey.
    // Texts compare upper-cased, code unit by code unit; sizes as integers
    // (as the database holds them); dates as the moments the database
    // holds for the clips, read once per sort and compared as the local
    // wall-clock times they state, older first, a date that does not read
    // counting as the earliest. Equal rows keep their order.
    void sortRows(ClipStore &store, int key, bool descending);

    qint64 categoryId() const { return m_categoryId; }
    QString categoryName() const { return m_categoryName; }
    qint64 clipIdAt(int row) const;
    // The row's Type text as the list shows it; empty for no such row.
    QString typeAt(int row) const;
    // The row of a clip, or -1 when the list does not hold it.
    int rowOf(qint64 clipId) const;
    // A clip was written back: its row shows the new type and size.
    void updateClip(qint64 clipId, const QString &type, qint64 size);
    // The properties dialog changed a clip's name, window and address.
    void updateDetails(qint64 clipId, const QString &name, const QString &window,
                       const QString &url);
    // ...and its hotkey (shown as its display text).
    void updateHotkey(qint64 clipId, const QString &hotkeyChars);
    // The row's cell texts as the list shows them.
    QString cellAt(int row, int column) const;
    // "<category> - <rows> items     ", as status panel 3 shows it.
    QString statusText() const;

    // A stored date as the list shows it: the locale's short date and short
    // time when it reads as a clip date, else the stored text unchanged.
    static QString displayDate(const QString &stored);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Rows can be dragged (onto the category tree); the drag carries the
    // clip ids under kClipDragFormat, one decimal id per line.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    static const QString kClipDragFormat;

protected:
    // While the rest of the ids are being read: user input waits for them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Starts reading the ids below the listed ones; false when no reader
    // could start (the caller then reads them itself).
    bool startReadingRest(qint64 belowId);
    // Stops reading the rest (their rows are not wanted any more).
    void dropRest();
    // finishLoading() where nobody can be told of a failure.
    void finishLoadingQuietly();
    void appendRest(std::vector<qint64> ids);
    // One clip's cells as the list shows them.
    struct Row {
        int iconIndex = 8;
        // False while `date` still holds the stored date: making the shown
        // text costs a date parse, so it is made when the cell is first read.
        mutable bool dateShown = false;
        mutable QString date;
        QString name, size, window, type, url, hotkey;
    };

    static Row rowFrom(const QString &name, const QString &size, const QString &date,
                       const QString &window, const QString &type, const QString &url,
                       const QString &hotkey, int iconIndex);
    // A row as the list shows it: as a category's list (its date re-formatted
    // when read), or as search results show it.
    Row rowFrom(const ClipRecord &clip) const;
    // The cells of a row, read with the page around it when not cached.
    const Row &rowAt(int row) const;
    void readPageAround(int row) const;
    // Puts a row in the cache as a page of its own (the oldest pages leave
    // when the cache is full).
    void cacheRows(std::vector<qint64> ids, std::vector<Row> rows) const;
    void forgetCachedRows();
    void replaceRows(std::vector<qint64> ids, bool searchResults, bool filtered);
    QString text(qint64 id, const Row &row, int column) const;

    ClipStore *m_store = nullptr;
    std::vector<qint64> m_ids;
    // The cells of recently read rows by clip id, and the pages they came
    // in, oldest first.
    mutable QHash<qint64, Row> m_cache;
    mutable std::deque<std::vector<qint64>> m_cachedPages;
    mutable size_t m_cachedRows = 0;
    qint64 m_categoryId = 0;
    QString m_categoryName;
    bool m_hotkeyItemsOnly = false;
    bool m_searchResults = false;
    bool m_filtered = false;
    // Reads the ids below the first rows; made at the first long list.
    std::unique_ptr<ClipIdsWorker> m_restReader;
    ClipStore *m_restReaderStore = nullptr;
    bool m_restPending = false;
    qint64 m_restBelowId = 0;
};

} // namespace vb
