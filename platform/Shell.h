#pragma once

#include <QString>

namespace vb {

// The desktop shell: opening things with their handlers, starting at login.
class Shell {
public:
    Shell() = default;
    virtual ~Shell() = default;
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    // Opens an address or a file with the user's handler for it; false when
    // no handler took it.
    virtual bool open(const QString &addressOrPath) = 0;
    // Whether the start-at-login entry exists.
    virtual bool startsAtLogin() = 0;
    // Creates the entry running `command`, or removes it; false on failure.
    virtual bool setStartAtLogin(bool on, const QString &command) = 0;
};

} // namespace vb
