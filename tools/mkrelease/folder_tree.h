// Every file and folder below a client folder, for comparing two releases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkrelease {

// Deepest folder nesting followed; deeper folders are an error (a link loop
// would otherwise never end).
constexpr int kMaxFolderDepth = 64;

struct TreeItem {
    std::string path;  // relative to the root, folders separated by '/', system encoding
    bool is_directory;
    uint64_t size;     // bytes of a file; 0 for a folder
};

// Fills items with every file and folder below root, sorted bytewise by
// path (so a folder comes before what it holds). False, with the path that
// failed in *error, when a folder cannot be listed or is too deep.
bool ListTree(const std::string& root, std::vector<TreeItem>* items, std::string* error);

// Creates the folder at path and every missing folder on the way ('/' and
// the system's own separators split it). True when it exists afterwards.
bool MakeFolders(const std::string& path);

// True when path names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace mkrelease
