#pragma once

#include "tools/AddressHistory.h"
#include "tools/MailMessage.h"
#include "tools/SmtpSender.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace vb {

class SmtpSendJob;

// What "Send Clip by Email" hands its dialog: the settings it sends with,
// where the address history lives, and how the clip's attachment file is
// written (each send writes it afresh).
struct SendClipSetup {
    QString dataDirectory;
    // "email": From and Reply-To.
    QString sender;
    // "smtpserver", "smtpuser", "smtppass".
    QString server;
    QString user;
    QString password;
    SmtpLimits limits;
    // The mail module; empty for where the program finds it.
    QString mailModule;
    // Writes "clip.rtf" or "clip.bmp" into the data directory; nothing when
    // the file could not be written.
    std::function<std::optional<MailAttachment>()> writeAttachment;
};

// "Send Clip to Email Recipient": an address box that remembers the
// addresses used ("_emails"), Send and Cancel, a status line and a progress
// bar. Each Send builds one message afresh (the clip as its one
// attachment) and sends it off the user-interface thread, so the window and
// the capture go on while the server works; the status line shows the
// client's steps and ends with "All Done!" or "Unable to Connect". The
// dialog stays open after a send until the user closes it. While a send
// runs, Cancel ends it instead of closing the dialog.
//
// Addresses are checked before anything is written or sent: a line break
// (which would add a header or an SMTP command) or anything else that is not
// an address list is refused with the reason on the status line.
class SendClipDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SendClipDialog(SendClipSetup setup, QWidget *parent = nullptr);
    ~SendClipDialog() override;

    static QString caption() { return QStringLiteral("Send Clip to Email Recipient"); }
    static QString doneText() { return QStringLiteral("All Done!"); }
    static QString failedText() { return QStringLiteral("Unable to Connect"); }

    QString statusText() const;
    bool isSending() const;

    void send();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadAddresses();
    void setStatus(const QString &text);
    void sendFinished(SmtpSender::Outcome outcome, const QString &detail);

    SendClipSetup m_setup;
    AddressHistory m_history;
    QComboBox *m_addressBox = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    SmtpSendJob *m_job = nullptr;
};

} // namespace vb
