#pragma once

#include <QString>

#include <functional>

namespace vb {

class Shell;

// Opens a clip's address: in the program's own web tab when the user chose
// that ("URLLaunch" 1) and the tab exists, otherwise with the desktop's
// handler for it.
//
// Addresses come from copied pages and clip text, so they are outside input:
// only web, mail and local-file addresses are handed to the desktop. Any
// other scheme (a custom handler that starts a program, "javascript:",
// "data:") or a bare word is refused and reported, never opened.
class UrlLauncher {
public:
    enum class Outcome {
        InWebTab,  // handed to the web tab
        Opened,    // the desktop's handler took it
        NoHandler, // allowed, but no handler took it
        Refused,   // empty, or a scheme that is not opened
    };

    explicit UrlLauncher(Shell &shell);

    // The web tab's navigation, set while the tab exists; empty otherwise
    // (then "URLLaunch" counts as 0).
    void setWebTab(std::function<void(const QString &address)> navigate) {
        m_webTab = std::move(navigate);
    }
    // "URLLaunch": true opens addresses in the web tab.
    void setLaunchInWebTab(bool on) { m_launchInWebTab = on; }

    Outcome launchUrl(const QString &address);

    // Whether `address` may be handed to the desktop's handler.
    static bool isOpenable(const QString &address);
    // The message shown for a refused address.
    static QString refusedMessage(const QString &address);

private:
    Shell &m_shell;
    std::function<void(const QString &)> m_webTab;
    bool m_launchInWebTab = false;
};

} // namespace vb
