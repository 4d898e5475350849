/*
 * Lets a page follow only addresses the tab may open, plus data: addresses.
 */
#include "ui/WebPage.h"

#include "ui/WebBrowserTab.h"

namespace vb {

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool) {
    return WebBrowserTab::isAllowedAddress(url) || url.scheme() == QLatin1String("data");
}

} // namespace vb
