/*
 * Tests the command wire format and the command-line parser. The frame tests encode requests and
 * responses, feed the bytes to CommandFrameReader through QBuffers and decode them again. They
 * check round trips, delivery split at every byte, that the reader takes one frame and no more,
 * and that bad prefixes, headers and requests are refused with a reason. The command-line tests
 * compare argument lists against the action and request fields CommandLine::parse yields, and
 * check that the usage text names every switch.
 */
#include "app/CommandFrame.h"
#include "app/CommandLine.h"
#include "app/CommandRequest.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace vb;

namespace {

using Kind = CommandRequest::Kind;
using State = CommandFrameReader::State;
using Error = CommandFrameReader::Error;

// Builds the 13-byte prefix these tests assume: the 4-byte magic, one version byte, then the
// header and payload lengths as big-endian 32-bit numbers. For example, prefix(1, 2, 0) is "VBCL",
// 0x01, 00 00 00 02, 00 00 00 00.
QByteArray prefix(quint8 version, quint32 headerBytes, quint32 payloadBytes) {
    QByteArray bytes("VBCL");
    bytes.append(char(version));
    char number[4];
    qToBigEndian(headerBytes, number);
    bytes.append(number, 4);
    qToBigEndian(payloadBytes, number);
    bytes.append(number, 4);
    return bytes;
}

// Pairs the true lengths with raw header bytes and bypasses CommandFrame's encoder, so tests can
// send headers the encoder would never produce.
QByteArray rawFrame(const QByteArray &header, const QByteArray &payload = {}) {
    return prefix(CommandFrame::kVersion, quint32(header.size()), quint32(payload.size())) +
           header + payload;
}

// Reads `bytes` as one device would deliver them all at once.
CommandFrameReader readAll(const QByteArray &bytes, quint32 limit = 1024) {
    // A copy, because QBuffer needs a non-const QByteArray to point at.
    QByteArray data = bytes;
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    // The default limit of 1024 is the payload limit that the "payload over the limit" case
    // exceeds by one byte, with 1025.
    CommandFrameReader reader(limit);
    // A single readFrom call, so the state returned reflects one delivery of all the bytes.
    reader.readFrom(device);
    return reader;
}

CommandRequest request(Kind kind) {
    CommandRequest made;
    made.kind = kind;
    return made;
}

} // namespace

TEST(CommandFrameTest, EveryRequestSurvivesTheWire) {
    // Every kind is sent once with default fields, plus variants that set each optional field.
    std::vector<CommandRequest> requests = {request(Kind::Count), request(Kind::Show)};
    CommandRequest list = request(Kind::List);
    requests.push_back(list);
    // The vector holds a copy, so the plain List stays in it unchanged. An explicit limit of 0 is
    // then sent apart from an absent limit.
    list.limit = 0;
    list.json = true;
    requests.push_back(list);
    CommandRequest read = request(Kind::Read);
    read.clipId = 9007199254740000;
    read.png = true;
    requests.push_back(read);
    CommandRequest copy = request(Kind::Copy);
    copy.clipId = 7;
    requests.push_back(copy);
    CommandRequest add = request(Kind::Add);
    // Tab, newline, an embedded NUL and a two-byte UTF-8 sequence. The explicit length of 19 keeps
    // the bytes past the NUL, which a plain C string would cut off.
    add.text = QByteArray("tab\there\nNUL\0end \xc3\xa9", 19);
    requests.push_back(add);
    CommandRequest search = request(Kind::Search);
    // LIKE wildcards and both quote characters, which must arrive byte for byte.
    search.text = "%_'\"";
    search.json = true;
    requests.push_back(search);
    CommandRequest capture = request(Kind::Capture);
    capture.on = true;
    requests.push_back(capture);

    for (const CommandRequest &sent : requests) {
        const QByteArray bytes = sent.toFrame().encode();
        // Delivered in two pieces split anywhere, the frame reads the same.
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            QByteArray first = bytes.left(split);
            QByteArray second = bytes.mid(split);
            QBuffer one(&first);
            QBuffer two(&second);
            one.open(QIODevice::ReadOnly);
            two.open(QIODevice::ReadOnly);
            // The limit is the largest add payload, so no request here is refused for size.
            CommandFrameReader reader(CommandRequest::kMaxAddBytes);
            const State afterFirst = reader.readFrom(one);
            // Only a first piece holding the whole frame completes it. Any shorter piece, even an
            // empty one, must leave the reader Incomplete.
            ASSERT_EQ(afterFirst, split == bytes.size() ? State::Complete : State::Incomplete)
                << CommandRequest::nameOf(sent.kind).toStdString() << " split " << split;
            // The same reader continues from the bytes it kept between calls, so the two pieces
            // join into one frame.
            ASSERT_EQ(reader.readFrom(two), State::Complete);
            QString error;
            const std::optional<CommandRequest> received =
                CommandRequest::fromFrame(reader.frame(), error);
            ASSERT_TRUE(received) << error.toStdString();
            EXPECT_EQ(*received, sent) << CommandRequest::nameOf(sent.kind).toStdString();
        }
    }
}

TEST(CommandFrameTest, ResponsesSurviveTheWire) {
    for (const CommandResponse &sent :
         {CommandResponse::success(), CommandResponse::success(QByteArray("\x89PNG\0\1", 6)),
          CommandResponse::failure(QStringLiteral("there is no clip 4"))}) {
        // Covers an empty success, a binary payload with a NUL byte, and a failure carrying a
        // message.
        const CommandFrameReader reader = readAll(sent.toFrame().encode());
        ASSERT_EQ(reader.state(), State::Complete);
        QString error;
        EXPECT_EQ(CommandResponse::fromFrame(reader.frame(), error), sent);
    }
}

TEST(CommandFrameTest, ReaderTakesNoMoreThanOneFrame) {
    QByteArray data = request(Kind::Count).toFrame().encode() + "trailing bytes";
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    CommandFrameReader reader(1024);
    ASSERT_EQ(reader.readFrom(device), State::Complete);
    // The reader must leave the bytes after its frame in the device, so whatever follows on the
    // connection is not swallowed.
    EXPECT_EQ(device.readAll(), QByteArray("trailing bytes"));
}

TEST(CommandFrameTest, BadFramesAreRefused) {
    struct Case {
        const char *what;
        QByteArray bytes;
        Error error;
    };
    // Each case fails for exactly one reason. Header length is checked against kMaxHeaderBytes,
    // including a length near 4 GiB. The payload length is checked against the reader's limit from
    // the prefix alone. The header must be a JSON object, so truncated JSON, an array, a string
    // and an empty header are all BadHeader. Every failure must also produce some error text.
    const Case cases[] = {
        {"activation message", QByteArray("Vellumbox_Activate_Message"), Error::BadMagic},
        {"wrong magic", QByteArray("VBCX") + prefix(1, 2, 0).mid(4) + "{}", Error::BadMagic},
        {"future version", prefix(2, 2, 0) + "{}", Error::UnsupportedVersion},
        {"version 0", prefix(0, 2, 0) + "{}", Error::UnsupportedVersion},
        {"header over 64 KiB", prefix(1, CommandFrame::kMaxHeaderBytes + 1, 0),
         Error::HeaderTooLarge},
        {"header length near 4 GiB", prefix(1, 0xFFFFFFFFu, 0), Error::HeaderTooLarge},
        // Refused on the announcement alone: not a byte of it is sent.
        {"payload over the limit", prefix(1, 2, 1025), Error::PayloadTooLarge},
        {"payload of 100 MB", prefix(1, 2, 100u * 1000 * 1000), Error::PayloadTooLarge},
        {"header not JSON", rawFrame("{\"command\":"), Error::BadHeader},
        {"header a JSON array", rawFrame("[\"count\"]"), Error::BadHeader},
        {"header a JSON string", rawFrame("\"count\""), Error::BadHeader},
        {"empty header", rawFrame(""), Error::BadHeader},
    };
    for (const Case &each : cases) {
        const CommandFrameReader reader = readAll(each.bytes);
        EXPECT_EQ(reader.state(), State::Failed) << each.what;
        EXPECT_EQ(reader.error(), each.error) << each.what;
        EXPECT_FALSE(reader.errorText().isEmpty()) << each.what;
    }
    // A frame cut short is waited for, not mistaken for a whole one.
    EXPECT_EQ(readAll(rawFrame("{\"command\":\"count\"}").chopped(1)).state(), State::Incomplete);
    // Two bytes of the magic are not yet a wrong magic; the reader waits for more.
    EXPECT_EQ(readAll(QByteArray("VB")).state(), State::Incomplete);
}

TEST(CommandFrameTest, RequestsThatDoNotFitTheirCommandAreRefused) {
    struct Case {
        const char *header;
        QByteArray payload;
    };
    // Each frame is well formed on the wire but wrong for its command. The cases cover a missing,
    // unknown, wrongly cased or non-string command, and ids that are absent, strings, zero,
    // negative, fractional or too large. They also cover flags and limits of the wrong type or
    // sign, capture without a boolean on, and a payload sent with commands that take none.
    const Case cases[] = {
        {R"({})", {}},
        {R"({"command":"format-disk"})", {}},
        {R"({"command":"COUNT"})", {}},
        {R"({"command":7})", {}},
        {R"({"command":"read"})", {}},
        {R"({"command":"read","id":"5"})", {}},
        {R"({"command":"read","id":0})", {}},
        {R"({"command":"copy","id":-3})", {}},
        {R"({"command":"copy","id":1.5})", {}},
        {R"({"command":"copy","id":1e300})", {}},
        {R"({"command":"read","id":2,"png":"yes"})", {}},
        {R"({"command":"list","limit":-1})", {}},
        {R"({"command":"list","limit":"all"})", {}},
        {R"({"command":"list","json":1})", {}},
        {R"({"command":"capture"})", {}},
        {R"({"command":"capture","on":"off"})", {}},
        {R"({"command":"count"})", QByteArray("data")},
        {R"({"command":"show"})", QByteArray("data")},
    };
    for (const Case &each : cases) {
        const CommandFrameReader reader = readAll(rawFrame(each.header, each.payload));
        // The transport must accept these frames, so the refusal is shown to come from fromFrame
        // and its reasoning about the command.
        ASSERT_EQ(reader.state(), State::Complete) << each.header;
        QString error;
        EXPECT_FALSE(CommandRequest::fromFrame(reader.frame(), error)) << each.header;
        EXPECT_FALSE(error.isEmpty()) << each.header;
    }
}

TEST(CommandLineTest, CommandSwitchesBecomeRequests) {
    using Action = CommandLine::Action;
    // The fields default in declaration order, so a row lists values only up to its last
    // non-default field.
    struct Case {
        QStringList arguments;
        Action action;
        Kind kind = Kind::Count;
        std::optional<qint64> limit = std::nullopt;
        qint64 clipId = 0;
        bool json = false;
        bool png = false;
        bool on = false;
        QByteArray text = {};
        bool fromStandardInput = false;
    };
    // Notable rows: "-h" after a command still gives Help. "-LOCAL" may stand alone or beside a
    // command. --json may come before --list. After --add the next argument is the text even when
    // it looks like a switch. "--add -" reads standard input, while "--search -" searches for a
    // literal "-". --capture takes only on or off, and off leaves on false.
    const Case cases[] = {
        {{}, Action::Start},
        {{QStringLiteral("-LOCAL")}, Action::Start},
        {{QStringLiteral("--help")}, Action::Help},
        {{QStringLiteral("--count"), QStringLiteral("-h")}, Action::Help},
        {{QStringLiteral("--version")}, Action::Version},
        {{QStringLiteral("--count")}, Action::SendCommand, Kind::Count},
        {{QStringLiteral("--count"), QStringLiteral("-LOCAL")}, Action::SendCommand, Kind::Count},
        {{QStringLiteral("--list")}, Action::SendCommand, Kind::List},
        {{QStringLiteral("--list"), QStringLiteral("5")}, Action::SendCommand, Kind::List, 5},
        {{QStringLiteral("--list"), QStringLiteral("0"), QStringLiteral("--json")},
         Action::SendCommand,
         Kind::List,
         0,
         0,
         true},
        {{QStringLiteral("--json"), QStringLiteral("--list")},
         Action::SendCommand,
         Kind::List,
         std::nullopt,
         0,
         true},
        {{QStringLiteral("--read"), QStringLiteral("12")},
         Action::SendCommand,
         Kind::Read,
         std::nullopt,
         12},
        {{QStringLiteral("--read"), QStringLiteral("12"), QStringLiteral("--png")},
         Action::SendCommand,
         Kind::Read,
         std::nullopt,
         12,
         false,
         true},
        {{QStringLiteral("--copy"), QStringLiteral("3")},
         Action::SendCommand,
         Kind::Copy,
         std::nullopt,
         3},
        {{QStringLiteral("--add"), QStringLiteral("--count")},
         Action::SendCommand,
         Kind::Add,
         std::nullopt,
         0,
         false,
         false,
         false,
         "--count"},
        {{QStringLiteral("--add"), QStringLiteral("-")},
         Action::SendCommand,
         Kind::Add,
         std::nullopt,
         0,
         false,
         false,
         false,
         {},
         true},
        {{QStringLiteral("--add"), QStringLiteral("caf\u00e9")},
         Action::SendCommand,
         Kind::Add,
         std::nullopt,
         0,
         false,
         false,
         false,
         "caf\xc3\xa9"},
        {{QStringLiteral("--search"), QStringLiteral("-")},
         Action::SendCommand,
         Kind::Search,
         std::nullopt,
         0,
         false,
         false,
         false,
         "-"},
        {{QStringLiteral("--capture"), QStringLiteral("on")},
         Action::SendCommand,
         Kind::Capture,
         std::nullopt,
         0,
         false,
         false,
         true},
        {{QStringLiteral("--capture"), QStringLiteral("off")}, Action::SendCommand, Kind::Capture},
        {{QStringLiteral("--show")}, Action::SendCommand, Kind::Show},
        // Wrong use.
        {{QStringLiteral("--count"), QStringLiteral("--show")}, Action::Invalid},
        {{QStringLiteral("--list"), QStringLiteral("ten")}, Action::Invalid},
        {{QStringLiteral("--list"), QStringLiteral("-1")}, Action::Invalid},
        {{QStringLiteral("--read")}, Action::Invalid},
        {{QStringLiteral("--read"), QStringLiteral("0")}, Action::Invalid},
        {{QStringLiteral("--read"), QStringLiteral("x1")}, Action::Invalid},
        {{QStringLiteral("--copy"), QStringLiteral("99999999999999999999")}, Action::Invalid},
        {{QStringLiteral("--add")}, Action::Invalid},
        {{QStringLiteral("--capture"), QStringLiteral("yes")}, Action::Invalid},
        {{QStringLiteral("--capture")}, Action::Invalid},
        {{QStringLiteral("--count"), QStringLiteral("--json")}, Action::Invalid},
        {{QStringLiteral("--list"), QStringLiteral("--png")}, Action::Invalid},
        {{QStringLiteral("--count"), QStringLiteral("extra")}, Action::Invalid},
        {{QStringLiteral("--json")}, Action::Invalid},
    };
    for (const Case &each : cases) {
        const QString shown = each.arguments.join(u' ');
        const CommandLine::Parsed parsed = CommandLine::parse(each.arguments);
        ASSERT_EQ(parsed.action, each.action) << shown.toStdString();
        // For a wrong use only the presence of an error message is checked.
        if (each.action == Action::Invalid) {
            EXPECT_FALSE(parsed.error.isEmpty()) << shown.toStdString();
            continue;
        }
        // Start, Help and Version carry no request to compare.
        if (each.action != Action::SendCommand)
            continue;
        EXPECT_EQ(parsed.request.kind, each.kind) << shown.toStdString();
        // limit is optional, so an absent limit and a limit of 0 compare unequal here.
        EXPECT_EQ(parsed.request.limit, each.limit) << shown.toStdString();
        EXPECT_EQ(parsed.request.clipId, each.clipId) << shown.toStdString();
        EXPECT_EQ(parsed.request.json, each.json) << shown.toStdString();
        EXPECT_EQ(parsed.request.png, each.png) << shown.toStdString();
        EXPECT_EQ(parsed.request.on, each.on) << shown.toStdString();
        EXPECT_EQ(parsed.request.text, each.text) << shown.toStdString();
        // For "--add -" the text stays empty; the flag tells the caller to read it from standard
        // input.
        EXPECT_EQ(parsed.addFromStandardInput, each.fromStandardInput) << shown.toStdString();
    }
}

TEST(CommandLineTest, UsageNamesEverySwitch) {
    // usage() returns Latin-1 bytes, read here as a QString to search for each switch.
    const QString usage = QString::fromLatin1(CommandLine::usage());
    for (const char *name : {"--count", "--list", "--json", "--read", "--png", "--copy", "--add",
                             "--search", "--capture", "--show", "--help", "--version", "-LOCAL"})
        EXPECT_TRUE(usage.contains(QLatin1String(name))) << name;
}
