// GameFolder: unique temporary folders, whole-file reads and writes, removal of a tree.
#include "tests/support/game_folder.h"

#include <windows.h>

#include <cstdio>

namespace testsupport {

namespace {

// Deletes path and everything under it depth first: children go before their folder because
// RemoveDirectoryA removes only an empty folder. Failures are not reported, and whatever cannot be
// deleted stays in place.
void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // Clearing the attributes first lets read-only files be deleted, since DeleteFileA
                // refuses them.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

// Names the folder "<temp>updater-test-<pid>-<counter>". GetTempPathA's result already ends in a
// backslash, so the name is appended directly. The process id keeps parallel test processes apart,
// and the static counter keeps folders of one process apart. When CreateDirectoryA fails, for
// example on an existing name, the next counter value is tried. After 100 failed tries path_ stays
// empty.
GameFolder::GameFolder() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    // A length of 0 means failure, and a length at or above the buffer size means the path did not
    // fit, so no folder is made.
    if (length == 0 || length >= sizeof temp) return;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%supdater-test-%lu-%u", temp, GetCurrentProcessId(),
                      counter++);
        if (CreateDirectoryA(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

GameFolder::~GameFolder() {
    // The old directory is restored first, because Windows cannot remove a folder that is a
    // process's current directory.
    if (!previous_directory_.empty()) SetCurrentDirectoryA(previous_directory_.c_str());
    if (!path_.empty()) RemoveTree(path_);
}

std::string GameFolder::PathOf(const std::string& relative_path) const {
    return path_ + "\\" + relative_path;
}

bool GameFolder::Enter() {
    char current[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // This uses the same check as the constructor: 0 is failure, and a length of at least the
    // buffer size means the path was cut.
    if (path_.empty() || length == 0 || length >= sizeof current) return false;
    if (!SetCurrentDirectoryA(path_.c_str())) return false;
    // Only the first successful Enter records the directory, so a second call does not replace the
    // original directory with the game folder.
    if (previous_directory_.empty()) previous_directory_ = current;
    return true;
}

bool GameFolder::Write(const std::string& relative_path, const std::string& bytes) const {
    std::string full = PathOf(relative_path);
    // The search starts past path_ and its separator, so only subfolders inside the game folder
    // are made, one prefix per slash. For example, "a\b/c.txt" makes "<path>\a" and then
    // "<path>\a\b". Errors such as an existing folder are ignored; fopen shows a real failure.
    for (size_t slash = full.find_first_of("\\/", path_.size() + 1); slash != std::string::npos;
         slash = full.find_first_of("\\/", slash + 1)) {
        CreateDirectoryA(full.substr(0, slash).c_str(), nullptr);
    }
    FILE* file = std::fopen(full.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool GameFolder::Read(const std::string& relative_path, std::string* bytes) const {
    FILE* file = std::fopen(PathOf(relative_path).c_str(), "rb");
    if (file == nullptr) return false;
    // bytes is cleared only after the open succeeds, so a failed open leaves the caller's string
    // unchanged.
    bytes->clear();
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool GameFolder::WaitForLaunchRecord(const std::string& relative_path, unsigned wait_ms,
                                     std::string* text) const {
    // A record counts as whole once the file ends in an empty line (CR LF CR LF), which a
    // half-written file does not.
    const std::string end = "\r\n\r\n";
    // Each pass reads before it checks the time, so a wait of 0 still reads once. With wait_ms
    // 120, reads happen at 0, 50, 100 and 150 ms, and then the call gives up.
    for (unsigned waited = 0;; waited += 50) {
        if (Read(relative_path, text) && text->size() >= end.size() &&
            text->compare(text->size() - end.size(), end.size(), end) == 0) {
            return true;
        }
        if (waited >= wait_ms) return false;
        Sleep(50);
    }
}

bool GameFolder::Exists(const std::string& relative_path) const {
    // This is true for folders as well as files.
    return GetFileAttributesA(PathOf(relative_path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool GameFolder::Remove(const std::string& relative_path) const {
    // DeleteFileA deletes files only, so a folder gives false.
    return DeleteFileA(PathOf(relative_path).c_str()) != 0;
}

}  // namespace testsupport
