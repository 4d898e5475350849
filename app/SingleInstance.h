#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace vb {

// One running copy per user. The first copy takes a lock file and listens on
// a local socket; a later copy finds the lock held, connects to the socket,
// sends the activation message and is told to exit. The same socket carries
// the command line's requests (`vellumbox --list` ...): a connection that
// opens with a command frame is handed on as it is (commandConnection).
//
// The socket is made for the user alone (in the user's runtime directory,
// with owner-only permissions), and a connection from a process of another
// user is closed unread whatever the file's permissions say.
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
    // A connection that opens with a command frame; the receiver takes the
    // socket over (it has been read from only by peeking). Without a
    // receiver the connection is closed.
    void commandConnection(QLocalSocket *socket);

private:
    void acceptConnections();
    bool sendActivation();

    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vb
