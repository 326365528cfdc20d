#include "hashing/descriptors.h"

#include <cstdio>

#include <io.h>

namespace descriptors {

// The C runtime's table of descriptors is what runs out here, not the
// system's handles; its size is what _setmaxstdio may raise it to.
long limit() {
    return 2048;
}

// A slot of the C runtime's table is in use when it has a handle.
int inUse() {
    int count = 0;
    for (int fd = 0; fd < limit(); ++fd) {
        if (_get_osfhandle(fd) != -1)
            ++count;
    }
    return count;
}

} // namespace descriptors
