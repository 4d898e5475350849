#pragma once

#include "tools/SmtpSender.h"

namespace vb {

// The SMTP client of the mail module, on libcurl: STARTTLS (required once a
// user name is set), certificate checks against the host name, the message
// built as CurlMailMessage describes, the client's steps and the bytes sent
// reported to the observer, and a cancel honoured at libcurl's next
// progress check. The password is handed to libcurl only and wiped once
// the transfer is over.
class CurlSmtpSender final : public SmtpSender {
public:
    CurlSmtpSender();

    Result send(const SmtpAccount &account, const MailMessage &message, const SmtpLimits &limits,
                const Observer &observer) override;
};

} // namespace vb
