#pragma once

#include "app/CommandFrame.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vb {

// A command a script sends the running copy, as both sides know it.
struct CommandRequest {
    enum class Kind { Count, List, Read, Copy, Add, Search, Capture, Show };

    // The largest text `--add` takes, and so the largest request payload.
    static constexpr quint32 kMaxAddBytes = 16 * 1024 * 1024;

    Kind kind = Kind::Count;
    // List: how many of the newest clips (nothing: all).
    std::optional<qint64> limit;
    // Read, Copy: the clip's id.
    qint64 clipId = 0;
    // List, Search: JSON lines instead of tab-separated ones.
    bool json = false;
    // Read: the picture as PNG instead of the text.
    bool png = false;
    // Capture: the state wanted.
    bool on = false;
    // Add: the text; Search: the text looked for (both UTF-8).
    QByteArray text;

    bool operator==(const CommandRequest &) const = default;

    static QString nameOf(Kind kind);
    CommandFrame toFrame() const;
    // The request a frame carries, or nothing (with `error` set) when the
    // frame names no known command or its fields do not fit it.
    static std::optional<CommandRequest> fromFrame(const CommandFrame &frame, QString &error);
};

// The running copy's answer: success with what the command prints, or a
// refusal with its reason.
struct CommandResponse {
    // The largest answer a client reads (a clip's text or picture).
    static constexpr quint32 kMaxOutputBytes = 256 * 1024 * 1024;

    bool ok = true;
    QString message;
    // What the client writes to its standard output.
    QByteArray output;

    bool operator==(const CommandResponse &) const = default;

    static CommandResponse success(QByteArray output = {}) { return {true, {}, std::move(output)}; }
    static CommandResponse failure(QString message) { return {false, std::move(message), {}}; }

    CommandFrame toFrame() const;
    static std::optional<CommandResponse> fromFrame(const CommandFrame &frame, QString &error);
};

} // namespace vb
