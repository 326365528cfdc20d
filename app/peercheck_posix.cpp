/*
 * Asks the kernel about a connected local socket's peer, through credentials and poll, without
 * consuming any stream data.
 */
#include "peercheck.h"

#include <poll.h>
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

bool peerClosedItsSide(qintptr socketDescriptor) {
    pollfd peer{int(socketDescriptor), POLLRDHUP, 0};
    // The zero timeout means this never waits; unread data alone does not count, since POLLIN is
    // not requested.
    return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void closeOwnSide(qintptr socketDescriptor) {
    ::shutdown(int(socketDescriptor), SHUT_WR);
}

qint64 serverProcessOf(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return 0;
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return 0;
    // On the connecting end, Linux gives the credentials from the peer's listen call, not those of
    // whoever accepts.
    return peer.pid;
}

void allowServerToComeToFront(qintptr) {
    // X11 and Wayland leave the raise to the window and its window manager.
}
