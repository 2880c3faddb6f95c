// File attributes as the owner's write permission bit.
#include "platform/file_attributes.h"

#include <sys/stat.h>

namespace platform {

bool IsReadOnly(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool SetNormalAttributes(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    return chmod(path, (info.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace platform
