#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vb {

// The recipients typed into one text: addresses separated by commas or
// semicolons, each either a bare address ("someone@example.com") or a
// display name with the address in angle brackets ("Some One
// <someone@example.com>").
struct MailRecipients {
    // The bare addresses, for the envelope (RCPT TO).
    QStringList addresses;
    // The items as typed, tidied and joined with ", ", for the To header.
    QString header;
};

// Parses and checks addresses before anything is sent. The text comes from
// the user and from the address history, and ends up in message headers
// and SMTP commands, so anything that could change their structure (line
// breaks above all) is refused, not cleaned.
class MailAddressList {
public:
    // The recipients, or nothing with `problem` saying what is wrong.
    static std::optional<MailRecipients> parse(const QString &text, QString *problem = nullptr);
    // A bare address: a dot-atom local part, "@", and a domain of letters,
    // digits and hyphens in dot-separated labels (or an address literal in
    // brackets); ASCII only.
    static bool isValidAddress(const QString &address);
};

} // namespace vb
