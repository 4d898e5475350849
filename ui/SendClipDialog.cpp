/*
 * Builds the address box, buttons, progress bar and status line, then drives one SmtpSendJob.
 * send() checks the typed addresses, updates the history, checks the server setting and the
 * sender, writes the attachment, composes the message and starts the job; the job's signals then
 * feed the status line, the bar and sendFinished(). Send stays disabled from start() until the job
 * reports finished, while Cancel stays enabled so reject() can cancel the running job. Each
 * showing of the dialog resets the buttons and the status and refills the address list.
 */
#include "ui/SendClipDialog.h"

#include "tools/ClipMail.h"
#include "tools/MailAddressList.h"
#include "tools/SmtpSendJob.h"
#include "tools/SmtpServerAddress.h"
#include "ui/DialogPlacement.h"
#include "ui/HelpTopics.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

constexpr int kVisibleRows = 8;

// Turns a finished job's outcome into the status text. detail is used only for Unavailable;
// Failed, like any value not listed, gives the bare failedText().
QString outcomeText(SmtpSender::Outcome outcome, const QString &detail) {
    switch (outcome) {
    case SmtpSender::Outcome::Sent:
        return SendClipDialog::doneText();
    case SmtpSender::Outcome::Cancelled:
        return u"Cancelled"_s;
    case SmtpSender::Outcome::NoEncryption:
        return SendClipDialog::failedText() +
               u": the server offers no encryption, so the user name and password were not sent"_s;
    case SmtpSender::Outcome::BadCertificate:
        return SendClipDialog::failedText() + u": the server's certificate could not be verified"_s;
    case SmtpSender::Outcome::Unavailable:
        return SendClipDialog::failedText() +
               u": e-mail cannot be sent, its module could not be loaded ("_s + detail + u')';
    case SmtpSender::Outcome::Failed:
        break;
    }
    return SendClipDialog::failedText();
}

} // namespace

SendClipDialog::SendClipDialog(SendClipSetup setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(std::move(setup))
    , m_history(QDir(m_setup.dataDirectory).filePath(u"_emails"_s),
                AddressHistory::Match::Anywhere) {
    setObjectName(u"sendClipDialog"_s);
    setWindowTitle(caption());
    setHelpTopic(this, HelpTopic::Email);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto *label = new QLabel(u"Send to this email address :"_s);
    m_addressBox = new QComboBox;
    m_addressBox->setObjectName(u"addressBox"_s);
    m_addressBox->setEditable(true);
    // The box itself never adds typed addresses to the list; only a successful parse in send()
    // adds them to the history.
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_addressBox->setMaxVisibleItems(kVisibleRows);
    m_addressBox->setMinimumContentsLength(32);
    // Typed text completes from the list by prefix.
    m_addressBox->completer()->setCompletionMode(QCompleter::InlineCompletion);
    m_addressBox->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    label->setBuddy(m_addressBox);

    m_sendButton = new QPushButton(u"Send"_s);
    m_sendButton->setObjectName(u"sendButton"_s);
    m_sendButton->setDefault(true);
    m_cancelButton = new QPushButton(u"Cancel"_s);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    connect(m_sendButton, &QPushButton::clicked, this, &SendClipDialog::send);
    connect(m_cancelButton, &QPushButton::clicked, this, &SendClipDialog::reject);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"progressBar"_s);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_statusBar = new QStatusBar;
    m_statusBar->setSizeGripEnabled(false);
    m_status = new QLabel;
    m_status->setObjectName(u"statusText"_s);
    m_statusBar->addWidget(m_status, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_sendButton);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_addressBox);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_statusBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_job = new SmtpSendJob(this);
    m_job->setModulePath(m_setup.mailModule);
    connect(m_job, &SmtpSendJob::statusChanged, this, &SendClipDialog::setStatus);
    connect(m_job, &SmtpSendJob::progressed, this, [this](qint64 sent, qint64 total) {
        // The bar counts kilobytes so a large picture stays inside int.
        if (total > 0)
            m_progress->setMaximum(static_cast<int>(qMax<qint64>(1, (total + 1023) / 1024)));
        m_progress->setValue(static_cast<int>(qMin<qint64>(sent / 1024, m_progress->maximum())));
    });
    connect(m_job, &SmtpSendJob::finished, this,
            [this](SmtpSender::Outcome outcome, const QString &detail) {
                sendFinished(outcome, detail);
            });
}

SendClipDialog::~SendClipDialog() = default;

QString SendClipDialog::statusText() const {
    return m_status->text();
}

bool SendClipDialog::isSending() const {
    return m_job->isRunning();
}

void SendClipDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnParentOrScreen(*this);
    m_sendButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    setStatus({});
    reloadAddresses();
}

void SendClipDialog::reloadAddresses() {
    // clear() also empties the edit text, so the typed text is saved and put back after the list
    // is refilled; index -1 keeps any entry from being selected over it.
    const QString typed = m_addressBox->currentText();
    m_addressBox->clear();
    m_addressBox->addItems(m_history.entries());
    m_addressBox->setCurrentIndex(-1);
    m_addressBox->setEditText(typed);
}

void SendClipDialog::setStatus(const QString &text) {
    m_status->setText(text);
}

void SendClipDialog::send() {
    // A second Send while a job runs is ignored; the button is disabled during that time as well.
    if (isSending())
        return;
    m_progress->setValue(0);
    setStatus({});
    const QString typed = m_addressBox->currentText();
    QString problem;
    // Addresses are parsed before anything else, so a bad list writes no file, leaves the history
    // unchanged and shows the reason from parse.
    const std::optional<MailRecipients> recipients = MailAddressList::parse(typed, &problem);
    if (!recipients) {
        setStatus(problem);
        return;
    }
    // The trimmed text is stored as typed, including the whole list; the box is refilled only when
    // add() returns true.
    if (m_history.add(typed.trimmed()))
        reloadAddresses();

    const std::optional<SmtpServerAddress> server = SmtpServerAddress::parse(m_setup.server);
    // A server setting that does not parse, or a sender that is not a valid address, shows only
    // the bare failedText().
    if (!server || !MailAddressList::isValidAddress(m_setup.sender.trimmed())) {
        setStatus(failedText());
        return;
    }
    // A missing writeAttachment callback is treated like a file that could not be written.
    const std::optional<MailAttachment> attachment =
        m_setup.writeAttachment ? m_setup.writeAttachment() : std::nullopt;
    if (!attachment) {
        setStatus(u"The clip could not be written to a file in the data folder."_s);
        return;
    }
    const MailMessage message =
        ClipMail::compose(m_setup.sender.trimmed(), *recipients, *attachment);
    const SmtpAccount account{*server, m_setup.user, m_setup.password};
    m_sendButton->setEnabled(false);
    m_job->start(account, message, m_setup.limits);
}

void SendClipDialog::sendFinished(SmtpSender::Outcome outcome, const QString &detail) {
    if (outcome == SmtpSender::Outcome::Sent)
        m_progress->setValue(m_progress->maximum());
    setStatus(outcomeText(outcome, detail));
    m_sendButton->setEnabled(true);
}

void SendClipDialog::reject() {
    // Cancel during a send ends the send; the dialog stays for another try.
    if (isSending()) {
        m_job->cancel();
        return;
    }
    // Otherwise the dialog closes as usual; Escape reaches reject() the same way.
    QDialog::reject();
}

} // namespace vb
