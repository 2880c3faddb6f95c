// Every file and folder below a folder, for the tools that compare client
// folders or pack one into an archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Deepest folder nesting followed; deeper folders are an error (a link loop
// would otherwise never end).
constexpr int kMaxFolderDepth = 64;

struct TreeItem {
    std::string path;  // relative to the root, folders separated by '/', system encoding
    bool is_directory;
    uint64_t size;  // bytes of a file; 0 for a folder
};

// Fills items with every file and folder below root, sorted bytewise by
// path (so a folder comes before what it holds). False, with the path that
// failed in *error, when a folder cannot be listed or is too deep. Unlike
// platform's WalkDirectory, paths are not held to the engine's kMaxPathBytes
// and links are followed, as a publisher's folders may need.
bool ListTree(const std::string& root, std::vector<TreeItem>* items, std::string* error);

}  // namespace tools
