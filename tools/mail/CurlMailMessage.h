#pragma once

#include "tools/MailMessage.h"

#include <QString>

#include <curl/curl.h>

#include <memory>

namespace vb {

// The MIME form of a MailMessage as libcurl builds and sends it: a
// multipart/mixed message with the headers From, Reply-To, To, Subject and
// Date, a first part of type text/plain in 7bit holding the body, and the
// attachment in base64 under its file name. The attachment's bytes are read
// from its file while the message goes out, so a large picture is never
// held in memory whole.
//
// Owns the curl_mime tree and the header list; both must outlive the
// transfer they are handed to (attach()).
class CurlMailMessage {
public:
    CurlMailMessage(CURL *curl, const MailMessage &message);

    // False, with error() saying why, when the message could not be built
    // (the attachment file is missing or unreadable).
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The envelope recipients as libcurl takes them ("<someone@example.com>").
    curl_slist *recipients() const { return m_recipients.get(); }
    // Hands the message to `curl` for sending.
    void attach(CURL *curl) const;

private:
    struct MimeFree {
        void operator()(curl_mime *mime) const { curl_mime_free(mime); }
    };
    struct ListFree {
        void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    };
    using List = std::unique_ptr<curl_slist, ListFree>;

    static void append(List &list, const QByteArray &line);

    std::unique_ptr<curl_mime, MimeFree> m_mime;
    List m_headers;
    List m_recipients;
    QString m_error;
};

} // namespace vb
