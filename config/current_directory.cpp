// Joining the current directory with a name: the one place such paths are formed.
#include <cstdio>

#include "config/current_directory.h"

namespace config {

bool FormCurrentDirPath(const char* name, char* out, size_t out_bytes) {
    out[0] = '\0';
    char directory[kMaxConfigPathBytes];
    if (!ReadCurrentDirectory(directory)) return false;
    const int written = std::snprintf(out, out_bytes, "%s%c%s", directory, kFolderSeparator, name);
    if (written < 0 || static_cast<size_t>(written) >= out_bytes) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace config
