/*
 * Stores named string values in a hash. value gives a null QString for a name that was never set
 * or has been removed.
 */
#include "platform/sim/SimSettingsKey.h"

namespace vb {

QString SimSettingsKey::value(const QString &name) {
    return m_values.value(name);
}

void SimSettingsKey::setValue(const QString &name, const QString &value) {
    m_values.insert(name, value);
}

void SimSettingsKey::remove(const QString &name) {
    m_values.remove(name);
}

} // namespace vb
