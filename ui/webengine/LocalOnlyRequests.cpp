/*
 * Blocks every request whose scheme is not data, about or blob, so untrusted HTML loads only its
 * own content.
 */
#include "ui/webengine/LocalOnlyRequests.h"

namespace vb {

void LocalOnlyRequests::interceptRequest(QWebEngineUrlRequestInfo &info) {
    const QString scheme = info.requestUrl().scheme();
    const bool own = scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
                     scheme == QLatin1String("blob");
    info.block(!own);
}

} // namespace vb
