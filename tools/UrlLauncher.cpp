/*
 * Sends a clip's address to the web tab or to the desktop's handler. The address is trimmed first.
 * When the web-tab route is on, it goes to the tab without a scheme check. Otherwise isOpenable
 * must accept it before the shell is asked to open it.
 */
#include "tools/UrlLauncher.h"

#include "platform/Shell.h"

#include <QUrl>

namespace vb {

using namespace Qt::StringLiterals;

UrlLauncher::UrlLauncher(Shell &shell)
    : m_shell(shell) {}

UrlLauncher::Outcome UrlLauncher::launchUrl(const QString &address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return Outcome::Refused;
    // Both the setting and a navigator are needed; if either is missing, the desktop route below
    // is taken.
    if (m_launchInWebTab && m_webTab) {
        m_webTab(trimmed);
        return Outcome::InWebTab;
    }
    if (!isOpenable(trimmed))
        return Outcome::Refused;
    return m_shell.open(trimmed) ? Outcome::Opened : Outcome::NoHandler;
}

bool UrlLauncher::isOpenable(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1 || scheme == "ftp"_L1)
        return !url.host().isEmpty();
    if (scheme == "mailto"_L1)
        return !url.path().isEmpty();
    if (scheme == "file"_L1)
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    return false;
}

QString UrlLauncher::refusedMessage(const QString &address) {
    // The address is cut to 200 characters so a pasted blob cannot swell the message.
    return u"\"%1\" is not opened: only web (http, https, ftp), mail and file addresses are."_s.arg(
        address.trimmed().left(200));
}

} // namespace vb
