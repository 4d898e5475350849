/*
 * Supplies the parts of the clip e-mail: a fixed subject and body, an attachment file written into
 * the data directory, and compose(), which gathers sender, parsed recipients and that attachment
 * into one MailMessage that writeAttachment() must feed first.
 */
#include "tools/ClipMail.h"

#include "tools/ProductLinks.h"

#include <QDir>
#include <QSaveFile>

namespace vb {

using namespace Qt::StringLiterals;

QString ClipMail::subject() {
    return u"Vellumbox Clip"_s;
}

QString ClipMail::body() {
    // The same first line for every kind of clip.
    return u"Vellumbox Image Clip Attached ... \r\n"
           u"\r\n"
           u"\r\n"
           u"A clipping sent directly from Vellumbox - the clipboard manager "
           u"that keeps everything you copy. Available from "_s +
           ProductLinks::productSite() + u"\r\n\r\n"_s;
}

std::optional<MailAttachment> ClipMail::writeAttachment(const QString &dataDirectory,
                                                        const QString &fileName,
                                                        const QByteArray &bytes) {
    const QString path = QDir(dataDirectory).filePath(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open, short write or failed commit leaves any earlier attachment as it was and yields
    // nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    // The test is case-sensitive: only a name ending in lowercase ".rtf" is typed as RTF, any
    // other as a BMP image.
    const QByteArray type = fileName.endsWith(u".rtf"_s) ? "application/rtf" : "image/bmp";
    return MailAttachment{path, fileName, type};
}

MailMessage ClipMail::compose(const QString &sender, const MailRecipients &recipients,
                              const MailAttachment &attachment) {
    MailMessage message;
    message.from = sender;
    message.replyTo = sender;
    message.recipients = recipients.addresses;
    message.toHeader = recipients.header;
    message.subject = subject();
    message.body = body();
    message.attachment = attachment;
    return message;
}

} // namespace vb
