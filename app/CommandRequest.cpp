/*
 * Converts requests and responses to and from frames. One table of eight kind and name pairs
 * serves both directions: nameOf for encoding and kindNamed for decoding. toFrame writes each
 * kind's fields into the JSON header and puts text into the payload for Add and Search only.
 * fromFrame checks the fields each kind uses and refuses a payload on the other kinds. Responses
 * carry a status, a message on failure and the output as payload.
 */
#include "app/CommandRequest.h"

#include <QJsonValue>

#include <array>
#include <utility>

namespace vb {

namespace {

using Kind = CommandRequest::Kind;

constexpr std::array<std::pair<Kind, const char *>, 8> kNames = {{
    {Kind::Count, "count"},
    {Kind::List, "list"},
    {Kind::Read, "read"},
    {Kind::Copy, "copy"},
    {Kind::Add, "add"},
    {Kind::Search, "search"},
    {Kind::Capture, "capture"},
    {Kind::Show, "show"},
}};

// A missing or non-string command field matches no name and gives nothing.
std::optional<Kind> kindNamed(const QString &name) {
    for (const auto &[kind, text] : kNames) {
        if (name == QLatin1String(text))
            return kind;
    }
    return std::nullopt;
}

// A whole number within the range JSON carries exactly.
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double kLargest = 9007199254740992.0; // 2^53
    // The negated range test also refuses NaN, since every comparison with it is false, and
    // refuses infinities. The second test refuses fractions: 2.5 casts to 2, and 2.0 differs from
    // 2.5, while 3.0 gives 3.
    if (!(number >= -kLargest && number <= kLargest) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

} // namespace

QString CommandRequest::nameOf(Kind kind) {
    for (const auto &[each, text] : kNames) {
        if (each == kind)
            return QLatin1String(text);
    }
    return {};
}

CommandFrame CommandRequest::toFrame() const {
    CommandFrame frame;
    frame.header.insert(QStringLiteral("command"), nameOf(kind));
    switch (kind) {
    case Kind::List:
        // Ids and limits go out as doubles, JSON's only number type; fromFrame takes them back
        // through integerOf.
        if (limit)
            frame.header.insert(QStringLiteral("limit"), double(*limit));
        frame.header.insert(QStringLiteral("json"), json);
        break;
    case Kind::Read:
        frame.header.insert(QStringLiteral("id"), double(clipId));
        frame.header.insert(QStringLiteral("png"), png);
        break;
    case Kind::Copy:
        frame.header.insert(QStringLiteral("id"), double(clipId));
        break;
    case Kind::Search:
        frame.header.insert(QStringLiteral("json"), json);
        frame.payload = text;
        break;
    case Kind::Add:
        frame.payload = text;
        break;
    case Kind::Capture:
        frame.header.insert(QStringLiteral("on"), on);
        break;
    case Kind::Count:
    case Kind::Show:
        break;
    }
    return frame;
}

std::optional<CommandRequest> CommandRequest::fromFrame(const CommandFrame &frame, QString &error) {
    const QJsonObject &header = frame.header;
    const std::optional<Kind> kind = kindNamed(header.value(QStringLiteral("command")).toString());
    if (!kind) {
        error = QStringLiteral("unknown command");
        return std::nullopt;
    }
    CommandRequest request;
    request.kind = *kind;
    // An absent flag keeps the field's default. A flag that is present but not a boolean, such as
    // "json": 1, sets error and stops decoding.
    const auto flag = [&header, &error](const char *name, bool &into) {
        const QJsonValue value = header.value(QLatin1String(name));
        if (value.isUndefined())
            return true;
        if (!value.isBool()) {
            error = QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name));
            return false;
        }
        into = value.toBool();
        return true;
    };
    const auto clipId = [&header, &error, &request] {
        const std::optional<qint64> id = integerOf(header.value(QStringLiteral("id")));
        // Zero, negatives and fractions such as 1.5 are refused.
        if (!id || *id <= 0) {
            error = QStringLiteral("the clip id must be a positive whole number");
            return false;
        }
        request.clipId = *id;
        return true;
    };

    bool fits = true;
    switch (*kind) {
    case Kind::List:
        // Without the key, limit stays empty, which means all clips; a limit of 0 is accepted.
        if (header.contains(QStringLiteral("limit"))) {
            request.limit = integerOf(header.value(QStringLiteral("limit")));
            if (!request.limit || *request.limit < 0) {
                error = QStringLiteral("the number of clips must be a whole number, 0 or more");
                return std::nullopt;
            }
        }
        fits = flag("json", request.json);
        break;
    case Kind::Read:
        // && stops at a bad id, so the id's error is the one reported and png is not looked at.
        fits = clipId() && flag("png", request.png);
        break;
    case Kind::Copy:
        fits = clipId();
        break;
    case Kind::Search:
        request.text = frame.payload;
        fits = flag("json", request.json);
        break;
    case Kind::Add:
        request.text = frame.payload;
        break;
    case Kind::Capture:
        // Unlike the other flags, a missing "on" field is an error.
        if (!header.value(QStringLiteral("on")).isBool()) {
            error = QStringLiteral("capture must be turned on or off");
            return std::nullopt;
        }
        request.on = header.value(QStringLiteral("on")).toBool();
        break;
    case Kind::Count:
    case Kind::Show:
        break;
    }
    if (!fits)
        return std::nullopt;
    // Checked after the fields, so a bad field is reported before stray data.
    if (!frame.payload.isEmpty() && *kind != Kind::Add && *kind != Kind::Search) {
        error = QStringLiteral("the command takes no data");
        return std::nullopt;
    }
    return request;
}

CommandFrame CommandResponse::toFrame() const {
    CommandFrame frame;
    frame.header.insert(QStringLiteral("status"),
                        ok ? QStringLiteral("ok") : QStringLiteral("error"));
    if (!ok)
        frame.header.insert(QStringLiteral("message"), message);
    frame.payload = output;
    return frame;
}

std::optional<CommandResponse> CommandResponse::fromFrame(const CommandFrame &frame,
                                                          QString &error) {
    // Any other status, including none, fails. An error answer without a message becomes a failure
    // with an empty message.
    const QString status = frame.header.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("ok"))
        return success(frame.payload);
    if (status == QLatin1String("error"))
        return failure(frame.header.value(QStringLiteral("message")).toString());
    error = QStringLiteral("the answer carries no status");
    return std::nullopt;
}

} // namespace vb
