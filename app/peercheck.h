#pragma once

#include <QtGlobal>

// Whether the process at the other end of a connected local socket runs as
// the same user as this one. The kernel's record of the peer is used, not
// anything the peer says about itself: the socket's credentials on POSIX, the
// pipe client's process token on Windows.
bool isOwnUserPeer(qintptr socketDescriptor);

// True once the peer has ended its side of the connection (a sender that
// gave up waiting).
bool peerClosedItsSide(qintptr socketDescriptor);

// Ends this side's sending and keeps its reading, so that the peer learns
// that nothing more comes while its answers are still taken.
void closeOwnSide(qintptr socketDescriptor);

// The process that listens at the other end of a connected local socket, as
// the system records it (not as the peer says); 0 when it cannot be told.
qint64 serverProcessOf(qintptr socketDescriptor);

// Lets the listening process at the socket's other end bring its window to
// the front: Windows gives the foreground only to a process that the one
// holding it allows, and the launch is the one the user just started.
void allowServerToComeToFront(qintptr socketDescriptor);
