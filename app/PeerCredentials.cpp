/*
 * Asks the kernel for the connected peer's user id and compares it with this process's real user
 * id.
 */
#include "app/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vb {

bool PeerCredentials::isSameUser(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return false;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed call or a reply of the wrong size counts as another user.
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == getuid();
}

} // namespace vb
