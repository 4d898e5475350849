#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace vb {

// Rewrites the clip database without the free pages deleted clips left
// (SQLite's VACUUM), on a connection of its own, so it may run on any
// thread while the program's connections stay open. VACUUM holds the file
// for itself while it works: the program's own writers must wait (capture
// holds its copies in memory, the search indexer stops), and its readers
// may find the file busy for the moments of the final copy.
//
// Before it starts, the free space where SQLite writes is checked: VACUUM
// builds the new database as a temporary file in SQLite's temporary folder
// and writes it again into the write-ahead log beside the database (the
// journal of the pages it replaces, for a file still in rollback mode),
// about the used size each, so twice the used size on one file system. Too little refuses
// with a message naming what is needed and what is free. A failure part-way
// (a disk that fills, a file another program holds) is rolled back by
// SQLite: the database is left as it was.
class DatabaseCompactor {
public:
    // Bytes free in a folder's file system; -1 when that cannot be told
    // (the check then lets the work go ahead).
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;

    struct Outcome {
        enum class Result { Compacted, Refused, Failed };
        Result result = Result::Failed;
        // The file's size before and after (after equals before unless it
        // was compacted).
        qint64 sizeBefore = 0;
        qint64 sizeAfter = 0;
        // Refused or Failed: what to tell the user.
        QString message;
    };

    explicit DatabaseCompactor(QString databasePath, QString tempFolder = sqliteTempFolder(),
                               FreeSpaceProbe probe = availableBytes);
    DatabaseCompactor(const DatabaseCompactor &) = delete;
    DatabaseCompactor &operator=(const DatabaseCompactor &) = delete;

    // Does the work on the calling thread; returns when it is over.
    Outcome run();

    // How far run() has come, in thousandths: the bytes written so far
    // (the new database, then its copy over the old) against twice the
    // used size. Stays below 1000 until run() returns. Any thread.
    int progressPermille() const { return m_permille.load(); }

    // Makes any file the work grows fail as a full disk once the growth
    // passes `bytes` in all (-1: no limit). For tests.
    void setGrowthLimit(qint64 bytes) { m_growthLimit = bytes; }
    // How long to wait for another connection's lock before failing as
    // locked (ten seconds unless set).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

    // Where SQLite puts its temporary files on this system: SQLITE_TMPDIR,
    // TMPDIR, /var/tmp, /usr/tmp, /tmp, the first that is a writable folder.
    static QString sqliteTempFolder();
    // Free bytes for an unprivileged user in the folder's file system.
    static qint64 availableBytes(const QString &folder);
    // Byte counts as messages show them ("12.4 MB").
    static QString sizeText(qint64 bytes);

private:
    QString m_path;
    QString m_tempFolder;
    FreeSpaceProbe m_probe;
    qint64 m_growthLimit = -1;
    int m_busyTimeoutMs = 10000;
    std::atomic<int> m_permille{0};
};

} // namespace vb
