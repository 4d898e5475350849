#include "app/DataDirectory.h"

#include "platform/PrivateFiles.h"
#include "platform/SettingsKey.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcDataDirectory, "vb.datadir", QtInfoMsg)

const QString kDataDirValue = QStringLiteral("DataDir");

QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

DataDirectory::DataDirectory(const QString &programDir, const QStringList &arguments,
                             SettingsKey &key, const QString &dataHome)
    : m_programDir(withoutTrailingSeparator(programDir))
    , m_commandLine(arguments.join(u' '))
    , m_key(key)
    , m_dataHome(withoutTrailingSeparator(dataHome)) {}

bool DataDirectory::decide() {
    m_error.clear();
    if (QFileInfo::exists(m_programDir + QStringLiteral("/vellumbox.db3"))) {
        m_path = m_programDir;
        m_source = Source::Portable;
        return check();
    }
    if (m_commandLine.contains(QStringLiteral("-LOCAL"), Qt::CaseSensitive)) {
        m_path = m_programDir;
        m_source = Source::LocalSwitch;
        return check();
    }
    const QString stored = m_key.value(kDataDirValue);
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) {
        m_path = withoutTrailingSeparator(stored);
        m_source = Source::Stored;
        return check();
    }
    if (m_dataHome.isEmpty()) {
        m_path = m_programDir;
        m_source = Source::ProgramFallback;
    } else {
        m_path = m_dataHome + QStringLiteral("/Vellumbox");
        m_source = Source::DataHome;
        // The XDG data home may not exist yet on a new account (the base
        // directory rules say to create it when writing there), so the whole
        // path is made, not only the last level.
        if (!QFileInfo(m_path).isDir() && !QDir().mkpath(m_path)) {
            m_error = QStringLiteral("The data directory %1 cannot be created.")
                          .arg(QDir::toNativeSeparators(m_path));
        }
    }
    m_key.setValue(kDataDirValue, m_path);
    return m_error.isEmpty() && check();
}

bool DataDirectory::check() {
    if (!QFileInfo(m_path).isDir()) {
        m_error = QStringLiteral("The data directory %1 does not exist.")
                      .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // The program's own folder keeps what the user copies: nobody else may
    // look in. The program directory (portable use) is the user's to share
    // and is left as it is; the database file in it is private all the same.
    if (m_source == Source::Stored || m_source == Source::DataHome) {
        QString why;
        if (PrivateFiles::tightenDirectory(m_path, &why))
            qCInfo(lcDataDirectory,
                   "the data directory %s was open to other users; it is now "
                   "the owner's alone (mode 0700)",
                   qUtf8Printable(QDir::toNativeSeparators(m_path)));
        else if (!why.isEmpty())
            qCWarning(lcDataDirectory, "the rights of the data directory %s cannot be narrowed: %s",
                      qUtf8Printable(QDir::toNativeSeparators(m_path)), qUtf8Printable(why));
    }
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // writing a scratch file does.
    QTemporaryFile probe(m_path + QStringLiteral("/.write-test-XXXXXX"));
    if (!probe.open()) {
        m_error = QStringLiteral("The data directory %1 is not writable.")
                      .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}

} // namespace vb
