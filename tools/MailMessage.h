#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vb {

// A file sent with a message; its bytes are read while the message is sent.
struct MailAttachment {
    QString path;
    // The name the recipient sees ("clip.rtf").
    QString fileName;
    QByteArray contentType;
};

// One message as the sender hands it to the SMTP client: every address has
// been checked (MailAddressList), so none holds a line break.
struct MailMessage {
    QString from;
    QString replyTo;
    // Envelope recipients, and the To header as typed.
    QStringList recipients;
    QString toHeader;
    QString subject;
    // Plain ASCII text, lines separated by "\r\n".
    QString body;
    MailAttachment attachment;
};

} // namespace vb
