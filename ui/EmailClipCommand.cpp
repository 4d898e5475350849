/*
 * Runs the send-clip-by-email command. When the held sender address or SMTP server is empty it
 * shows a message and stops. Otherwise it builds the SendClipDialog setup from the held mail
 * settings, together with a callback that writes the attachment. That callback reads the selected
 * clip at the time it is called, not when the dialog opens.
 */
#include "ui/EmailClipCommand.h"

#include "core/Core.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/RtfWriter.h"
#include "store/StoreError.h"
#include "tools/ClipMail.h"
#include "ui/ClipListController.h"
#include "ui/ClipViewer.h"
#include "ui/SendClipDialog.h"

#include <QMessageBox>
#include <QTextEdit>

namespace vb {

using namespace Qt::StringLiterals;

QString EmailClipCommand::missingSettingsText() {
    return u"You need to set your email address and SMTP server in Settings \r\nbefore you can "
           u"send email.  Select Tools/Options and then Internet."_s;
}

void EmailClipCommand::run() {
    const HeldSettings &held = m_core.held();
    if (held.email.isEmpty() || held.smtpServer.isEmpty()) {
        // The injected hook is used when set, otherwise a standard information box.
        if (m_showInformation)
            m_showInformation(m_parent, missingSettingsText());
        else
            QMessageBox::information(m_parent, u"Vellumbox"_s, missingSettingsText());
        return;
    }
    const QString dataDirectory = m_core.dataDirectory();
    SendClipSetup setup{
        .dataDirectory = dataDirectory,
        .sender = held.email,
        .server = held.smtpServer,
        .user = held.smtpUser,
        .password = held.smtpPassword,
        .limits = {},
        .mailModule = {},
        .writeAttachment = {},
    };
    // The directory is captured by value; the dialog runs and closes inside run(), so `this` is
    // still alive whenever it calls back.
    setup.writeAttachment = [this, dataDirectory]() -> std::optional<MailAttachment> {
        const std::optional<ViewerClip> clip = m_clipList.selectedClip();
        if (!clip)
            return std::nullopt;
        const std::optional<ClipType> type = clipTypeFromName(clip->type);
        // An unknown type name gives an empty optional, so the clip takes the text path below.
        if (type == ClipType::Bitmap || type == ClipType::Metafile) {
            QByteArray picture;
            // A store failure or an empty payload yields no attachment rather than an error.
            try {
                picture = m_core.store().readPayload(clip->id);
            } catch (const StoreError &) {
                return std::nullopt;
            }
            if (picture.isEmpty())
                return std::nullopt;
            return ClipMail::writeAttachment(dataDirectory, ClipMail::pictureAttachmentName(),
                                             picture);
        }
        // Text and all other clips attach the viewer editor's current document written as RTF.
        return ClipMail::writeAttachment(dataDirectory, ClipMail::textAttachmentName(),
                                         RtfWriter::write(*m_viewer.editor()->document()));
    };
    SendClipDialog dialog(std::move(setup), m_parent);
    dialog.exec();
}

} // namespace vb
