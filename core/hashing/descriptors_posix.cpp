/*
 * Reads the soft descriptor limit and counts the open ones through procfs.
 */
#include "hashing/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

namespace descriptors {

long limit() {
    rlimit limits{};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0 || limits.rlim_cur == RLIM_INFINITY)
        return 1L << 20;
    return static_cast<long>(limits.rlim_cur);
}

int inUse() {
    DIR *folder = ::opendir("/proc/self/fd");
    // opendir needs a descriptor itself, so this also fails when none is left; DescriptorBudget
    // takes -1 as unknown.
    if (folder == nullptr)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    return count - 1; // the folder's own descriptor
}

} // namespace descriptors
