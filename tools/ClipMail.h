#pragma once

#include "tools/MailAddressList.h"
#include "tools/MailMessage.h"

#include <optional>

namespace vb {

// The message "Send Clip by Email" sends: from and replying to the user's
// own address, to the recipients typed, with the subject "Vellumbox Clip",
// a short fixed body and the clip as its one attachment ("clip.rtf" for a
// clip shown as text, "clip.bmp" for a picture). Built afresh for each send.
class ClipMail {
public:
    static QString textAttachmentName() { return QStringLiteral("clip.rtf"); }
    static QString pictureAttachmentName() { return QStringLiteral("clip.bmp"); }

    static QString subject();
    static QString body();
    // Writes `bytes` as `fileName` ("clip.rtf" or "clip.bmp") into the data
    // directory, replacing an earlier one; nothing when it cannot be written.
    static std::optional<MailAttachment>
    writeAttachment(const QString &dataDirectory, const QString &fileName, const QByteArray &bytes);
    static MailMessage compose(const QString &sender, const MailRecipients &recipients,
                               const MailAttachment &attachment);
};

} // namespace vb
