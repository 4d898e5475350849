#pragma once

#include "platform/SettingsKey.h"

#include <QSettings>

namespace vb {

// The settings key as an INI file (on Linux: ~/.config/Torvex/Vellumbox.ini,
// group "Settings"). Tests pass a file of their own. A damaged file is used
// for what can be read of it; a copy of it as it was is kept beside it
// (".damaged-" and the time), since the next change writes the file anew.
class IniSettingsKey final : public SettingsKey {
public:
    // The user's own file.
    IniSettingsKey();
    explicit IniSettingsKey(const QString &filePath);

    QString value(const QString &name) override;
    void setValue(const QString &name, const QString &value) override;
    void remove(const QString &name) override;

private:
    // A file that does not read whole is copied aside before anything can
    // be written over it.
    void keepDamagedFile();

    QSettings m_settings;
};

} // namespace vb
