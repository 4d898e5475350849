#pragma once

#include "tools/SmtpSender.h"

#include <QString>

#include <memory>

namespace vb {

// Finds and loads the mail module, which holds the SMTP client and the
// libraries it needs, the first time a clip is sent; a run that never sends
// never maps them. The module stays loaded for the rest of the run.
class SmtpSenderModule {
public:
    // Beside the program (a build tree), then in the installed program's
    // library folder, then where this build put it (test programs).
    static QString defaultPath();

    // A sender from the module at `path` (defaultPath() when empty), or
    // nullptr with `error` saying why: no such file, not a module, or no
    // entry point. Safe to call on any thread.
    static std::unique_ptr<SmtpSender> createSender(const QString &path = {},
                                                    QString *error = nullptr);
};

} // namespace vb
