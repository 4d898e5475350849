#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vb {

class ClipStore;
class SettingsStore;

// Copies the open clip database into a time-stamped folder under the data
// directory's "Backups" folder and keeps the newest `NumBaks` copies.
//
// The copies made are recorded in the `BakFiles` setting, oldest first, one
// "\Backups\<yyyymmddhhnnss>" line each, every line ending in CR LF. That list
// is the only record of which folders are backups: folders not named in it
// are never touched. Dropping an entry deletes the vellumbox.db3 in its
// folder and then the folder if it is empty; an entry that does not name a
// folder directly inside "Backups" is dropped without touching any file, so
// a damaged list can never reach the live database.
//
// Failures to create folders, to copy, to delete or to remove a folder are
// not reported: the list is updated as if each step had succeeded. Failures
// writing the `BakFiles` setting throw StoreError as every settings write
// does.
class Backup {
public:
    using Clock = std::function<QDateTime()>;

    // dataDir has no trailing separator. The clock gives the local time that
    // names the folder; the default is the current local time.
    Backup(ClipStore &store, SettingsStore &settings, const QString &dataDir,
           Clock clock = &QDateTime::currentDateTime);

    // Makes one backup and applies the limit. Returns the new folder relative
    // to the data directory ("\Backups\" and the stamp). Two backups within
    // one second share a folder: the second replaces the first's copy and
    // the folder stays listed once, as the newest.
    QString run();

    // The text of the "Backup Database" confirmation: "Database Files Backed
    // Up to " and the new folder's full path.
    static QString confirmationText(const QString &dataDir, const QString &relativeFolder);
    // The folder a "\Backups\<stamp>" entry names, as a path under dataDir
    // with "/" separators.
    static QString absoluteFolder(const QString &dataDir, const QString &relativeFolder);

    // The folder name for a local time: "yyyymmddhhnnss".
    static QString stampFor(const QDateTime &localTime);
    // `BakFiles` text as entries (empty lines skipped) and back.
    static QStringList splitList(const QString &text);
    static QString joinList(const QStringList &entries);
    // The limit from the `NumBaks` text: 3 when missing or not a number,
    // never below 1 (a limit of 0 would delete the copy just made).
    static int limitFrom(const QString &numBaks);

    // Copies the SQLite database at sourcePath into destinationPath with the
    // online backup API, so the copy is a consistent database even while
    // other connections are writing (commits still in the write-ahead log
    // included). The copy is one file in rollback-journal mode. A file
    // already at destinationPath is replaced. Returns false on any failure.
    static bool copyDatabase(const QString &sourcePath, const QString &destinationPath);

private:
    // The absolute folder an entry names, or empty when the entry is not
    // "\Backups\<name>" with a plain folder name.
    QString folderOf(const QString &entry) const;
    void dropBackup(const QString &entry) const;

    ClipStore &m_store;
    SettingsStore &m_settings;
    QString m_dataDir;
    Clock m_clock;
};

} // namespace vb
