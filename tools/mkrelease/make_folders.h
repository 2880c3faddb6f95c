// Creating and recognising the folders a release is written into.
#pragma once

#include <string>

namespace mkrelease {

// Creates the folder at path and every missing folder on the way ('/' and
// the system's own separators split it). True when it exists afterwards.
bool MakeFolders(const std::string& path);

// True when path names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace mkrelease
