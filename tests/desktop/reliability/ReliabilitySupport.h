#pragma once

// What the reliability tests of the program share: the program started with
// extra environment and its log collected, and a look into its database
// from outside (the checks a crash or a full disk must leave passing).

#include "../app/ProgramSession.h"
#include "store/ClipStore.h"
#include "store/RtfReader.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>

namespace vb::test {

// The program in a home of its own, with its log (standard error) kept.
class LoggedProgram {
public:
    explicit LoggedProgram(const ProgramHome &home)
        : m_home(home) {}
    ~LoggedProgram() { stop(); }

    // Files the program makes get the rights a mask that takes nothing away
    // would give (0666, folders 0777), unless the program narrows them.
    void setOpenMask() {
        m_process.setChildProcessModifier([] { ::umask(0); });
    }

    void start(const QMap<QString, QString> &extra = {}) {
        m_logStart = QFileInfo(m_home.path(QStringLiteral("program.log"))).size();
        QProcessEnvironment environment = m_home.environment();
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // A file, not a pipe: it is read between the test's own waits,
        // with no event loop running to drain a pipe.
        m_process.setStandardErrorFile(m_home.path(QStringLiteral("program.log")),
                                       QIODevice::Append);
        m_process.start(QStringLiteral(VB_PROGRAM), {});
    }

    // Waits for the main window; its id, or empty.
    QString waitForWindow() {
        QString window;
        pollUntil([&] { return !(window = visibleMainWindow()).isEmpty(); });
        return window;
    }

    // Everything the program has logged since its last start.
    QString log() {
        QFile file(m_home.path(QStringLiteral("program.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll().mid(m_logStart));
    }

    void stop() { stopProcess(m_process); }
    // Ends it at once, as a crash or a power cut would.
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

    QProcess &process() { return m_process; }

private:
    const ProgramHome &m_home;
    QProcess m_process;
    qint64 m_logStart = 0;
};

// A database as another program finds it.
struct DatabaseLook {
    QString integrity;            // PRAGMA integrity_check's answer
    QMap<QString, QString> clips; // clip name -> the text its payload decodes to
    qint64 recordsWithoutPayload = 0;
    qint64 payloadsWithoutRecord = 0;
};

// Reads the clips whose name starts with `prefix`. Opening the file rolls a
// transaction that was cut off back first, as the program's next start does.
inline DatabaseLook lookInto(const QString &database, const QString &prefix) {
    DatabaseLook look;
    ClipStore store;
    store.open(database);
    Cursor check = store.query(QStringLiteral("PRAGMA integrity_check"));
    while (check.step())
        look.integrity += check.text(0);
    Cursor clips = store.query(
        QStringLiteral("SELECT c.Name, b.ITEM FROM CLIPDATA c JOIN BLOBS b ON b.ClipID = c.ROWID "
                       "WHERE substr(c.Name, 1, length(?)) = ?"),
        {prefix, prefix});
    while (clips.step())
        look.clips.insert(clips.text(0), RtfReader::plainText(clips.blob(1)).trimmed());
    Cursor bare = store.query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA c WHERE NOT EXISTS "
                                             "(SELECT 1 FROM BLOBS b WHERE b.ClipID = c.ROWID)"));
    if (bare.step())
        look.recordsWithoutPayload = bare.int64(0);
    Cursor stray = store.query(
        QStringLiteral("SELECT COUNT(*) FROM BLOBS b WHERE b.ClipID IS NULL OR NOT EXISTS "
                       "(SELECT 1 FROM CLIPDATA c WHERE c.ROWID = b.ClipID)"));
    if (stray.step())
        look.payloadsWithoutRecord = stray.int64(0);
    return look;
}

// A file's permission bits (0 when it cannot be looked at).
inline unsigned modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace vb::test
