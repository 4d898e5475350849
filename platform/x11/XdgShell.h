#pragma once

#include "platform/Shell.h"

#include <QByteArray>
#include <QString>

namespace vb {

// The desktop shell through freedesktop.org conventions: addresses and files
// open with the user's default handlers (QDesktopServices), and starting at
// login is an XDG autostart entry, vellumbox.desktop in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart by default).
class XdgShell final : public Shell {
public:
    // The user's autostart folder.
    XdgShell();
    // Another autostart folder (tests).
    explicit XdgShell(const QString &autostartDirectory);

    // An address with a scheme opens as it is; an existing or absolute path
    // becomes a file URL; anything else is read as a user would type it in
    // a browser ("www.example.org").
    bool open(const QString &addressOrPath) override;
    bool startsAtLogin() override;
    // `command` is the program to run, a path without arguments.
    bool setStartAtLogin(bool on, const QString &command) override;

    QString entryPath() const;

    // The Exec value that runs `program` with no arguments, quoted and
    // escaped as the Desktop Entry Specification requires: reserved
    // characters put the argument in double quotes with the double quote,
    // backtick, dollar and backslash escaped by a backslash, a percent sign
    // is doubled, and then the whole value gets the string escapes of a
    // desktop file (backslash, newline, tab, carriage return, leading space).
    static QString execValue(const QString &program);
    // The whole autostart entry for `program`.
    static QByteArray desktopEntry(const QString &program);

private:
    QString m_directory;
};

} // namespace vb
