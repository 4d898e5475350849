/*
 * Records every open, whether it fails or not. A failing setStartAtLogin changes nothing, and
 * switching the entry off clears its command.
 */
#include "platform/sim/SimShell.h"

namespace vb {

bool SimShell::open(const QString &addressOrPath) {
    m_opened.append(addressOrPath);
    return !m_openFails;
}

bool SimShell::setStartAtLogin(bool on, const QString &command) {
    if (m_startAtLoginFails)
        return false;
    m_startsAtLogin = on;
    m_command = on ? command : QString();
    return true;
}

} // namespace vb
