// Folder creation over mkdir and stat.
#include "tools/mkrelease/make_folders.h"

#include <sys/stat.h>

namespace mkrelease {

bool MakeFolders(const std::string& path) {
    // The search starts at index 1, so the leading '/' of "/srv/out" does not produce an empty
    // prefix. It tries "/srv" and then "/srv/out".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // mkdir fails on a folder that already exists; IsFolder then accepts it. Only a failed
        // create, or a prefix that is not a folder, stops the walk.
        if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && !IsFolder(prefix)) return false;
        if (slash == std::string::npos) return true;
    }
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace mkrelease
