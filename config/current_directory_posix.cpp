// Reading the current directory and joining a name to it, with '/'.
#include <unistd.h>

#include <cstdio>

#include "config/current_directory.h"

namespace config {

bool ReadCurrentDirectory(char (&out)[kMaxConfigPathBytes]) {
    if (::getcwd(out, sizeof out) == nullptr) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool FormCurrentDirPath(const char* name, char* out, size_t out_bytes) {
    out[0] = '\0';
    char directory[kMaxConfigPathBytes];
    if (!ReadCurrentDirectory(directory)) return false;
    const int written = std::snprintf(out, out_bytes, "%s/%s", directory, name);
    if (written < 0 || static_cast<size_t>(written) >= out_bytes) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace config
