#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace vb {

// One running copy per user. The first copy takes a lock file and listens on
// a local socket; a later copy finds the lock held, connects to the socket,
// sends the activation message and is told to exit. Nothing else passes
// between the copies.
//
// The lock file is what decides which copy runs (it is held until the
// object is destroyed, like a named mutex held until the process ends); the
// socket only carries the activation message. A lock left by a copy that
// crashed is recognised as stale and taken over, and a socket file such a
// copy left behind is removed before listening.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static const QByteArray &activationMessage();
    // "Vellumbox_Single_Instance" in the user's runtime directory, so every
    // user has an instance of their own.
    static QString defaultServerName();

    // serverName is a path for the socket; the lock file is that path with
    // ".lock" appended.
    explicit SingleInstance(const QString &serverName = defaultServerName(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first copy and it now listens for activation
    // messages. False: another copy runs and has been sent the activation
    // message (as far as it could be reached); the caller should exit without
    // showing anything. Call once.
    bool tryBecomePrimary();

    bool isPrimary() const { return m_server != nullptr; }
    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // The primary received the activation message from a later copy.
    void activationRequested();

private:
    void acceptConnections();
    bool sendActivation();

    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vb
