// The folder walk over FindFirstFileA (names in the ANSI code page).
#include "tools/pak/folder_walk.h"

#include <windows.h>

#include <algorithm>

namespace pak {

namespace {

bool Walk(const std::string& root, const std::string& relative, int depth,
          std::vector<std::string>* files) {
    if (depth > kMaxFolderDepth) return false;
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    WIN32_FIND_DATAA item;
    HANDLE find = FindFirstFileA((folder + "/*").c_str(), &item);
    // A pattern that matches nothing counts as an empty folder; any other failure to list fails
    // the walk.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool ok = true;
    do {
        const std::string name = item.cFileName;
        // In a do-while, continue jumps to the FindNextFileA condition, so skipping "." and ".."
        // still moves on to the next entry.
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if ((item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (!Walk(root, path, depth + 1, files)) {
                ok = false;
                break;
            }
        } else {
            // Everything not flagged as a folder is kept, whatever other attributes it carries.
            files->push_back(path);
        }
    } while (FindNextFileA(find, &item));
    FindClose(find);
    return ok;
}

}  // namespace

bool ListFilesBelow(const std::string& folder, std::vector<std::string>* files) {
    files->clear();
    if (!Walk(folder, "", 0, files)) return false;
    std::sort(files->begin(), files->end());
    return true;
}

}  // namespace pak
