#include "app/CommandServer.h"

#include "app/CommandHandler.h"

#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace vb {

struct CommandServer::Connection {
    explicit Connection(QLocalSocket *socket)
        : socket(socket)
        , reader(CommandRequest::kMaxAddBytes) {}

    QPointer<QLocalSocket> socket;
    CommandFrameReader reader;
    QTimer deadline;
    std::optional<CommandRequest> request;
};

CommandServer::CommandServer(QObject *parent)
    : CommandServer(Limits{}, parent) {}

CommandServer::CommandServer(Limits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits) {}

CommandServer::~CommandServer() {
    for (const auto &connection : m_connections) {
        if (connection->socket) {
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

void CommandServer::start(CommandHandler &handler) {
    m_handler = &handler;
    scheduleNext();
}

void CommandServer::adopt(QLocalSocket *socket) {
    socket->setParent(this);
    auto owned = std::make_unique<Connection>(socket);
    Connection *connection = owned.get();
    m_connections.push_back(std::move(owned));

    connection->deadline.setSingleShot(true);
    connect(&connection->deadline, &QTimer::timeout, this, [this, connection] {
        // Too slow to send its request or to take its answer.
        if (connection->socket)
            connection->socket->abort();
        forget(connection);
    });
    connection->deadline.start(m_limits.requestMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, connection] { readFrom(connection); });
    connect(socket, &QLocalSocket::disconnected, this, [this, connection] {
        // A client that went away before its turn is not answered; one that
        // is being answered is forgotten once the answer is out.
        if (!connection->request || m_waiting.contains(connection))
            forget(connection);
    });
    readFrom(connection);
}

void CommandServer::readFrom(Connection *connection) {
    if (!connection->socket || connection->request)
        return;
    switch (connection->reader.readFrom(*connection->socket)) {
    case CommandFrameReader::State::Incomplete:
        return;
    case CommandFrameReader::State::Failed:
        answer(connection, CommandResponse::failure(connection->reader.errorText()));
        return;
    case CommandFrameReader::State::Complete:
        break;
    }
    QString error;
    connection->request = CommandRequest::fromFrame(connection->reader.frame(), error);
    if (!connection->request) {
        connection->request = CommandRequest{}; // read, but nothing to run
        answer(connection, CommandResponse::failure(error));
        return;
    }
    connection->deadline.stop();
    m_waiting.append(connection);
    scheduleNext();
}

void CommandServer::answer(Connection *connection, const CommandResponse &response) {
    QLocalSocket *socket = connection->socket;
    if (!socket) {
        forget(connection);
        return;
    }
    // Whatever else the peer sends is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    connection->deadline.start(m_limits.answerMs);
    connect(socket, &QLocalSocket::disconnected, this, [this, connection] { forget(connection); });
    socket->write(response.toFrame().encode());
    // Closes once everything written has gone out.
    socket->disconnectFromServer();
}

void CommandServer::scheduleNext() {
    if (m_handler && !m_running && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &CommandServer::runNext);
}

void CommandServer::runNext() {
    if (!m_handler || m_running || m_waiting.isEmpty())
        return;
    Connection *connection = m_waiting.takeFirst();
    if (!connection->socket || connection->socket->state() != QLocalSocket::ConnectedState) {
        forget(connection);
        scheduleNext();
        return;
    }
    // A command may let events run (copy-back does); a request arriving
    // meanwhile waits for this one to finish.
    m_running = true;
    CommandResponse response;
    try {
        response = m_handler->handle(*connection->request);
    } catch (const std::exception &failure) {
        response = CommandResponse::failure(QString::fromUtf8(failure.what()));
    }
    m_running = false;
    answer(connection, response);
    scheduleNext();
}

void CommandServer::forget(Connection *connection) {
    m_waiting.removeAll(connection);
    const auto found =
        std::find_if(m_connections.begin(), m_connections.end(),
                     [connection](const auto &each) { return each.get() == connection; });
    if (found == m_connections.end())
        return;
    if ((*found)->socket)
        (*found)->socket->deleteLater();
    // The connection's own timer may be what called; it goes once the call
    // has returned.
    Connection *released = found->release();
    m_connections.erase(found);
    QTimer::singleShot(0, this, [released] { delete released; });
}

} // namespace vb
