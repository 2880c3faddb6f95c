// The folder walk over FindFirstFileA (names in the ANSI code page).
#include "tools/common/folder_walk.h"

#include <windows.h>

namespace tools {

bool WalkFolder(const std::string& root, const std::string& relative, int depth,
                std::vector<TreeItem>* items, std::string* error) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    if (depth > kMaxFolderDepth) {
        *error = folder + ": folders nested too deep";
        return false;
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "/*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // When no entry matches, the result is an empty listing rather than an error.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        *error = folder + ": cannot be listed";
        return false;
    }
    bool ok = true;
    do {
        const std::string name = found.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileA still advances past "."
        // and "..".
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        // Anything without the folder attribute counts as a file. The size comes from the find
        // data, so no second call per entry is needed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            items->push_back({path, true, 0});
            if (!WalkFolder(root, path, depth + 1, items, error)) {
                ok = false;
                break;
            }
        } else {
            // The size arrives as two 32-bit halves: a high part of 1 and a low part of 5 give
            // 4294967301.
            const uint64_t size =
                (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            items->push_back({path, false, size});
        }
    } while (FindNextFileA(find, &found));
    // The handle is closed after a break as well as after the last entry.
    FindClose(find);
    return ok;
}

}  // namespace tools
