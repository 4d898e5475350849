#pragma once

#include <QString>

namespace vb {

// The per-user settings key kept outside the database (the place of the
// registry's Software\Torvex\Vellumbox\Settings). Values are text.
class SettingsKey {
public:
    SettingsKey() = default;
    virtual ~SettingsKey() = default;
    SettingsKey(const SettingsKey &) = delete;
    SettingsKey &operator=(const SettingsKey &) = delete;

    // Empty when not set.
    virtual QString value(const QString &name) = 0;
    virtual void setValue(const QString &name, const QString &value) = 0;
    virtual void remove(const QString &name) = 0;
};

} // namespace vb
