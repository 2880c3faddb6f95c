// The folder walk over opendir and readdir.
#include "tools/common/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

namespace tools {

bool WalkFolder(const std::string& root, const std::string& relative, int depth,
                std::vector<TreeItem>* items, std::string* error) {
    // folder is the place actually opened, while path stays relative to root: root "R", relative
    // "a" and entry "b" list "R/a" and record "a/b".
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    // The depth is checked before opening, and each level of recursion adds one, so a chain of
    // folders that never ends stops with an error here.
    if (depth > kMaxFolderDepth) {
        *error = folder + ": folders nested too deep";
        return false;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        *error = folder + ": cannot be listed";
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // stat follows links, so a link is listed as what it points to. One entry that cannot be
        // read ends the whole walk.
        if (stat((root + "/" + path).c_str(), &info) != 0) {
            *error = root + "/" + path + ": cannot be read";
            ok = false;
            break;
        }
        // A folder is pushed before its own walk, so it always precedes what it holds. Entries
        // that are neither folders nor regular files are left out.
        if (S_ISDIR(info.st_mode)) {
            items->push_back({path, true, 0});
            if (!WalkFolder(root, path, depth + 1, items, error)) {
                ok = false;
                break;
            }
        } else if (S_ISREG(info.st_mode)) {
            items->push_back({path, false, static_cast<uint64_t>(info.st_size)});
        }
    }
    // This is reached after every break as well as at the end of the listing, so the handle is
    // closed whenever opendir succeeded.
    closedir(dir);
    return ok;
}

}  // namespace tools
