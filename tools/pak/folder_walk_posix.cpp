// The folder walk over opendir and readdir.
#include "tools/pak/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace pak {

namespace {

// The recursion carries the root and a path relative to it, so every stored path is already
// relative and needs no prefix stripped; depth counts folders below the root, which is 0.
bool Walk(const std::string& root, const std::string& relative, int depth,
          std::vector<std::string>* files) {
    if (depth > kMaxFolderDepth) return false;
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // stat follows links, so a link to a folder is walked as a folder, and a loop of links
        // ends only at the depth limit. Any failure here stops the whole walk.
        if (stat((root + "/" + path).c_str(), &info) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!Walk(root, path, depth + 1, files)) {
                ok = false;
                break;
            }
        } else if (S_ISREG(info.st_mode)) {
            files->push_back(path);
        }
    }
    // Reached both on success and after every break, so the folder handle is released either way.
    closedir(dir);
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
