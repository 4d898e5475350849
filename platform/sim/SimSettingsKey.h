/*
 * Declares a settings key held in memory. contains lets a test tell a stored empty value from a
 * name that was never set, which value alone cannot do.
 */
#pragma once

#include "platform/SettingsKey.h"

#include <QHash>

namespace vb {

// The settings key in memory.
class SimSettingsKey final : public SettingsKey {
public:
    QString value(const QString &name) override;
    void setValue(const QString &name, const QString &value) override;
    void remove(const QString &name) override;

    bool contains(const QString &name) const { return m_values.contains(name); }

private:
    QHash<QString, QString> m_values;
};

} // namespace vb
