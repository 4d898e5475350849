/*
 * Sends one MailMessage over SMTP with libcurl's easy interface. send creates a handle and builds
 * the CurlMailMessage. It then sets the URL, encryption, credentials, envelope and time limits,
 * and installs three callbacks that report through a Transfer on its stack. The transfer runs
 * synchronously, and the libcurl code is mapped to an SmtpSender outcome. Global libcurl setup
 * runs once per process, on the first construction. vb_create_smtp_sender is a plain C factory for
 * loading the module.
 */
#include "tools/mail/CurlSmtpSender.h"

#include "tools/mail/CurlMailMessage.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <mutex>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

struct EasyCleanup {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

void initialiseCurlOnce() {
    static std::once_flag once;
    // call_once runs curl_global_init a single time, however many senders are made and from
    // whichever thread constructs first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the libcurl callbacks reach.
struct Transfer {
    // A reference: a Transfer lives on send's stack and must not outlive the observer passed in.
    const SmtpSender::Observer &observer;
    // Both start at -1, so the first progress call always differs and reaches the observer.
    qint64 lastSent = -1;
    qint64 lastTotal = -1;

    void status(const QString &text) const {
        if (observer.status)
            observer.status(text);
    }
};

// Formats the address libcurl is about to connect to, with the port taken from network byte order;
// for example, "[::1]:465" for IPv6. Other families give an empty string.
QString addressText(const curl_sockaddr *address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&address->addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return u"%1:%2"_s.arg(QString::fromLatin1(text)).arg(ntohs(in->sin_port));
    }
    if (address->family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address->addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return u"[%1]:%2"_s.arg(QString::fromLatin1(text)).arg(ntohs(in6->sin6_port));
    }
    return {};
}

curl_socket_t openSocket(void *data, curlsocktype, curl_sockaddr *address) {
    static_cast<Transfer *>(data)->status(u"Connecting to %1"_s.arg(addressText(address)));
    // SOCK_CLOEXEC keeps the socket from being inherited by programs the process starts later.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int connected(void *data, char *, char *, int, int) {
    static_cast<Transfer *>(data)->status(u"Connected"_s);
    // Runs once the connection is up and before the first request; returning OK lets the transfer
    // go on.
    return CURL_PREREQFUNC_OK;
}

// The upload counters arrive as total and sent. A non-zero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK, which resultOf reports as Cancelled.
int transferInfo(void *data, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    auto *transfer = static_cast<Transfer *>(data);
    const SmtpSender::Observer &observer = transfer->observer;
    if (observer.cancelRequested && observer.cancelRequested())
        return 1;
    // The observer is called only when a counter changes. For example, lastSent -1 followed by
    // sent 512 posts "Sending message" once, then reports progress 512.
    if ((sent != transfer->lastSent || total != transfer->lastTotal) && observer.progress) {
        if (transfer->lastSent <= 0 && sent > 0)
            transfer->status(u"Sending message"_s);
        transfer->lastSent = sent;
        transfer->lastTotal = total;
        observer.progress(sent, total);
    }
    return 0;
}

SmtpSender::Result resultOf(CURLcode code, const char *errorText) {
    SmtpSender::Result result;
    // libcurl's error buffer is preferred because it is specific; the generic text for the code is
    // used when the buffer is empty. The detail is cleared on success.
    result.detail = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code));
    switch (code) {
    case CURLE_OK:
        result.outcome = SmtpSender::Outcome::Sent;
        result.detail.clear();
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        result.outcome = SmtpSender::Outcome::Cancelled;
        break;
    // With CURLUSESSL_ALL, this is the code when the server will not encrypt.
    case CURLE_USE_SSL_FAILED:
        result.outcome = SmtpSender::Outcome::NoEncryption;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        result.outcome = SmtpSender::Outcome::BadCertificate;
        break;
    default:
        result.outcome = SmtpSender::Outcome::Failed;
        break;
    }
    return result;
}

} // namespace

CurlSmtpSender::CurlSmtpSender() {
    initialiseCurlOnce();
}

SmtpSender::Result CurlSmtpSender::send(const SmtpAccount &account, const MailMessage &message,
                                        const SmtpLimits &limits, const Observer &observer) {
    Transfer transfer{observer};
    // The handle is cleaned up on every return path.
    std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
    if (!curl)
        return {Outcome::Failed, u"libcurl could not start a transfer"_s};
    CURL *easy = curl.get();
    CurlMailMessage mime(easy, message);
    if (!mime.isValid())
        return {Outcome::Failed, mime.error()};

    // libcurl writes its message here on failure. Zero-filling lets an untouched buffer read as
    // empty in resultOf.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = account.server.url().toUtf8();
    const QByteArray from = '<' + message.from.toUtf8() + '>';
    const QByteArray user = account.user.toUtf8();
    QByteArray password = account.password.toUtf8();
    const QByteArray caFile = limits.caFile.toLocal8Bit();

    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Any URL scheme other than these two is rejected by libcurl.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // libcurl then sends no signals and installs no handlers for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without a user name STARTTLS is still used when offered; with one the
    // connection must be encrypted before the login, or nothing is sent.
    curl_easy_setopt(easy, CURLOPT_USE_SSL,
                     account.user.isEmpty() && !account.server.implicitTls
                         ? static_cast<long>(CURLUSESSL_TRY)
                         : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    if (!account.user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, mime.recipients());
    mime.attach(easy);

    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(limits.replyTimeoutSeconds));
    // A transfer that stays below 1 byte per second for stallSeconds is aborted.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));

    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, connected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
    // libcurl calls transferInfo only while NOPROGRESS is 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    transfer.status(u"Resolving %1"_s.arg(account.server.host));
    // Blocks until the message is sent, fails or is cancelled by transferInfo.
    const CURLcode code = curl_easy_perform(easy);
    // The clear password lives no longer than the transfer.
    password.fill('\0');
    transfer.status(u"Disconnecting"_s);
    // Resetting here closes the connection between the two status lines.
    curl.reset();
    transfer.status(u"Disconnected"_s);
    return resultOf(code, errorText);
}

} // namespace vb

// C linkage lets the symbol be found by name after loading; the caller owns the returned sender.
extern "C" Q_DECL_EXPORT vb::SmtpSender *vb_create_smtp_sender() {
    return new vb::CurlSmtpSender;
}
