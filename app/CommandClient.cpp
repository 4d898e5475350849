/*
 * Sends one command from a script to the running copy over a local socket and turns the outcome
 * into an exit status. run refuses oversized text before connecting, retries the connection until
 * the connect limit passes, and checks that the listener runs as the same user. It then writes the
 * encoded request and reads a single frame, with one deadline covering both. Messages go to the
 * error stream through tell; only a successful answer's output reaches the output stream.
 * readBounded stands apart from run and shares no state with it.
 */
#include "app/CommandClient.h"

#include "app/CommandFrame.h"
#include "app/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

namespace vb {

namespace {

// Each message becomes one line with the program's prefix, converted to the local 8-bit encoding.
void tell(std::FILE *err, const QString &message) {
    std::fprintf(err, "vellumbox: %s\n", message.toLocal8Bit().constData());
}

} // namespace

CommandClient::CommandClient(QString serverName)
    : CommandClient(std::move(serverName), Limits{}) {}

CommandClient::CommandClient(QString serverName, Limits limits)
    : m_serverName(std::move(serverName))
    , m_limits(limits) {}

// The limit is checked before each append: with limit 10 and a 12-byte input, the first read gets
// 12 bytes, 0 + 12 > 10, and false comes back with nothing appended.
bool CommandClient::readBounded(std::FILE *in, quint32 limit, QByteArray &text) {
    text.clear();
    char buffer[65536];
    while (true) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got > 0) {
            if (quint64(text.size()) + got > limit)
                return false;
            text.append(buffer, qsizetype(got));
        }
        // fread stops short only at end of input or on an error, and ferror tells the two apart,
        // so end of input gives true and an error gives false.
        if (got < sizeof buffer)
            return std::ferror(in) == 0;
    }
}

int CommandClient::run(const CommandRequest &request, std::FILE *out, std::FILE *err) {
    if (request.text.size() > qsizetype(CommandRequest::kMaxAddBytes)) {
        tell(err, QStringLiteral("the text is too large (at most %1 bytes); nothing was sent")
                      .arg(CommandRequest::kMaxAddBytes));
        return Refused;
    }
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(m_limits.connectMs);
    while (true) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(200))
            break;
        socket.abort();
        // The deadline is checked only after a failed attempt, so at least one attempt is always
        // made.
        if (connectDeadline.hasExpired()) {
            tell(err, QStringLiteral("Vellumbox is not running; start it first (run \"vellumbox\") "
                                     "and give the command again"));
            return NotRunning;
        }
        QThread::msleep(50);
    }
    if (!PeerCredentials::isSameUser(socket.socketDescriptor())) {
        tell(err, QStringLiteral("the program listening on %1 runs as another user; nothing sent")
                      .arg(m_serverName));
        return Refused;
    }

    // One deadline covers writing and reading; each wait is capped at 1000 ms so the socket state
    // and the deadline are rechecked at least once a second.
    const QDeadlineTimer deadline(m_limits.answerMs);
    socket.write(request.toFrame().encode());
    // A copy that refuses the request early may close before taking all of
    // it; its answer is read all the same.
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState &&
           !deadline.hasExpired())
        socket.waitForBytesWritten(int(std::min<qint64>(deadline.remainingTime(), 1000)));

    CommandFrameReader reader(CommandResponse::kMaxOutputBytes);
    while (reader.readFrom(socket) == CommandFrameReader::State::Incomplete) {
        if (socket.bytesAvailable() > 0)
            continue;
        if (socket.state() != QLocalSocket::ConnectedState) {
            tell(err, QStringLiteral("the running Vellumbox closed the connection without an "
                                     "answer"));
            return Refused;
        }
        if (deadline.hasExpired()) {
            tell(err, QStringLiteral("the running Vellumbox did not answer in time"));
            return Refused;
        }
        socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    if (reader.state() == CommandFrameReader::State::Failed) {
        tell(err, QStringLiteral("the answer could not be read: %1").arg(reader.errorText()));
        return Refused;
    }
    QString error;
    const std::optional<CommandResponse> response =
        CommandResponse::fromFrame(reader.frame(), error);
    if (!response) {
        tell(err, QStringLiteral("the answer could not be read: %1").arg(error));
        return Refused;
    }
    if (!response->ok) {
        tell(err, response->message);
        return Refused;
    }
    if (!response->output.isEmpty() &&
        std::fwrite(response->output.constData(), 1, size_t(response->output.size()), out) !=
            size_t(response->output.size()))
        return Refused;
    std::fflush(out);
    return Success;
}

} // namespace vb
