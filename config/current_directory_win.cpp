// Reading the current directory and joining a name to it.
#include "config/current_directory.h"

#include <windows.h>

#include <cstdio>

namespace config {

bool ReadCurrentDirectory(char (&out)[kMaxConfigPathBytes]) {
    const DWORD length = GetCurrentDirectoryA(sizeof out, out);
    // Zero is a failure; a length of the buffer or more is the size it would need.
    if (length == 0 || length >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool FormCurrentDirPath(const char* name, char* out, size_t out_bytes) {
    out[0] = '\0';
    char directory[kMaxConfigPathBytes];
    if (!ReadCurrentDirectory(directory)) return false;
    const int written = std::snprintf(out, out_bytes, "%s\\%s", directory, name);
    if (written < 0 || static_cast<size_t>(written) >= out_bytes) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace config
