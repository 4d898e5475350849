#pragma once

#include "store/ClipType.h"
#include "store/Cursor.h"
#include "store/SqlValue.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteStatement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vb {

struct ClipRecord;

// The clip database: one SQLite file reached through two connections. The
// main connection runs every statement; a second connection, opened on the
// first payload or category-tree operation, does the blob work. Every value
// (texts, ids, id lists) reaches SQLite as a bound parameter; statement text
// is never built from data. This class and the record types beside it in
// store/ are the only code that knows the tables.
//
// Errors: execute(), failing cursor steps and the blob operations throw
// StoreError carrying SQLite's message. query() never throws on prepare: a
// statement that cannot be prepared yields an invalid cursor with no rows.
//
// Inside a StoreTransaction the blob operations run on the main connection,
// so a clip's record and its payload commit or roll back together.
class ClipStore {
public:
    // The six table statements, run in this order by createTables().
    static const QStringList &tableStatements();

    ClipStore() = default;
    ~ClipStore();
    ClipStore(const ClipStore &) = delete;
    ClipStore &operator=(const ClipStore &) = delete;

    // Opens (creating when missing) the database file with the UTF-16 open.
    // Does not throw: a file that cannot be opened or is not a database is
    // reported by the first statement run against it.
    void open(const QString &path);
    // Closes the main connection, then the blob connection.
    void close();
    bool isOpen() const { return m_main.isOpen(); }
    QString path() const { return m_path; }
    // True when SQLite opened the file read-only (its permissions forbid
    // writing); writes then fail with SQLite's message.
    bool isReadOnly() const;

    // Runs the six CREATE TABLE IF NOT EXISTS statements, then adds the index
    // on BLOBS.ClipID (payload lookups by clip) to a writable file; the file
    // stays readable as it was by anything that reads the six tables.
    void createTables();

    // -- the search index (a table of our own, CLIPSEARCH) --
    // An FTS5 trigram index over what clip search tests: each clip's plain
    // text (none for a picture), Name, Window, URL and Notes, one row per
    // clip under the clip's ROWID. createTables() creates it (IF NOT EXISTS,
    // after the six tables) when SQLite has FTS5 and the file is writable;
    // every write below keeps it in step in the same transaction as the
    // clip. Clips written by an older version or another program are
    // brought in by SearchIndexer; until then searchIndexedFrom() says from
    // which id on the index is known to be complete.
    bool hasSearchIndex() const { return m_searchIndex; }
    // Every clip with a ROWID at or above this is in the index. Starts above
    // the newest clip at open; SearchIndexer lowers it as it verifies and
    // fills the older rows. Safe to read and write from any thread.
    qint64 searchIndexedFrom() const { return m_searchIndexedFrom.load(); }
    void setSearchIndexedFrom(qint64 clipId) { m_searchIndexedFrom.store(clipId); }
    // Opens this store as a second connection to `writer`'s file, for
    // searching on another thread: it uses the index as `writer` does (copy
    // writer's searchIndexedFrom() before each search, the indexer moves it).
    void openReaderOf(const ClipStore &writer);
    // How long a statement on the main connection waits for another
    // connection's lock (SqliteDatabase::kBusyTimeoutMs unless set).
    void setBusyTimeout(int milliseconds);
    // Makes the statement running on the main connection stop with an
    // "interrupted" StoreError; nothing when none runs. Any thread may call
    // it while the store is open.
    void interrupt();
    // The text the index holds for a clip's payload: none for a picture
    // (Type "Bitmap"), else the payload's plain text (RTF interpreted,
    // anything else taken as text).
    static std::optional<QString> searchableText(const QString &typeText, QByteArrayView payload);
    // Writes a clip's index row afresh from its record and `payload`.
    void indexClip(qint64 clipId, const QString &typeText, QByteArrayView payload);

    // -- clip days (a table of our own, CLIPDAYS) --
    // The day (QDate::toJulianDay) of each clip's stored Date, one row per
    // clip under its ROWID, indexed by day, so the age purge finds the clips
    // old enough to look at without reading every date. createTables()
    // creates it (IF NOT EXISTS, after the six tables) in a writable file;
    // every insert through ClipWriter writes the clip's row in the clip's
    // transaction and every delete here removes it. Nothing is a trigger: a
    // file other programs write stays theirs to write. So the rows are a
    // hint, never the truth: a candidate is decided on its own Date; a row
    // left by a deleted clip is joined away; a clip without a row (written by
    // another program) is read directly until fillClipDays() gives it one.
    // A row whose Date another program changed can make a purge late, never
    // early.
    bool hasDayTable() const { return m_dayTable; }
    // Writes (or rewrites) a clip's day row from its Date text; an unreadable
    // date gets a row with no day (never a candidate, as the purge skips it).
    void recordClipDay(qint64 clipId, const QString &dateText);
    // Cheap test, through the indexes, that every clip has a day row: the
    // newest clip has one and there are no fewer rows than clips.
    bool dayRowsLookComplete();
    // Clips as the age purge reads them: id, Date text and category.
    using DatedClipVisit =
        std::function<void(qint64 clipId, const QString &date, qint64 categoryId)>;
    // A place in the day index: clips are read in (day, id) order.
    struct DayKey {
        qint64 day = std::numeric_limits<qint64>::min();
        qint64 clipId = 0;
    };
    // Up to `limit` clips whose day row is before `beforeDay`, in (day, id)
    // order after `from`, which moves to the last one read. False when none
    // was left.
    bool forEachClipDatedBefore(qint64 beforeDay, DayKey &from, int limit,
                                const DatedClipVisit &visit);
    // The clips with ids in [fromId, toId) that have no day row (all of them
    // when there is no day table).
    void forEachClipWithoutDay(qint64 fromId, qint64 toId, const DatedClipVisit &visit);
    // Gives every clip with an id in [fromId, toId) a correct day row where
    // it lacks one or holds another day.
    void fillClipDays(qint64 fromId, qint64 toId);
    // The lowest and highest clip ids; nothing when there is no clip.
    std::optional<std::pair<qint64, qint64>> clipIdRange();
    // How many clips a category holds (through the CatID index).
    qint64 clipCountOfCategory(qint64 categoryId);
    // Up to `limit` of a category's clips with ids above `after`, oldest
    // (lowest id) first.
    QList<qint64> oldestClipsOfCategory(qint64 categoryId, qint64 after, qint64 limit);

    // Runs one or more statements separated by semicolons, each stepped to
    // the end in turn. Throws StoreError on the first failure; statements
    // before it stay done.
    void execute(const QString &sql);
    // Runs one statement with bound parameters (1..n in order). A text with
    // more than one statement throws.
    void execute(const QString &sql, const SqlParams &params);

    // Prepares one statement (with optional bound parameters) for reading.
    Cursor query(const QString &sql, const SqlParams &params = {});

    static int columnIndex(const Cursor &cursor, const QString &name) {
        return cursor.columnIndex(name);
    }

    // ROWID of the last row inserted through the main connection.
    qint64 lastInsertId() const;

    // Stores a new clip's payload: a zero-filled blob of the payload's size is
    // inserted, the bytes are streamed into it, and the row is linked to
    // clipId. Returns the BLOBS ROWID.
    qint64 writePayload(qint64 clipId, QByteArrayView bytes);
    // Stores a replacement payload (the caller has deleted the old BLOBS rows)
    // bound whole, then links it. Returns the BLOBS ROWID.
    qint64 rewritePayload(qint64 clipId, QByteArrayView bytes);
    // The payload of a clip: the bytes of its first BLOBS row, or empty when
    // it has none.
    QByteArray readPayload(qint64 clipId);
    // As above with the id as decimal text (the clip list keeps ids as text).
    // Text that is not a decimal integer throws StoreError.
    QByteArray readPayload(const QString &clipIdText);

    // -- clip records and payloads --
    // True when a CLIPDATA row with this id exists.
    bool clipExists(qint64 clipId);
    // Replaces the payload of an existing clip and sets its Size to the new
    // payload's length, all in one transaction: the clip's old BLOBS rows go,
    // the new one comes. A clip that no longer exists gets nothing (no BLOBS
    // row may outlive its clip, or a later clip taking the same id would read
    // it) and the result is false.
    bool replacePayload(qint64 clipId, QByteArrayView bytes);
    // Sets a clip's Type text.
    void setClipType(qint64 clipId, const QString &typeText);
    // A clip's Notes (empty when it has none or does not exist).
    QString notesOf(qint64 clipId);
    // Sets a clip's Notes; false when the clip does not exist.
    bool setNotes(qint64 clipId, const QString &notes);
    // Files a clip in another category.
    void moveClip(qint64 clipId, qint64 categoryId);
    // Removes a clip for good: its payload, then its record.
    void deleteClip(qint64 clipId);
    // Deletes payload rows that belong to no clip (left by an older version
    // or an interrupted write). Returns how many went.
    qint64 removeStrayPayloads();

    // -- clips by the dozen --
    // Id lists are bound as one parameter (see idListParameter); an empty
    // list matches nothing. The scans (forEach...) hand each row to `visit`
    // as it is read: a failing step throws StoreError out of the scan after
    // the rows before it were visited, and a scan whose statement cannot be
    // prepared visits nothing.
    //
    // Removes these clips for good, payloads and records, in one transaction.
    void deleteClips(const QList<qint64> &clipIds);
    // Whether any clip is filed in one of these categories.
    bool categoriesHoldClips(const QList<qint64> &categoryIds);
    // Removes every clip filed in these categories, payloads and records, in
    // one transaction.
    void deleteClipsOfCategories(const QList<qint64> &categoryIds);
    // Every clip's id and category, newest (highest id) first.
    void forEachClipNewestFirst(const std::function<void(qint64 clipId, qint64 categoryId)> &visit);
    // Every clip filed in a category whose PurgeOpts begins with "D" (purged
    // by age), with the clip's Date text and the category's PurgeOpts.
    void forEachClipOfAgePurgedCategory(const std::function<void(const QString &date, qint64 clipId,
                                                                 const QString &purgeOpts)> &visit);

    // A clip as a menu lists it.
    struct ClipHeading {
        qint64 id = 0;
        QString name;
        QString type; // the stored Type text, unparsed
        bool operator==(const ClipHeading &) const = default;
    };
    // The `limit` newest clips (highest ids first) with their names; `type`
    // is not read. A negative limit lists every clip (SQLite's LIMIT rule).
    QList<ClipHeading> newestClipNames(qint64 limit);

    // A clip's hotkey as stored.
    struct ClipHotkey {
        qint64 clipId = 0;
        QString hotkeyChars;
        qint64 action = 0; // the HotkeyAction column as stored (NULL reads 0)
    };
    // Every clip whose HotkeyChars is neither NULL nor empty, in the table's
    // own order.
    void forEachClipHotkey(const std::function<void(const ClipHotkey &)> &visit);

    // -- the clip list, the picker and the properties --
    // The clips of a category, newest (highest id) first; with
    // `withHotkeyOnly`, only those whose HotkeyChars is neither NULL nor
    // empty. Columns are found by name (a table lacking one still lists its
    // rows); Notes and sizeText are not read and stay empty.
    void forEachClipOfCategory(qint64 categoryId, bool withHotkeyOnly,
                               const std::function<void(const ClipRecord &)> &visit);
    // The clips with these ids, ascending, read a few hundred at a time
    // (columns as forEachClipOfCategory reads them).
    void forEachClipWithIds(const QList<qint64> &clipIds,
                            const std::function<void(const ClipRecord &)> &visit);
    // The id and Date text of every clip of a category, in the table's order.
    void
    forEachClipDateOfCategory(qint64 categoryId,
                              const std::function<void(qint64 clipId, const QString &date)> &visit);
    // The `limit` newest clips (highest ids first) with name and type,
    // leaving out those filed in `leftOutCategory` when one is given. A
    // negative limit lists every clip (SQLite's LIMIT rule).
    QList<ClipHeading> newestClips(qint64 limit, std::optional<qint64> leftOutCategory);
    // How many clips are stored, in every category (the Trash included).
    qint64 clipCount();
    // The first clip (in the table's order) whose HotkeyChars equals
    // `hotkeyChars` exactly; nothing when none does.
    std::optional<qint64> clipWithHotkey(const QString &hotkeyChars);
    // Writes the columns the Properties dialog edits (Name, Window, URL,
    // Notes, HotkeyChars, HotkeyAction) of clip `clip.id`, as given.
    void updateClipProperties(const ClipRecord &clip);

    // --- The clip list's reads and set work (ClipStoreListRows.cpp) -----
    // The ids of a category's clips, newest (highest id) first, read from the
    // CatID index alone; with `withHotkeyOnly`, only those whose HotkeyChars
    // is neither NULL nor empty.
    std::vector<qint64> clipIdsOfCategory(qint64 categoryId, bool withHotkeyOnly);
    // The newest `limit` of them, newest first.
    std::vector<qint64> newestClipIdsOfCategory(qint64 categoryId, bool withHotkeyOnly,
                                                qint64 limit);
    // Those below `belowId`, newest first.
    std::vector<qint64> clipIdsOfCategoryBelow(qint64 categoryId, bool withHotkeyOnly,
                                               qint64 belowId);
    // The clips with these ids, read in one statement, in no set order
    // (columns as forEachClipOfCategory reads them); ids with no row are
    // not visited. Meant for a page of a list: a few hundred ids.
    void forEachClipOfPage(std::span<const qint64> clipIds,
                           const std::function<void(const ClipRecord &)> &visit);
    // A clip list column the list sorts by.
    enum class ListColumn { Name, Size, Date, Window, Type, Url, HotkeyChars };
    // One column of a category's clips (`withHotkeyOnly` as above), ascending
    // by id. Size is handed as its integer in `number` with no text; every
    // other column as its text (valid only during the call, so a million
    // rows cost no copy) with `number` 0.
    // `listedRows`, when known, is how many clips the list holds: a category
    // that holds most of the table is read by walking the table, faster than
    // going through the category index row by row.
    using ListColumnVisitor = std::function<void(qint64 clipId, QStringView text, qint64 number)>;
    void forEachListColumnOfCategory(qint64 categoryId, bool withHotkeyOnly, ListColumn column,
                                     const ListColumnVisitor &visit, size_t listedRows = 0);
    // The same column of the clips with these ids, which must be ascending;
    // the rows come ascending by id, read many thousand at a time.
    void forEachListColumnWithIds(std::span<const qint64> ascendingIds, ListColumn column,
                                  const ListColumnVisitor &visit);
    // Files these clips in a category, in one transaction.
    void moveClips(std::span<const qint64> clipIds, qint64 categoryId);
    // --- end of the clip list's reads -------------------------------------

    // Removes the saved category tree.
    void removeCategoryTree();
    // Replaces the saved category tree (at most one CATS row).
    void saveCategoryTree(QByteArrayView bytes);
    // The saved category tree, or nothing when none is saved.
    std::optional<QByteArray> loadCategoryTree();

    // --- Clip storing: the clip an append joins -------------------------
    // A clip's id and its type; no type when CLIPDATA.Type holds none of
    // the five type names.
    struct ClipRef {
        qint64 id = 0;
        std::optional<ClipType> type;
    };
    // The newest clip (highest ROWID) of category `catId`; nothing when the
    // category holds no clip (or, as with query(), when the statement cannot
    // be prepared). The id is bound. A failing step throws StoreError.
    std::optional<ClipRef> newestClipOfCategory(qint64 catId);
    // --- end of clip storing ---------------------------------------------

    // Transaction support for StoreTransaction: nested scopes are savepoints.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    int transactionDepth() const { return m_transactionDepth; }

private:
    // Hands each row of `cursor` (a "SELECT *,ROWID FROM CLIPDATA ..."
    // query) to `visit` as a record without its notes.
    static void visitClipRecords(Cursor &cursor,
                                 const std::function<void(const ClipRecord &)> &visit);
    sqlite3 *mainHandle();
    sqlite3 *blobHandle();
    [[noreturn]] void fail(sqlite3 *db) const;
    // Steps a blob-connection statement, retrying SQLITE_BUSY / SQLITE_LOCKED
    // after a 10 ms pause, 8 attempts in all. Returns SQLITE_ROW or
    // SQLITE_DONE; throws on anything else.
    int stepBlob(SqliteStatement &statement, sqlite3 *db);
    // Steps a main-connection statement to its end and finalises it; throws
    // on a failed step or finalise.
    void runToEnd(SqliteStatement &statement, sqlite3 *db);
    // Prepares a blob-connection statement; throws when it cannot be.
    SqliteStatement prepareBlob(sqlite3 *db, const QString &sql);
    // Steps an insert whose parameter was bound with `bindResult`; returns
    // the new row's ROWID.
    qint64 insertBlobRow(sqlite3 *db, SqliteStatement &insert, int bindResult);
    void linkPayload(qint64 clipId, qint64 blobRowId);
    void createSearchIndex();
    // The index row's record columns follow CLIPDATA (the text stays).
    void reindexClipColumns(qint64 clipId);
    // The payload and type were changed: the row is written afresh.
    void reindexClip(qint64 clipId);
    void unindexClips(const SqlValue &idList);
    void createDayTable();

    QString m_path;
    SqliteDatabase m_main;
    SqliteDatabase m_blob;
    QString m_openError;
    int m_transactionDepth = 0;
    bool m_searchIndex = false;
    bool m_dayTable = false;
    std::atomic<qint64> m_searchIndexedFrom{0};
};

} // namespace vb
