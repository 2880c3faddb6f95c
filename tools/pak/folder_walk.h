// Every file below a folder, for building an archive from it.
#pragma once

#include <string>
#include <vector>

namespace pak {

// Deepest folder nesting followed; deeper folders are reported as an error
// (a link loop would otherwise never end).
constexpr int kMaxFolderDepth = 64;

// Fills files with the paths of every regular file below folder, relative
// to it, folders separated by '/', in the system's file name encoding,
// sorted bytewise. False when a folder cannot be listed or is too deep.
bool ListFilesBelow(const std::string& folder, std::vector<std::string>* files);

}  // namespace pak
