#pragma once

#include "tools/SmtpSender.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace vb {

// One send at a time, off the user-interface thread: start() hands the
// message to a sender from the mail module (loaded there on the first send,
// so a slow disk never holds the window) on a thread of its own and returns
// at once; the client's status texts, the progress and the result come back
// as signals on the thread that owns the job, so the window, the capture and
// the hotkeys go on working while a slow server takes its time. cancel() ends
// the send at the client's next progress check (within about a second).
// When the module cannot be loaded the send finishes as Unavailable, with
// the loader's reason as its detail.
//
// Destroying the job cancels a send still running and waits for its thread.
class SmtpSendJob final : public QObject {
    Q_OBJECT
public:
    explicit SmtpSendJob(QObject *parent = nullptr);
    ~SmtpSendJob() override;

    // False when a send is still running.
    bool start(const SmtpAccount &account, const MailMessage &message, const SmtpLimits &limits);
    void cancel();
    bool isRunning() const { return m_thread.joinable(); }
    // The mail module to load; empty (the default) for where the program
    // finds it (SmtpSenderModule::defaultPath()).
    void setModulePath(const QString &path) { m_modulePath = path; }

Q_SIGNALS:
    void statusChanged(const QString &text);
    void progressed(qint64 sent, qint64 total);
    void finished(vb::SmtpSender::Outcome outcome, const QString &detail);

private:
    void finish(const SmtpSender::Result &result);

    QString m_modulePath;
    std::thread m_thread;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

} // namespace vb
