/*
 * Tests the command server and client together in one process. The fixture becomes the primary
 * SingleInstance on a socket name inside a temporary directory, and hands each command connection
 * to a CommandServer. Each CommandClient runs on a thread of its own while this thread turns the
 * Qt event loop. RecordingHandler records every request and answers by kind, so tests check the
 * client's exit status, what it printed, and what reached the handler. The cases cover start-up
 * delay, refusals, size limits, malformed frames, stuck peers and activation beside commands.
 */
#include "app/CommandServer.h"
#include "app/CommandClient.h"
#include "app/CommandFrame.h"
#include "app/CommandHandler.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace vb;

namespace {

// Read always fails with a message naming the id. Add answers with the byte count of its text, and
// every other kind answers "42\n". This lets each test tell from the output which path the request
// took.
class RecordingHandler final : public CommandHandler {
public:
    CommandResponse handle(const CommandRequest &request) override {
        received.push_back(request);
        if (request.kind == CommandRequest::Kind::Read)
            return CommandResponse::failure(
                QStringLiteral("there is no clip %1").arg(request.clipId));
        if (request.kind == CommandRequest::Kind::Add)
            return CommandResponse::success(QByteArray::number(request.text.size()) + '\n');
        return CommandResponse::success("42\n");
    }
    std::vector<CommandRequest> received;
};

// What a client run printed and returned.
struct ClientRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray contentsOf(std::FILE *file) {
    // The client left the file position at the end of what it wrote, so the file is rewound before
    // reading it all back.
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(got));
    return bytes;
}

// The running copy's side lives on this thread; each client runs on a
// thread of its own, as a separate process would, while the event loop turns.
class CommandServerTest : public ::testing::Test {
protected:
    // Connections are routed to the server from the start, before start() is called, so a request
    // that arrives early is held rather than lost.
    void SetUp() override {
        ASSERT_TRUE(instance.tryBecomePrimary());
        QObject::connect(&instance, &SingleInstance::commandConnection, &server,
                         &CommandServer::adopt);
    }

    QString name() const { return dir.filePath(QStringLiteral("instance")); }

    // Runs `request` through the real client while the event loop runs;
    // `whileWaiting` is called on this thread as it waits.
    ClientRun runClient(const CommandRequest &request,
                        const std::function<void()> &whileWaiting = {},
                        const QString &serverName = {}) {
        ClientRun run;
        // Temporary files take the client's standard output and error so they can be read back
        // after the run.
        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        std::atomic<bool> done = false;
        // run and the files are shared by reference. The client thread writes status only, and it
        // is read after join.
        std::thread client([&] {
            run.status = CommandClient(serverName.isEmpty() ? name() : serverName,
                                       CommandClient::Limits{500, 10000})
                             .run(request, out, err);
            done = true;
        });
        // The 20-second deadline bounds the loop if the client hangs. join then still waits for
        // the client's own limits to end it.
        const QDeadlineTimer deadline(20000);
        while (!done && !deadline.hasExpired()) {
            // The server lives on this thread, so without this pumping no connection would be
            // accepted and the client would wait until its limits ran out.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (whileWaiting)
                whileWaiting();
        }
        client.join();
        run.out = contentsOf(out);
        run.err = contentsOf(err);
        std::fclose(out);
        std::fclose(err);
        return run;
    }

    static void spin(int ms) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir;
    // Members initialise in declaration order, so dir exists before name() is used here to build
    // the instance's socket name.
    SingleInstance instance{name()};
    CommandServer server{CommandServer::Limits{2000, 5000}};
    RecordingHandler handler;
};

CommandRequest count() {
    // A default request is a Count, as the first test confirms from the kind the handler receives.
    return CommandRequest{};
}

} // namespace

TEST_F(CommandServerTest, RequestsWaitForStartUpThenAreAnswered) {
    QElapsedTimer waited;
    waited.start();
    // The server is started only after 700 ms of the client waiting. The handler must have seen
    // nothing before then.
    const ClientRun run = runClient(count(), [&] {
        // Start-up takes a while; the request waits for it, read or not.
        if (!server.isStarted() && waited.elapsed() > 700) {
            EXPECT_TRUE(handler.received.empty());
            server.start(handler);
        }
    });
    EXPECT_EQ(run.status, CommandClient::Success) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("42\n"));
    EXPECT_TRUE(run.err.isEmpty());
    ASSERT_EQ(handler.received.size(), 1u);
    EXPECT_EQ(handler.received.front().kind, CommandRequest::Kind::Count);
}

TEST_F(CommandServerTest, RefusalsExitWithOneAndTheReason) {
    server.start(handler);
    CommandRequest read;
    read.kind = CommandRequest::Kind::Read;
    read.clipId = 77;
    const ClientRun run = runClient(read);
    EXPECT_EQ(run.status, CommandClient::Refused);
    EXPECT_TRUE(run.out.isEmpty());
    // The client prints the failure message to standard error, prefixed with "vellumbox: " and
    // ending in a newline.
    EXPECT_EQ(run.err, QByteArray("vellumbox: there is no clip 77\n"));
}

TEST_F(CommandServerTest, NoRunningCopyExitsWithTwo) {
    // A name in the temporary directory that nothing listens on.
    const ClientRun run =
        runClient(count(), {}, dir.filePath(QStringLiteral("nobody-listens-here")));
    EXPECT_EQ(run.status, CommandClient::NotRunning);
    EXPECT_TRUE(run.err.contains("not running")) << run.err.toStdString();
}

TEST_F(CommandServerTest, LargestTextIsTakenAndALargerOneIsRefused) {
    server.start(handler);
    CommandRequest add;
    add.kind = CommandRequest::Kind::Add;
    // Exactly kMaxAddBytes bytes is still accepted; the handler answers with that count.
    add.text = QByteArray(qsizetype(CommandRequest::kMaxAddBytes), 'x');
    const ClientRun largest = runClient(add);
    EXPECT_EQ(largest.status, CommandClient::Success) << largest.err.toStdString();
    EXPECT_EQ(largest.out, QByteArray::number(CommandRequest::kMaxAddBytes) + '\n');

    // One byte more: the client does not send it.
    add.text.append('x');
    const ClientRun over = runClient(add);
    EXPECT_EQ(over.status, CommandClient::Refused);
    EXPECT_TRUE(over.err.contains("too large")) << over.err.toStdString();
    // Still one request: the oversized add never reached the handler.
    EXPECT_EQ(handler.received.size(), 1u);
}

TEST_F(CommandServerTest, BadFramesAreAnsweredWithTheirReason) {
    server.start(handler);
    // A frame's bytes with the payload's length announced but no payload.
    const auto frame = [](char version, const QByteArray &header, quint32 payloadBytes) {
        QByteArray bytes("VBCL");
        bytes.append(version);
        char number[4];
        qToBigEndian(quint32(header.size()), number);
        bytes.append(number, 4);
        qToBigEndian(payloadBytes, number);
        bytes.append(number, 4);
        bytes.append(header);
        return bytes;
    };
    const struct {
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {frame(1, "[1,2]", 0), "JSON"},
        // 100 MB announced: refused before a byte of it is read.
        {frame(1, R"({"command":"add"})", 100u * 1000 * 1000), "too large"},
        {frame(1, R"({"command":"launch"})", 0), "unknown command"},
        {frame(7, "{}", 0), "version"},
    };
    for (const auto &each : cases) {
        // A raw socket, so bytes the real client would never produce can be written.
        QLocalSocket socket;
        socket.connectToServer(name());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(each.bytes);
        socket.flush();
        CommandFrameReader reader(1024);
        const QDeadlineTimer deadline(5000);
        // processEvents lets the server on this thread answer, and waitForReadyRead moves its
        // reply into the socket for the reader.
        while (reader.readFrom(socket) == CommandFrameReader::State::Incomplete &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            socket.waitForReadyRead(10);
        }
        ASSERT_EQ(reader.state(), CommandFrameReader::State::Complete) << each.reason;
        QString error;
        const std::optional<CommandResponse> response =
            CommandResponse::fromFrame(reader.frame(), error);
        ASSERT_TRUE(response) << each.reason;
        EXPECT_FALSE(response->ok);
        EXPECT_TRUE(response->message.contains(QLatin1String(each.reason)))
            << response->message.toStdString();
    }
    // No bad frame got as far as the handler.
    EXPECT_TRUE(handler.received.empty());
}

TEST_F(CommandServerTest, StuckPeerIsDroppedWhileOthersAreServed) {
    server.start(handler);
    // Sends half a prefix and then nothing.
    QLocalSocket stuck;
    stuck.connectToServer(name());
    ASSERT_TRUE(stuck.waitForConnected(2000));
    // The magic and version byte only, without the two lengths, so the frame can never complete.
    stuck.write("VBCL\x01", 5);
    stuck.flush();
    // Gives the server time to accept the stuck connection before the next client arrives.
    spin(50);

    // Another client is served meanwhile, at once.
    QElapsedTimer served;
    served.start();
    const ClientRun run = runClient(count());
    EXPECT_EQ(run.status, CommandClient::Success);
    // Served within 2 s: the stuck peer does not hold up other clients.
    EXPECT_LT(served.elapsed(), 2000);

    const QDeadlineTimer deadline(5000);
    // Waits for the server to drop the stuck peer, shown by the socket leaving the connected
    // state.
    while (stuck.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stuck.waitForReadyRead(10);
    }
    EXPECT_EQ(stuck.state(), QLocalSocket::UnconnectedState);
}

TEST_F(CommandServerTest, ActivationStillWorksBesideCommands) {
    server.start(handler);
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested,
                     [&activations] { ++activations; });
    // A second instance that fails to become primary is expected to send the primary an
    // activation, which must not reach the command handler.
    SingleInstance second(name());
    EXPECT_FALSE(second.tryBecomePrimary());
    const QDeadlineTimer deadline(5000);
    while (activations == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(handler.received.empty());
}

TEST(CommandClientTest, StandardInputIsReadUpToTheLimit) {
    // 200000 is both the largest size and the limit, so that case fills the limit exactly.
    for (const qsizetype size : {0, 10, 65536, 200000}) {
        std::FILE *in = std::tmpfile();
        const QByteArray text(size, 'a');
        std::fwrite(text.constData(), 1, size_t(text.size()), in);
        std::rewind(in);
        QByteArray read;
        EXPECT_TRUE(CommandClient::readBounded(in, 200000, read)) << size;
        EXPECT_EQ(read, text);
        std::rewind(in);
        // With a limit of size - 1 every non-empty input is one byte too many and fails. For size
        // 0, quint32(0) - 1 wraps to 4294967295, so the empty read succeeds.
        EXPECT_EQ(CommandClient::readBounded(in, quint32(size) - 1, read), size == 0) << size;
        std::fclose(in);
    }
}
