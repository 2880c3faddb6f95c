// The engine's paths use '\' between folders, as on Windows; POSIX wants '/'.
#pragma once

#include <cerrno>
#include <cstddef>

#include "platform/file_ops.h"

namespace platform {

// Copies path into out (kMaxFilePathBytes) with '\' turned into '/'. False,
// with errno ENAMETOOLONG, when it does not fit.
inline bool ToPosixPath(const char* path, char* out) {
    size_t i = 0;
    for (; path[i] != '\0'; ++i) {
        if (i + 1 >= kMaxFilePathBytes) {
            errno = ENAMETOOLONG;
            return false;
        }
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[i] = '\0';
    return true;
}

}  // namespace platform
