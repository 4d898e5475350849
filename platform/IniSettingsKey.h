#pragma once

#include "platform/SettingsKey.h"

#include <QSettings>

namespace vb {

// The settings key as an INI file (on Linux: ~/.config/Torvex/Vellumbox.ini,
// group "Settings"). Tests pass a file of their own.
class IniSettingsKey final : public SettingsKey {
public:
    // The user's own file.
    IniSettingsKey();
    explicit IniSettingsKey(const QString &filePath);

    QString value(const QString &name) override;
    void setValue(const QString &name, const QString &value) override;
    void remove(const QString &name) override;

private:
    QSettings m_settings;
};

} // namespace vb
