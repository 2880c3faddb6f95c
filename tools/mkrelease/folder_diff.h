// What changed between the previous and the new client folder.
#pragma once

#include <string>
#include <vector>

namespace mkrelease {

// Paths the updater writes in the game folder itself; they are never part of
// a release, and a client folder may hold them from a test run.
bool IsClientStatePath(const std::string& path);

struct FolderChanges {
    // Files of the new folder that are missing from the old one or differ
    // from it in any byte (relative, '/' separated, system encoding, sorted).
    std::vector<std::string> changed;
    // Files and folders of the old folder that are gone from the new one; a
    // folder stands for everything below it, which is not listed again. A
    // path that turned from a file into a folder, or back, is listed here
    // too, so that the old one is removed before the new one is installed.
    std::vector<std::string> removed;
};

// Compares the two folders. False, with the reason in *error, when a folder
// cannot be listed or a file cannot be read.
bool CompareFolders(const std::string& old_root, const std::string& new_root,
                    FolderChanges* changes, std::string* error);

}  // namespace mkrelease
