#include "tools/SmtpSendJob.h"

#include "tools/SmtpSenderModule.h"

namespace vb {

SmtpSendJob::SmtpSendJob(QObject *parent)
    : QObject(parent) {}

SmtpSendJob::~SmtpSendJob() {
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

bool SmtpSendJob::start(const SmtpAccount &account, const MailMessage &message,
                        const SmtpLimits &limits) {
    if (m_thread.joinable())
        return false;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    // The thread reports through queued calls on this object: they run on
    // its thread, and are dropped if the object is gone by then (the
    // destructor waits for the thread, so none can be posted after that).
    m_thread =
        std::thread([this, account, message, limits, cancel = m_cancel, modulePath = m_modulePath] {
            SmtpSender::Observer observer;
            observer.status = [this](const QString &text) {
                QMetaObject::invokeMethod(
                    this, [this, text] { Q_EMIT statusChanged(text); }, Qt::QueuedConnection);
            };
            observer.progress = [this](qint64 sent, qint64 total) {
                QMetaObject::invokeMethod(
                    this, [this, sent, total] { Q_EMIT progressed(sent, total); },
                    Qt::QueuedConnection);
            };
            observer.cancelRequested = [cancel] { return cancel->load(); };
            QString loadError;
            const std::unique_ptr<SmtpSender> sender =
                SmtpSenderModule::createSender(modulePath, &loadError);
            const SmtpSender::Result result =
                sender ? sender->send(account, message, limits, observer)
                       : SmtpSender::Result{SmtpSender::Outcome::Unavailable, loadError};
            QMetaObject::invokeMethod(
                this, [this, result] { finish(result); }, Qt::QueuedConnection);
        });
    return true;
}

void SmtpSendJob::cancel() {
    if (m_cancel)
        m_cancel->store(true);
}

void SmtpSendJob::finish(const SmtpSender::Result &result) {
    // The thread posted this as its last act; it is ending or has ended.
    if (m_thread.joinable())
        m_thread.join();
    Q_EMIT finished(result.outcome, result.detail);
}

} // namespace vb
