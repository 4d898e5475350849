#include "platform/IniSettingsKey.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace vb {

namespace {

Q_LOGGING_CATEGORY(lcSettingsKey, "vb.settingskey", QtInfoMsg)

const QString kGroup = QStringLiteral("Settings");

QString keyOf(const QString &name) {
    return kGroup + u'/' + name;
}
} // namespace

IniSettingsKey::IniSettingsKey()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Torvex"),
                 QStringLiteral("Vellumbox")) {
    keepDamagedFile();
}

IniSettingsKey::IniSettingsKey(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat) {
    keepDamagedFile();
}

void IniSettingsKey::keepDamagedFile() {
    // A file that does not read whole would be written back with only what
    // could be read, at the first change: the rest would be gone. The file
    // as it was is kept beside it first, and the user told where.
    if (m_settings.status() != QSettings::FormatError)
        return;
    const QString path = m_settings.fileName();
    const QString kept = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (QFile::copy(path, kept))
        qCWarning(lcSettingsKey,
                  "the settings file %s is damaged: what could be read of it is used, and the "
                  "file as it was is kept as %s",
                  qUtf8Printable(QDir::toNativeSeparators(path)),
                  qUtf8Printable(QDir::toNativeSeparators(kept)));
    else
        qCWarning(lcSettingsKey,
                  "the settings file %s is damaged and no copy of it can be kept (%s); what "
                  "could be read of it is used",
                  qUtf8Printable(QDir::toNativeSeparators(path)),
                  qUtf8Printable(QDir::toNativeSeparators(kept)));
}

QString IniSettingsKey::value(const QString &name) {
    return m_settings.value(keyOf(name)).toString();
}

void IniSettingsKey::setValue(const QString &name, const QString &value) {
    m_settings.setValue(keyOf(name), value);
    m_settings.sync();
}

void IniSettingsKey::remove(const QString &name) {
    m_settings.remove(keyOf(name));
    m_settings.sync();
}

} // namespace vb
