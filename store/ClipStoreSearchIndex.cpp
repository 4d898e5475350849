#include "store/ClipStore.h"

#include "store/ClipSearch.h"
#include "store/ClipType.h"
#include "store/RtfReader.h"
#include "store/StoreTransaction.h"

#include <sqlite3.h>

// ClipStore's upkeep of the search index CLIPSEARCH. Each call runs inside
// the caller's transaction, so a clip and its index row commit together.
// Nothing here is a trigger: a file whose clips another program deletes
// stays usable (a searcher joins the index with CLIPDATA, so rows left behind
// are never shown, and an id used again is written afresh). CLIPSEARCHCHECK
// lists the indexed clips whose text lower-cases characters outside ASCII
// into ASCII (ClipSearch::indexFoldsApart); it changes with their rows.

namespace vb {

namespace {

bool sqliteHasFts5(ClipStore &store) {
    Cursor options = store.query(QStringLiteral("PRAGMA compile_options"));
    while (options.step()) {
        if (options.text(0) == QLatin1String("ENABLE_FTS5"))
            return true;
    }
    return false;
}

} // namespace

void ClipStore::createSearchIndex() {
    m_searchIndex = false;
    if (!sqliteHasFts5(*this))
        return;
    const auto exists = [this](const QString &table) {
        Cursor cursor = query(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {table});
        return cursor.step();
    };
    const QString index = QStringLiteral("CLIPSEARCH");
    const QString check = QStringLiteral("CLIPSEARCHCHECK");
    if (!isReadOnly()) {
        StoreTransaction transaction(*this);
        // An index written before the check list existed lists none of its
        // clips there: it is made again (the indexer fills it).
        if (exists(index) && !exists(check))
            execute(QStringLiteral("DROP TABLE CLIPSEARCH"));
        execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS CLIPSEARCH USING fts5(Body, "
                               "Name, Window, URL, Notes, tokenize='trigram')"));
        execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CLIPSEARCHCHECK (ClipID INTEGER PRIMARY KEY)"));
        transaction.commit();
    }
    m_searchIndex = exists(index) && exists(check);
    // Nothing below the newest clip is known to be indexed until the
    // indexer has looked.
    Cursor newest = query(QStringLiteral("SELECT max(ROWID) FROM CLIPDATA"));
    m_searchIndexedFrom.store(newest.step() ? newest.int64(0) + 1 : 1);
}

void ClipStore::openReaderOf(const ClipStore &writer) {
    open(writer.path());
    m_searchIndex = writer.hasSearchIndex();
    m_dayTable = writer.hasDayTable();
    m_searchIndexedFrom.store(writer.searchIndexedFrom());
}

void ClipStore::setBusyTimeout(int milliseconds) {
    if (m_main.isOpen())
        sqlite3_busy_timeout(m_main.handle(), milliseconds);
}

void ClipStore::interrupt() {
    if (m_main.isOpen())
        sqlite3_interrupt(m_main.handle());
}

std::optional<QString> ClipStore::searchableText(const QString &typeText, QByteArrayView payload) {
    if (clipTypeFromName(typeText) == ClipType::Bitmap)
        return std::nullopt;
    return RtfReader::plainText(payload);
}

void ClipStore::indexClip(qint64 clipId, const QString &typeText, QByteArrayView payload) {
    if (!m_searchIndex)
        return;
    const std::optional<QString> text = searchableText(typeText, payload);
    execute(QStringLiteral("DELETE FROM CLIPSEARCH WHERE rowid=?"), {clipId});
    execute(QStringLiteral("DELETE FROM CLIPSEARCHCHECK WHERE ClipID=?"), {clipId});
    execute(QStringLiteral("INSERT INTO CLIPSEARCH (rowid, Body, Name, Window, URL, Notes) "
                           "SELECT ROWID, ?, Name, Window, URL, Notes FROM CLIPDATA WHERE ROWID=?"),
            {text ? SqlValue(*text) : SqlValue(), clipId});
    if (text && ClipSearch::indexFoldsApart(*text))
        execute(QStringLiteral("INSERT INTO CLIPSEARCHCHECK (ClipID) VALUES (?)"), {clipId});
}

void ClipStore::reindexClip(qint64 clipId) {
    if (!m_searchIndex)
        return;
    Cursor type = query(QStringLiteral("SELECT Type FROM CLIPDATA WHERE ROWID=?"), {clipId});
    if (!type.step())
        return;
    const QString typeText = type.text(0);
    indexClip(clipId, typeText, readPayload(clipId));
}

void ClipStore::reindexClipColumns(qint64 clipId) {
    if (!m_searchIndex)
        return;
    // A clip not yet in the index gets its row from the indexer, which reads
    // the record as it is then.
    execute(QStringLiteral("UPDATE CLIPSEARCH SET (Name, Window, URL, Notes) = (SELECT Name, "
                           "Window, URL, Notes FROM CLIPDATA WHERE ROWID=?1) WHERE rowid=?1"),
            {clipId});
}

void ClipStore::unindexClips(const SqlValue &idList) {
    if (!m_searchIndex)
        return;
    execute(
        QStringLiteral("DELETE FROM CLIPSEARCH WHERE rowid IN (SELECT value FROM json_each(?))"),
        {idList});
    execute(QStringLiteral(
                "DELETE FROM CLIPSEARCHCHECK WHERE ClipID IN (SELECT value FROM json_each(?))"),
            {idList});
}

} // namespace vb
