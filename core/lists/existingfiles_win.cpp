#include "lists/existingfiles.h"

// A folder's reading would have to fold case as the system does to answer
// for a name; asking for each name is exact, and a list's folders here are
// seldom large.
void ExistingFileCache::readFolder(const QByteArray &, Folder &folder) {
    folder.useStat = true;
}
