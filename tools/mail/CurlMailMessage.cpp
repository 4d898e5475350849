/*
 * Turns a MailMessage into libcurl structures. The constructor fills the header list and the
 * envelope recipient list, then builds a MIME tree: a body part and a file-backed attachment part.
 * attach hands the headers and the tree to an easy handle. Construction stops at the first
 * attachment problem and sets m_error, so callers check isValid before sending.
 */
#include "tools/mail/CurlMailMessage.h"

#include <QDateTime>
#include <QFileInfo>

namespace vb {

using namespace Qt::StringLiterals;

CurlMailMessage::CurlMailMessage(CURL *curl, const MailMessage &message)
    : m_mime(curl_mime_init(curl)) {
    append(m_headers, "From: " + message.from.toUtf8());
    append(m_headers, "Reply-To: " + message.replyTo.toUtf8());
    append(m_headers, "To: " + message.toHeader.toUtf8());
    append(m_headers, "Subject: " + message.subject.toUtf8());
    // RFC 2822 dates are plain ASCII, so Latin-1 loses nothing.
    append(m_headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    for (const QString &recipient : message.recipients)
        append(m_recipients, '<' + recipient.toUtf8() + '>');

    curl_mimepart *text = curl_mime_addpart(m_mime.get());
    const QByteArray body = message.body.toLatin1();
    // curl_mime_data copies the bytes, so the local `body` may be destroyed before sending.
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain");
    curl_mime_encoder(text, "7bit");

    const MailAttachment &attachment = message.attachment;
    // The check happens here so an unreadable attachment is reported by its file name before any
    // connection is made.
    if (!QFileInfo(attachment.path).isReadable()) {
        m_error = u"The attachment %1 cannot be read."_s.arg(attachment.fileName);
        return;
    }
    curl_mimepart *file = curl_mime_addpart(m_mime.get());
    if (curl_mime_filedata(file, QFile::encodeName(attachment.path).constData()) != CURLE_OK) {
        m_error = u"The attachment %1 cannot be read."_s.arg(attachment.fileName);
        return;
    }
    curl_mime_filename(file, attachment.fileName.toUtf8().constData());
    curl_mime_type(file, attachment.contentType.constData());
    curl_mime_encoder(file, "base64");
}

// curl_slist_append returns null on allocation failure and leaves the list alone. Otherwise it
// returns the head: the same pointer, or a new one when the list was empty. release drops
// ownership without freeing; without it, reset with that same head would free the list that was
// just grown.
void CurlMailMessage::append(List &list, const QByteArray &line) {
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw std::bad_alloc();
    // curl_slist_append returns the same head once the list exists.
    list.release();
    list.reset(grown);
}

void CurlMailMessage::attach(CURL *curl) const {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, m_mime.get());
}

} // namespace vb
