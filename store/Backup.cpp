#include "store/Backup.h"

#include "store/ClipStore.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace vb {

namespace {

const QString kBackupsFolder = QStringLiteral("Backups");
const QString kDatabaseName = QStringLiteral("vellumbox.db3");
const QString kEntryPrefix = QStringLiteral("\\Backups\\");
const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kDefaultLimit = 3;

// A busy source (another connection committing) is retried this many times,
// 10 ms apart, before the copy is given up.
constexpr int kBusyAttempts = 300;
constexpr int kBusyPauseMs = 10;

struct ConnectionCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct BackupFinisher {
    // The result is read from the destination connection by the caller.
    void operator()(sqlite3_backup *backup) const { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, BackupFinisher>;

Connection openConnection(const QString &path, int flags) {
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    Connection connection(db); // closed even when the open failed
    if (rc != SQLITE_OK)
        return {};
    return connection;
}

bool runBackup(sqlite3 *source, sqlite3 *destination) {
    BackupHandle backup(sqlite3_backup_init(destination, "main", source, "main"));
    if (!backup)
        return false;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        const int rc = sqlite3_backup_step(backup.get(), -1);
        if (rc == SQLITE_DONE)
            return sqlite3_backup_finish(backup.release()) == SQLITE_OK;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            return false;
        sqlite3_sleep(kBusyPauseMs);
    }
    return false;
}

} // namespace

Backup::Backup(ClipStore &store, SettingsStore &settings, const QString &dataDir, Clock clock)
    : m_store(store)
    , m_settings(settings)
    , m_dataDir(dataDir)
    , m_clock(std::move(clock)) {}

QString Backup::stampFor(const QDateTime &localTime) {
    return localTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString Backup::absoluteFolder(const QString &dataDir, const QString &relativeFolder) {
    QString relative = relativeFolder;
    relative.replace(u'\\', u'/');
    return dataDir + relative;
}

QString Backup::confirmationText(const QString &dataDir, const QString &relativeFolder) {
    return QStringLiteral("Database Files Backed Up to ") + absoluteFolder(dataDir, relativeFolder);
}

QStringList Backup::splitList(const QString &text) {
    QStringList entries;
    for (const QString &line : text.split(kLineEnd)) {
        if (!line.isEmpty())
            entries << line;
    }
    return entries;
}

QString Backup::joinList(const QStringList &entries) {
    QString text;
    for (const QString &entry : entries)
        text += entry + kLineEnd;
    return text;
}

int Backup::limitFrom(const QString &numBaks) {
    bool ok = false;
    const int limit = numBaks.trimmed().toInt(&ok);
    if (!ok)
        return kDefaultLimit;
    return std::max(limit, 1);
}

bool Backup::copyDatabase(const QString &sourcePath, const QString &destinationPath) {
    Connection source = openConnection(sourcePath, SQLITE_OPEN_READONLY);
    if (!source)
        return false;
    // The destination is written from scratch: whatever was there (possibly
    // not a database at all) must not make the copy fail.
    if (QFile::exists(destinationPath) && !QFile::remove(destinationPath))
        return false;
    bool copied = false;
    {
        Connection destination =
            openConnection(destinationPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copied = destination && runBackup(source.get(), destination.get());
        // The copy takes the live file's write-ahead-log mode with its
        // pages; stored in rollback mode it stays one self-contained file
        // that opens anywhere, even where no log index can be made beside it.
        copied = copied && sqlite3_exec(destination.get(), "PRAGMA journal_mode=DELETE", nullptr,
                                        nullptr, nullptr) == SQLITE_OK;
    }
    if (!copied)
        QFile::remove(destinationPath); // no half-made copy left to look like a backup
    return copied;
}

QString Backup::folderOf(const QString &entry) const {
    if (!entry.startsWith(kEntryPrefix))
        return {};
    const QString name = entry.mid(kEntryPrefix.size());
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'\\') ||
        name.contains(u'/'))
        return {};
    return m_dataDir + u'/' + kBackupsFolder + u'/' + name;
}

void Backup::dropBackup(const QString &entry) const {
    const QString folder = folderOf(entry);
    if (folder.isEmpty())
        return;
    QFile::remove(folder + u'/' + kDatabaseName);
    QDir().rmdir(folder); // only succeeds when the folder is empty
}

QString Backup::run() {
    const QString stamp = stampFor(m_clock());
    const QString relative = kEntryPrefix + stamp;
    const QString folder = absoluteFolder(m_dataDir, relative);

    QDir().mkdir(m_dataDir + u'/' + kBackupsFolder);
    QDir().mkdir(folder);
    copyDatabase(m_store.path(), folder + u'/' + kDatabaseName);

    QStringList entries = splitList(m_settings.get(QStringLiteral("BakFiles")));
    // A second backup within the same second reused the folder: list it once,
    // as the newest, so dropping the older entry cannot delete the fresh copy.
    entries.removeAll(relative);
    entries << relative;
    const int limit = limitFrom(m_settings.get(QStringLiteral("NumBaks")));
    while (entries.size() > limit)
        dropBackup(entries.takeFirst());
    m_settings.set(QStringLiteral("BakFiles"), joinList(entries));
    return relative;
}

} // namespace vb
