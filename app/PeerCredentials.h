#pragma once

#include <QtGlobal>

namespace vb {

// Who is at the other end of a connected local socket, as the kernel says
// (SO_PEERCRED), not as the peer claims.
class PeerCredentials {
public:
    // True when the peer runs as this process's own user. False for another
    // user and whenever the kernel cannot tell.
    static bool isSameUser(qintptr socketDescriptor);
};

} // namespace vb
