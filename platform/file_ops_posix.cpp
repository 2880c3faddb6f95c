// Whole-file operations over POSIX calls; errors are errno values.
#include "platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace platform {

uint32_t CorruptFileError() { return EBADMSG; }

uint32_t FileTooLargeError() { return EFBIG; }

uint32_t NameTooLongError() { return ENAMETOOLONG; }

bool ClearReadOnly(const char* path) {
    char native[kMaxPathBytes];
    if (!NativePath(path, native)) return false;
    struct stat info;
    // A missing file counts as success, since there is nothing to clear; any other stat failure
    // returns false with errno set.
    if (::stat(native, &info) != 0) return errno == ENOENT;
    if ((info.st_mode & S_IWUSR) != 0) return true;
    // Only the owner's write bit is added; every other mode bit stays as stat reported it.
    return ::chmod(native, info.st_mode | S_IWUSR) == 0;
}

bool CreateParentFolders(const char* path) {
    char native[kMaxPathBytes];
    if (!NativePath(path, native)) return false;
    // Starting one byte in keeps a leading '/' from becoming an empty folder name. Each '/' is cut
    // for a moment so that mkdir makes that prefix, and EEXIST counts as made. The last name has
    // no '/' after it, so the file itself is never created.
    for (char* p = native + 1; *p != '\0'; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        bool made = ::mkdir(native, 0755) == 0 || errno == EEXIST;
        *p = '/';
        if (!made) return false;
    }
    return true;
}

bool MoveFileOver(const char* from, const char* to) {
    char native_from[kMaxPathBytes];
    char native_to[kMaxPathBytes];
    if (!NativePath(from, native_from) || !NativePath(to, native_to)) return false;
    // rename replaces an existing target in one step, which gives the either-old-or-new promise of
    // the header.
    return ::rename(native_from, native_to) == 0;
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool SyncPath(const char* path) {
    char native[kMaxPathBytes];
    if (!NativePath(path, native)) return false;
    int fd = open(native, O_RDWR);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    // errno is saved around close so the caller sees the error from fsync, not from close.
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

}  // namespace platform
