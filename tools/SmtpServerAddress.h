#pragma once

#include <QString>

#include <optional>

namespace vb {

// The "smtpserver" setting: a host name or address, optionally followed by
// ":port" (an IPv6 address then in brackets). Port 25 when none is given;
// port 465 means TLS from the first byte (SMTPS), every other port plain
// SMTP that upgrades with STARTTLS.
struct SmtpServerAddress {
    static constexpr int kDefaultPort = 25;
    static constexpr int kImplicitTlsPort = 465;

    QString host;
    int port = kDefaultPort;
    bool implicitTls = false;

    // Nothing for an empty or malformed text. Only host names and address
    // literals pass, so the text cannot add anything to the URL it becomes.
    static std::optional<SmtpServerAddress> parse(const QString &text);
    // "smtp://host:port" or "smtps://host:port".
    QString url() const;
};

} // namespace vb
