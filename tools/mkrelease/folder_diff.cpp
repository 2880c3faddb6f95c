// Folder comparison: listings side by side, contents compared block by block.
#include "tools/mkrelease/folder_diff.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "tools/common/folder_tree.h"

namespace mkrelease {

namespace {

// Both files are read in blocks of this size, so memory use does not grow with file size.
constexpr size_t kCompareBlockBytes = 64 * 1024;

// The deleter closes a file on every return. unique_ptr never calls it for a null pointer, so a
// failed fopen is harmless.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// True when both files hold the same bytes; false with *error set when one
// cannot be read.
bool SameContents(const std::string& a, const std::string& b, bool* same, std::string* error) {
    File first(std::fopen(a.c_str(), "rb"));
    File second(std::fopen(b.c_str(), "rb"));
    // Both files are opened before the check. The message names a when a failed to open, and b
    // otherwise.
    if (!first || !second) {
        *error = (first ? b : a) + ": cannot be read";
        return false;
    }
    std::unique_ptr<char[]> left(new char[kCompareBlockBytes]);
    std::unique_ptr<char[]> right(new char[kCompareBlockBytes]);
    for (;;) {
        size_t got_left = std::fread(left.get(), 1, kCompareBlockBytes, first.get());
        size_t got_right = std::fread(right.get(), 1, kCompareBlockBytes, second.get());
        if (std::ferror(first.get()) || std::ferror(second.get())) {
            *error = a + ": read failed";
            return false;
        }
        // A difference in byte count or in any byte ends the comparison at once with *same false.
        if (got_left != got_right || std::memcmp(left.get(), right.get(), got_left) != 0) {
            *same = false;
            return true;
        }
        // A short block with equal counts means both files ended together with every byte equal. A
        // file of exactly one block needs one more read, which returns 0 and ends here.
        if (got_left < kCompareBlockBytes) {
            *same = true;
            return true;
        }
    }
}

// Only proper ancestors are tested: "a/b/c" checks "a" and "a/b", never the path itself.
bool BelowAny(const std::string& path, const std::set<std::string>& folders) {
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (folders.count(path.substr(0, slash)) != 0) return true;
    }
    return false;
}

// Client state paths are dropped here, so leftovers from a test run never count as changes. The
// map keeps paths in bytewise order.
bool ListClientTree(const std::string& root, std::map<std::string, tools::TreeItem>* items,
                    std::string* error) {
    std::vector<tools::TreeItem> listed;
    if (!tools::ListTree(root, &listed, error)) return false;
    for (const tools::TreeItem& item : listed) {
        if (!IsClientStatePath(item.path)) items->emplace(item.path, item);
    }
    return true;
}

}  // namespace

// "update" and everything under "update/" match, but "updates/x" does not.
bool IsClientStatePath(const std::string& path) {
    return path == "version.ini" || path == "update_error.log" || path == "upself.bat" ||
           path == "update" || path.compare(0, 7, "update/") == 0;
}

bool CompareFolders(const std::string& old_root, const std::string& new_root,
                    FolderChanges* changes, std::string* error) {
    // Both lists are cleared, so they hold only the result of this comparison.
    changes->changed.clear();
    changes->removed.clear();
    std::map<std::string, tools::TreeItem> old_items;
    std::map<std::string, tools::TreeItem> new_items;
    if (!ListClientTree(old_root, &old_items, error) ||
        !ListClientTree(new_root, &new_items, error)) {
        return false;
    }

    std::set<std::string> removed_folders;
    // In bytewise order a folder comes before anything under it. A removed folder is therefore
    // already in the set when its contents come up, and they are skipped.
    for (const auto& [path, item] : old_items) {
        if (BelowAny(path, removed_folders)) continue;
        auto found = new_items.find(path);
        // A path is kept only when it exists in both folders with the same kind, folder or file.
        if (found != new_items.end() && found->second.is_directory == item.is_directory) continue;
        changes->removed.push_back(path);
        if (item.is_directory) removed_folders.insert(path);
    }

    for (const auto& [path, item] : new_items) {
        // Folders never become changed entries, so a new empty folder produces nothing.
        if (item.is_directory) continue;
        auto found = old_items.find(path);
        // Bytes are compared only when the old path was a file of equal size. A new path, a folder
        // that became a file, or a different size is listed without reading.
        if (found != old_items.end() && !found->second.is_directory &&
            found->second.size == item.size) {
            bool same = false;
            if (!SameContents(old_root + "/" + path, new_root + "/" + path, &same, error))
                return false;
            if (same) continue;
        }
        changes->changed.push_back(path);
    }
    return true;
}

}  // namespace mkrelease
