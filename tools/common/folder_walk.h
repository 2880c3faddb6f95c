// The system's own folder walk behind ListTree (folder_tree.h), one
// implementation per system.
#pragma once

#include <string>
#include <vector>

#include "tools/common/folder_tree.h"

namespace tools {

// Appends every file and folder below root/relative (relative is empty for
// root itself) at nesting depth, unsorted. False, with the path that failed
// in *error, when a folder cannot be listed or is too deep.
bool WalkFolder(const std::string& root, const std::string& relative, int depth,
                std::vector<TreeItem>* items, std::string* error);

}  // namespace tools
