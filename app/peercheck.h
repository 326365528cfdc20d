#pragma once

#include <QtGlobal>

// Whether the process at the other end of a connected local socket runs as
// the same user as this one. The kernel's record of the peer is used, not
// anything the peer says about itself. A POSIX call; a Windows build would
// ask the named pipe for its client's token here.
bool isOwnUserPeer(qintptr socketDescriptor);
