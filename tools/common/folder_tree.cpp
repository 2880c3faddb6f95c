// The sorted listing over the system's folder walk.
#include "tools/common/folder_tree.h"

#include <algorithm>

#include "tools/common/folder_walk.h"

namespace tools {

bool ListTree(const std::string& root, std::vector<TreeItem>* items, std::string* error) {
    items->clear();
    if (!WalkFolder(root, "", 0, items, error)) return false;
    std::sort(items->begin(), items->end(),
              [](const TreeItem& a, const TreeItem& b) { return a.path < b.path; });
    return true;
}

}  // namespace tools
