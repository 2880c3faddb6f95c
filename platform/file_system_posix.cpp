// File-system services over POSIX calls.
#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Copies byte by byte and turns each '\' into '/'. The check before each write keeps room for the
// terminator: a 263-character path fits, but a 264-character one fails at index 263 with errno
// ENAMETOOLONG, leaving out partly written.
bool NativePath(const char* path, char* out) {
    size_t i = 0;
    for (; path[i] != '\0'; ++i) {
        if (i + 1 >= kMaxPathBytes) {
            errno = ENAMETOOLONG;
            return false;
        }
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[i] = '\0';
    return true;
}

// Every service below works on the translated path.
#define NATIVE_OR(path, failure) \
    char native[kMaxPathBytes];  \
    if (!NativePath(path, native)) return failure

// stat follows links, so a link to a directory reports Directory and a dangling link reports
// Missing. Anything that is not a directory, devices included, counts as File.
PathType QueryPathType(const char* path) {
    NATIVE_OR(path, PathType::Missing);
    struct stat info;
    if (stat(native, &info) != 0) return PathType::Missing;
    return S_ISDIR(info.st_mode) ? PathType::Directory : PathType::File;
}

bool SetArchiveOnly(const char* path) {
    NATIVE_OR(path, false);
    struct stat info;
    if (stat(native, &info) != 0) return false;
    // Keeps the current permission bits (07777 drops the file-type bits) and adds only owner
    // write.
    return chmod(native, (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool MakeDirectory(const char* path) {
    NATIVE_OR(path, false);
    if (mkdir(native, 0777) == 0) return true;
    // mkdir fails when anything already has the name, so success is decided by a fresh lookup; an
    // existing file of that name still fails.
    return QueryPathType(path) == PathType::Directory;
}

bool RemoveEmptyDirectory(const char* path) {
    NATIVE_OR(path, false);
    return rmdir(native) == 0;
}

bool DeleteFileAt(const char* path) {
    NATIVE_OR(path, false);
    return unlink(native) == 0;
}

bool MovePath(const char* from, const char* to) {
    // rename() would replace an existing destination, MoveFileA does not.
    char native_from[kMaxPathBytes];
    char native_to[kMaxPathBytes];
    if (!NativePath(from, native_from) || !NativePath(to, native_to)) return false;
    // Any entry that access can reach blocks the move, and errno is set to EEXIST.
    if (access(native_to, F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(native_from, native_to) == 0;
}

bool TruncateFile(const char* path, uint64_t length) {
    // The length is read first so a file already at or under length is left as it is, since
    // truncate would extend it. FileLength fails for a directory, so only regular files are cut.
    // For example, length 100 on a 60-byte file returns true and keeps 60 bytes.
    int64_t now = FileLength(path);
    if (now < 0) return false;
    if (static_cast<uint64_t>(now) <= length) return true;
    NATIVE_OR(path, false);
    return truncate(native, static_cast<off_t>(length)) == 0;
}

// Only regular files have a length here; a directory, a device or a path stat cannot reach gives
// -1.
int64_t FileLength(const char* path) {
    NATIVE_OR(path, -1);
    struct stat info;
    if (stat(native, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<int64_t>(info.st_size);
}

// Each entry is lstat'ed through native/name, so a link reports is_link with is_directory false.
// An entry whose joined path exceeds 4096 bytes, or that vanishes before lstat, is skipped.
// read_only reflects only the owner write bit.
bool WalkDirectory(const char* directory, DirectoryVisitor visit, void* context) {
    NATIVE_OR(directory, false);
    DIR* dir = opendir(native);
    if (dir == nullptr) return false;
    while (dirent* found = readdir(dir)) {
        if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0) continue;
        DirectoryEntry entry{};
        size_t length = strlen(found->d_name);
        if (length >= sizeof(entry.name)) continue;
        memcpy(entry.name, found->d_name, length + 1);
        char path[4096];
        int n = snprintf(path, sizeof(path), "%s/%s", native, found->d_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof(path)) continue;
        struct stat info;
        if (lstat(path, &info) != 0) continue;
        entry.is_directory = S_ISDIR(info.st_mode);
        entry.is_link = S_ISLNK(info.st_mode);
        entry.read_only = (info.st_mode & S_IWUSR) == 0;
        visit(context, entry);
    }
    closedir(dir);
    return true;
}

bool IsLink(const char* path) {
    NATIVE_OR(path, false);
    struct stat info;
    return lstat(native, &info) == 0 && S_ISLNK(info.st_mode);
}

bool RemoveLink(const char* path) {
    NATIVE_OR(path, false);
    // unlink removes the link itself and fails on a real directory.
    return unlink(native) == 0;
}

}  // namespace platform
