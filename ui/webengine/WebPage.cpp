/*
 * Accepts data: addresses; others only when the allow callback approves them.
 */
#include "ui/webengine/WebPage.h"

namespace vb {

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool) {
    return url.scheme() == QLatin1String("data") || (m_allow && m_allow(url));
}

} // namespace vb
