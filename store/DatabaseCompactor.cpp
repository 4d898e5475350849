#include "store/DatabaseCompactor.h"

#include "store/CompactionVfs.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QStorageInfo>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vb {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// A one-value statement's value; nothing on failure, with SQLite's message
// in `error` (taken before the statement is finalised, which clears it).
std::optional<qint64> singleValue(sqlite3 *db, const QString &sql, QString &error) {
    SqliteStatement statement;
    if (statement.prepare(db, sql) == SQLITE_OK && statement.step() == SQLITE_ROW)
        return statement.columnInt64(0);
    error = QString::fromUtf8(sqlite3_errmsg(db));
    return std::nullopt;
}

// The bytes the database's pages in use take.
std::optional<qint64> usedBytes(sqlite3 *db, QString &error) {
    const auto pageCount = singleValue(db, QStringLiteral("PRAGMA page_count"), error);
    const auto freePages = singleValue(db, QStringLiteral("PRAGMA freelist_count"), error);
    const auto pageSize = singleValue(db, QStringLiteral("PRAGMA page_size"), error);
    if (!pageCount || !freePages || !pageSize)
        return std::nullopt;
    return (*pageCount - *freePages) * *pageSize;
}

QString failureText(const QString &reason) {
    return QStringLiteral("The database could not be compacted: %1. It has been left as it was.")
        .arg(reason);
}

bool isWritableFolder(const QString &folder) {
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

DatabaseCompactor::DatabaseCompactor(QString databasePath, QString tempFolder, FreeSpaceProbe probe)
    : m_path(std::move(databasePath))
    , m_tempFolder(std::move(tempFolder))
    , m_probe(std::move(probe)) {}

QString DatabaseCompactor::sqliteTempFolder() {
    const QStringList candidates = {qEnvironmentVariable("SQLITE_TMPDIR"),
                                    qEnvironmentVariable("TMPDIR"), QStringLiteral("/var/tmp"),
                                    QStringLiteral("/usr/tmp"), QStringLiteral("/tmp")};
    for (const QString &folder : candidates)
        if (isWritableFolder(folder))
            return folder;
    return QDir::currentPath();
}

qint64 DatabaseCompactor::availableBytes(const QString &folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString DatabaseCompactor::sizeText(qint64 bytes) {
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

DatabaseCompactor::Outcome DatabaseCompactor::run() {
    m_permille = 0;
    Outcome outcome;
    outcome.sizeBefore = QFileInfo(m_path).size();
    outcome.sizeAfter = outcome.sizeBefore;

    // The layer outlives the connection: declared first, it goes last.
    CompactionVfs vfs;
    if (!vfs.isRegistered()) {
        outcome.message = failureText(QStringLiteral("SQLite's file layer is missing"));
        return outcome;
    }
    vfs.setGrowthLimit(m_growthLimit);
    SqliteDatabase connection;
    if (connection.openExisting(m_path, vfs.name()) != SQLITE_OK) {
        outcome.message = failureText(connection.errorMessage());
        return outcome;
    }
    sqlite3 *db = connection.handle();
    // VACUUM needs the file to itself at its end; the program's own reads
    // hold it for moments only, so wait well past them before giving up.
    sqlite3_busy_timeout(db, m_busyTimeoutMs);

    QString error;
    const std::optional<qint64> usedBefore = usedBytes(db, error);
    if (!usedBefore) {
        outcome.message = failureText(error);
        return outcome;
    }
    const qint64 used = *usedBefore;

    // The temporary copy goes to the temporary folder, the journal beside
    // the database: one used size each, both from one file system when the
    // two folders share it.
    const QString databaseFolder = QFileInfo(m_path).absolutePath();
    const bool shared =
        QStorageInfo(databaseFolder).rootPath() == QStorageInfo(m_tempFolder).rootPath();
    struct Need {
        QString folder;
        qint64 bytes;
    };
    QList<Need> needs = {{databaseFolder, shared ? 2 * used : used}};
    if (!shared)
        needs.append({m_tempFolder, used});
    for (const Need &need : std::as_const(needs)) {
        const qint64 free = m_probe ? m_probe(need.folder) : -1;
        if (free >= 0 && free < need.bytes) {
            outcome.result = Outcome::Result::Refused;
            outcome.message = QStringLiteral("There is not enough free disk space to compact the "
                                             "database: it needs about %1 free in %2, and %3 "
                                             "is free.")
                                  .arg(sizeText(need.bytes), QDir::toNativeSeparators(need.folder),
                                       sizeText(free));
            return outcome;
        }
    }

    // The search index keeps a deleted clip's entries (and a marker that
    // they are deleted) until its segments are merged; VACUUM copies them
    // as they are. Merging it into one segment first drops them. The index
    // says the same afterwards, so this step alone changes nothing a reader
    // sees, and a failure in it is rolled back as any write is.
    const std::optional<qint64> hasIndex =
        singleValue(db,
                    QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type='table' AND "
                                   "name='CLIPSEARCH'"),
                    error);
    if (!hasIndex) {
        outcome.message = failureText(error);
        return outcome;
    }
    if (*hasIndex > 0 && sqlite3_exec(db, "INSERT INTO CLIPSEARCH(CLIPSEARCH) VALUES('optimize')",
                                      nullptr, nullptr, nullptr) != SQLITE_OK) {
        outcome.message = failureText(connection.errorMessage());
        return outcome;
    }
    const std::optional<qint64> usedNow = usedBytes(db, error);
    if (!usedNow) {
        outcome.message = failureText(error);
        return outcome;
    }

    // Progress is what has been written of the new database (to the
    // temporary file, then over the old one) against both copies' size. A
    // logged file takes the new pages into its log first and copies them
    // over the old ones when the log is emptied: three copies then.
    QString mode;
    {
        SqliteStatement statement;
        if (statement.prepare(db, QStringLiteral("PRAGMA journal_mode")) == SQLITE_OK &&
            statement.step() == SQLITE_ROW)
            mode = statement.columnText(0);
    }
    const bool logged = mode.compare(u"wal", Qt::CaseInsensitive) == 0;
    // The log this commit leaves is emptied here, below: no background
    // checkpoint of it is wanted meanwhile.
    sqlite3_wal_hook(db, nullptr, nullptr);
    const qint64 expected = std::max<qint64>((logged ? 3 : 2) * *usedNow, 1);
    const qint64 writtenBefore = vfs.tempBytesWritten() + vfs.mainBytesWritten();
    const auto showProgress = [&] {
        const qint64 written = vfs.tempBytesWritten() + vfs.mainBytesWritten() - writtenBefore;
        m_permille = int(std::clamp<qint64>(written * 1000 / expected, 0, 999));
    };
    std::atomic<bool> working{true};
    std::thread watcher([&] {
        while (working.load()) {
            showProgress();
            std::this_thread::sleep_for(kProgressInterval);
        }
    });
    const int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    const QString vacuumError = rc == SQLITE_OK ? QString() : connection.errorMessage();
    working = false;
    watcher.join();
    showProgress();
    if (rc != SQLITE_OK) {
        outcome.message = failureText(vacuumError);
        outcome.sizeAfter = QFileInfo(m_path).size();
        return outcome;
    }
    // The new pages are in the log: copy them over the file, which then
    // shrinks, and empty the log, so the disk space comes back now. Waits
    // (as VACUUM did) for the program's readers to finish; if they hold on
    // past that, the file is compacted all the same and the next
    // checkpoint finishes the copy.
    // A checkpoint the background checkpointer has under way makes this one
    // busy at once (no busy handler for that): try again until it is over.
    if (logged) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
        int pages = -1;
        int copied = 0;
        while (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &pages,
                                         &copied) == SQLITE_BUSY &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    connection.close();
    outcome.result = Outcome::Result::Compacted;
    outcome.sizeAfter = QFileInfo(m_path).size();
    m_permille = 1000;
    return outcome;
}

} // namespace vb
