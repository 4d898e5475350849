/*
 * Checks which addresses the launcher accepts and where an accepted one goes. isOpenable decides
 * from the address alone. launchUrl trims the address, then hands it either to the simulated
 * shell, which records it, or to a web-tab callback when that option is both chosen and set. The
 * tests read results through the returned Outcome and through the shell's record of opened
 * addresses.
 */
#include "tools/UrlLauncher.h"

#include "platform/sim/SimShell.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;
using Outcome = UrlLauncher::Outcome;

TEST(UrlLauncher, OpensOnlyWebMailAndFileAddresses) {
    const struct {
        const char *address;
        bool openable;
    } cases[] = {
        {"http://example.com/a?b=1", true},
        {"  https://example.com/  ", true},
        {"ftp://ftp.example.com/pub", true},
        {"mailto:someone@example.com", true},
        {"file:///home/user/notes.txt", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"http://", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"steam://run/1", false},
        {"www.example.com", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlLauncher::isOpenable(QString::fromUtf8(c.address)), c.openable) << c.address;
}

TEST(UrlLauncher, HandsAllowedAddressesToTheShellAndRefusesTheRest) {
    SimShell shell;
    UrlLauncher launcher(shell);
    EXPECT_EQ(launcher.launchUrl(u" http://example.com/page "_s), Outcome::Opened);
    EXPECT_EQ(launcher.launchUrl(u"steam://run/1"_s), Outcome::Refused);
    EXPECT_EQ(launcher.launchUrl(QString()), Outcome::Refused);
    // Only the first address reached the shell, and it arrived trimmed; the two refused calls left
    // nothing behind.
    EXPECT_EQ(shell.opened(), QStringList{u"http://example.com/page"_s});
}

TEST(UrlLauncher, UsesTheWebTabOnlyWhenChosenAndPresent) {
    SimShell shell;
    UrlLauncher launcher(shell);
    QStringList navigated;
    launcher.setLaunchInWebTab(true);
    // No web tab: the setting counts as off.
    EXPECT_EQ(launcher.launchUrl(u"http://a.example/"_s), Outcome::Opened);
    launcher.setWebTab([&](const QString &address) { navigated << address; });
    EXPECT_EQ(launcher.launchUrl(u"http://b.example/"_s), Outcome::InWebTab);
    EXPECT_EQ(navigated, QStringList{u"http://b.example/"_s});
    // The first address, sent before any web tab existed, went to the shell, and the second went
    // only to the callback.
    EXPECT_EQ(shell.opened(), QStringList{u"http://a.example/"_s});
}

} // namespace
} // namespace vb
