#pragma once

#include "tools/MailMessage.h"
#include "tools/SmtpServerAddress.h"

#include <QString>

#include <functional>

namespace vb {

// Where and as whom to send: the "smtpserver", "smtpuser" and "smtppass"
// settings. An empty user means no authentication.
struct SmtpAccount {
    SmtpServerAddress server;
    QString user;
    QString password;
};

// Limits of one send, so a server that never answers or stalls cannot hold
// it forever; and the certificate authorities to trust (empty: the system's).
struct SmtpLimits {
    int connectTimeoutSeconds = 30;
    // The longest wait for any one reply of the server.
    int replyTimeoutSeconds = 60;
    // The longest time the message may go without a byte moving.
    int stallSeconds = 60;
    QString caFile;
};

// Sends one message over SMTP. Blocking; runs on any thread (SmtpSendJob
// runs it off the user-interface thread).
//
// The client lives in the mail module (SmtpSenderModule loads it on first
// use), so this class is all the program knows of it: it is defined in this
// header alone and passes only Qt and standard types.
//
// Credentials never travel in clear: the connection is upgraded with
// STARTTLS whenever the server offers it, and with a user name set it must
// be (or be TLS from the start, port 465), else nothing is sent. Server
// certificates are verified against the host name. The password is never
// part of a status text or a result.
class SmtpSender {
public:
    enum class Outcome {
        Sent,
        Cancelled,
        // A user name is set and the server offers no TLS: nothing was sent.
        NoEncryption,
        // The server's certificate could not be verified.
        BadCertificate,
        // Name resolution, connection, a refused login or command, a reply
        // timeout, a dropped connection.
        Failed,
        // The mail module could not be loaded: nothing was tried.
        Unavailable,
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        // The client's own description of a failure (never holds the
        // password), or why the module could not be loaded.
        QString detail;
    };

    // Called on the sending thread.
    struct Observer {
        // The client's own words as it goes: resolving, connecting, sending...
        std::function<void(const QString &text)> status;
        // Bytes of the message written so far, of `total` (0 until known).
        std::function<void(qint64 sent, qint64 total)> progress;
        // Polled about once a second and as data moves; true ends the send.
        std::function<bool()> cancelRequested;
    };

    SmtpSender() = default;
    SmtpSender(const SmtpSender &) = delete;
    SmtpSender &operator=(const SmtpSender &) = delete;
    virtual ~SmtpSender() = default;

    virtual Result send(const SmtpAccount &account, const MailMessage &message,
                        const SmtpLimits &limits, const Observer &observer) = 0;
};

// The mail module's one entry point ("vb_create_smtp_sender"): a new sender
// the caller owns, or nullptr.
using CreateSmtpSender = SmtpSender *(*)();

} // namespace vb
