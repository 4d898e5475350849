#pragma once

#include "app/CommandFrame.h"
#include "app/CommandRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QLocalSocket;
class QTimer;

namespace vb {

class CommandHandler;

// The running copy's side of the command channel. It takes over connections
// that the single-instance listener recognised as commands, reads one
// request from each (bounded: a payload over the limit is refused unread,
// a peer that has not sent its whole request in time is dropped), queues the
// requests until start-up is done and the handler is given, runs them one
// at a time and sends each answer back, then closes the connection. Nothing
// here waits on a socket: a stuck or slow peer costs its own connection,
// never the window.
class CommandServer final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // From the connection to the last byte of the request.
        int requestMs = 10000;
        // From the answer's start until the peer has taken all of it.
        int answerMs = 30000;
    };

    explicit CommandServer(QObject *parent = nullptr);
    explicit CommandServer(Limits limits, QObject *parent = nullptr);
    ~CommandServer() override;

    // Start-up is done: requests run through `handler` from the event loop
    // on, the queued ones first. The handler must outlive the server.
    void start(CommandHandler &handler);
    bool isStarted() const { return m_handler != nullptr; }

    // A connection whose first bytes are a command frame; the server owns it
    // from now on (whatever it had buffered is read here).
    void adopt(QLocalSocket *socket);

private:
    struct Connection;

    void readFrom(Connection *connection);
    void answer(Connection *connection, const CommandResponse &response);
    void scheduleNext();
    void runNext();
    void forget(Connection *connection);

    CommandHandler *m_handler = nullptr;
    Limits m_limits;
    bool m_running = false;
    std::vector<std::unique_ptr<Connection>> m_connections;
    // Connections whose request is read, in arrival order.
    QList<Connection *> m_waiting;
};

} // namespace vb
