#pragma once

#include "platform/Shell.h"

#include <QStringList>

namespace vb {

// The simulated shell: records what the program opens and keeps the
// start-at-login entry in memory.
class SimShell final : public Shell {
public:
    // Records the address; false (still recorded) when opening is set to fail.
    bool open(const QString &addressOrPath) override;
    bool startsAtLogin() override { return m_startsAtLogin; }
    bool setStartAtLogin(bool on, const QString &command) override;

    const QStringList &opened() const { return m_opened; }
    // The command of the start-at-login entry; empty when there is none.
    QString startAtLoginCommand() const { return m_command; }
    void setOpenFails(bool fails) { m_openFails = fails; }
    void setStartAtLoginFails(bool fails) { m_startAtLoginFails = fails; }

private:
    QStringList m_opened;
    QString m_command;
    bool m_startsAtLogin = false;
    bool m_openFails = false;
    bool m_startAtLoginFails = false;
};

} // namespace vb
