/*
 * Compares the user id the kernel holds for the peer with this process's effective one; a failed
 * lookup means false.
 */
#include "peercheck.h"

#include <sys/socket.h>
#include <unistd.h>

bool isOwnUserPeer(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return false;
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}
