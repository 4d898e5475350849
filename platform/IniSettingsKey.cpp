#include "platform/IniSettingsKey.h"

namespace vb {

namespace {
const QString kGroup = QStringLiteral("Settings");

QString keyOf(const QString &name) {
    return kGroup + u'/' + name;
}
} // namespace

IniSettingsKey::IniSettingsKey()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Torvex"),
                 QStringLiteral("Vellumbox")) {}

IniSettingsKey::IniSettingsKey(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat) {}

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
