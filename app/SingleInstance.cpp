#include "app/SingleInstance.h"

#include "app/CommandFrame.h"
#include "app/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QThread>

namespace vb {

namespace {

// A later copy may start while the first holds the lock but is not yet
// listening; it keeps trying to reach the socket this long.
constexpr int kConnectWindowMs = 3000;
constexpr int kConnectAttemptMs = 200;
constexpr int kWriteTimeoutMs = 1000;

} // namespace

const QByteArray &SingleInstance::activationMessage() {
    static const QByteArray message = QByteArrayLiteral("Vellumbox_Activate_Message");
    return message;
}

QString SingleInstance::defaultServerName() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Vellumbox_Single_Instance");
}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(serverName)
    , m_lock(serverName + QStringLiteral(".lock")) {
    m_lock.setStaleLockTime(0); // stale only when its owner is gone
}

SingleInstance::~SingleInstance() {
    m_server.reset(); // removes the socket before the lock is released
}

bool SingleInstance::tryBecomePrimary() {
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            sendActivation();
            return false;
        }
        // The lock file cannot be made at all (no runtime directory): run
        // without the single-instance guard rather than not at all.
        return true;
    }
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock means no live copy owns a socket of this name: one
    // that exists was left by a copy that crashed.
    QLocalServer::removeServer(m_serverName);
    if (!server->listen(m_serverName))
        return true; // still the only copy; it just cannot be activated
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_server = std::move(server);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!PeerCredentials::isSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Two bytes tell a command frame from the activation message.
            const QByteArray head = socket->peek(CommandFrame::kMagicSize);
            if (head.size() >= 2 && CommandFrame::startsLikeFrame(head)) {
                socket->disconnect(this);
                disconnect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                if (isSignalConnected(
                        QMetaMethod::fromSignal(&SingleInstance::commandConnection))) {
                    Q_EMIT commandConnection(socket);
                } else {
                    socket->abort();
                    socket->deleteLater();
                }
                return;
            }
            // The message is tiny but may still arrive in pieces; a copy that
            // sends anything else is ignored once it sent too much.
            const QByteArray &message = activationMessage();
            if (socket->bytesAvailable() < message.size())
                return;
            const QByteArray received = socket->readAll();
            socket->disconnectFromServer();
            if (received.startsWith(message))
                Q_EMIT activationRequested();
        });
    }
}

bool SingleInstance::sendActivation() {
    const QDeadlineTimer deadline(kConnectWindowMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(kConnectAttemptMs))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kConnectAttemptMs / 4);
    }
    socket.write(activationMessage());
    const bool written = socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return written;
}

} // namespace vb
