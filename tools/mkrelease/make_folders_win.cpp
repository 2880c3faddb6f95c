// Folder creation over CreateDirectoryA (names in the ANSI code page).
#include "tools/mkrelease/make_folders.h"

#include <windows.h>

namespace mkrelease {

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find_first_of("/\\", 1);;
         slash = path.find_first_of("/\\", slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // "C:" is a drive, not a folder to create.
        const bool drive = prefix.size() == 2 && prefix[1] == ':';
        if (!prefix.empty() && !drive && !CreateDirectoryA(prefix.c_str(), nullptr) &&
            !IsFolder(prefix)) {
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace mkrelease
