#pragma once

#include "app/CommandRequest.h"

#include <QString>

#include <cstdio>

namespace vb {

// The script's side of the command channel: `vellumbox --count` and the
// other command switches. It connects to the running copy's socket, checks
// that the copy runs as the same user, sends one request and prints the
// answer. Every wait is bounded.
class CommandClient {
public:
    enum ExitStatus { Success = 0, Refused = 1, NotRunning = 2 };

    struct Limits {
        // How long to keep trying to reach a copy that may be just starting.
        int connectMs = 1500;
        // How long the copy may take to answer (it waits for its own start-up
        // to finish first).
        int answerMs = 60000;
    };

    explicit CommandClient(QString serverName);
    CommandClient(QString serverName, Limits limits);

    // Sends the request; the answer's output goes to `out`, messages to
    // `err` (each line begins "vellumbox: "). Returns the exit status.
    int run(const CommandRequest &request, std::FILE *out, std::FILE *err);

    // Reads all of `in` into `text`, taking at most `limit` bytes: false when
    // there is more (the rest is not read) or reading fails.
    static bool readBounded(std::FILE *in, quint32 limit, QByteArray &text);

private:
    QString m_serverName;
    Limits m_limits;
};

} // namespace vb
