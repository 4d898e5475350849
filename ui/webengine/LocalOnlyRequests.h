#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace vb {

// Refuses every request that would leave the page itself (network, files):
// only the page's own data, about: and blob: content loads. Installed on
// the profile that shows clip text as HTML, which is untrusted.
class LocalOnlyRequests final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

} // namespace vb
