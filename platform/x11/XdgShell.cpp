/*
 * Implements the desktop-shell service on freedesktop.org conventions. Addresses and files open
 * through QDesktopServices, and start-at-login is switched by writing or deleting one autostart
 * desktop entry in a folder fixed at construction. The Exec value of that entry is built in two
 * passes: quoteArgument applies the Exec quoting rules, then escapeString applies the desktop-file
 * string escapes. The order matters, because the second pass doubles the backslashes the first one
 * added.
 */
#include "platform/x11/XdgShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace vb {

namespace {

// Characters that oblige an Exec argument to be quoted.
constexpr QStringView kReserved = u" \t\n\"'\\><~|&;$*?#()`";

// Percent signs are doubled first so they cannot be read as field codes. An empty argument counts
// as reserved, so it still yields a quoted "" argument. Example: /opt/my app/vb is wrapped in
// double quotes because of its space.
QString quoteArgument(const QString &argument) {
    QString text = argument;
    text.replace(u'%', QStringLiteral("%%"));
    bool reserved = text.isEmpty();
    for (const QChar c : std::as_const(text))
        reserved = reserved || kReserved.contains(c);
    if (!reserved)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : std::as_const(text)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// Only a space in the first position becomes \s; spaces further in stay as they are.
QString escapeString(const QString &value) {
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

XdgShell::XdgShell()
    : XdgShell(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart")) {}

XdgShell::XdgShell(const QString &autostartDirectory)
    : m_directory(autostartDirectory) {}

QString XdgShell::entryPath() const {
    return m_directory + QStringLiteral("/vellumbox.desktop");
}

// Paths are tried before addresses: a leading slash or an existing file wins, so notes.txt in the
// working directory opens as that file. A one-letter scheme, as in C:..., is not taken as an
// address and falls through to fromUserInput.
bool XdgShell::open(const QString &addressOrPath) {
    if (addressOrPath.trimmed().isEmpty())
        return false;
    const QFileInfo file(addressOrPath);
    if (addressOrPath.startsWith(u'/') || file.exists())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    const QUrl url(addressOrPath, QUrl::TolerantMode);
    if (url.isValid() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url);
    const QUrl guessed = QUrl::fromUserInput(addressOrPath);
    return guessed.isValid() && QDesktopServices::openUrl(guessed);
}

bool XdgShell::startsAtLogin() {
    return QFileInfo::exists(entryPath());
}

QString XdgShell::execValue(const QString &program) {
    return escapeString(quoteArgument(program));
}

QByteArray XdgShell::desktopEntry(const QString &program) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Vellumbox\n"
                                        "Comment=Clipboard manager\n"
                                        "Exec=") +
                         execValue(program) +
                         QStringLiteral("\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

// Turning off succeeds when no entry exists. Turning on creates the folder if needed and writes
// through QSaveFile, so an existing entry is replaced only when commit succeeds, and a failed
// write leaves the old entry in place.
bool XdgShell::setStartAtLogin(bool on, const QString &command) {
    if (!on)
        return !QFileInfo::exists(entryPath()) || QFile::remove(entryPath());
    if (command.isEmpty() || !QDir().mkpath(m_directory))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(desktopEntry(command));
    return file.commit();
}

} // namespace vb
