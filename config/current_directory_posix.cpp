// Reading the current directory through POSIX.
#include <unistd.h>

#include "config/current_directory.h"

namespace config {

bool ReadCurrentDirectory(char (&out)[kMaxConfigPathBytes]) {
    if (::getcwd(out, sizeof out) == nullptr) {
        out[0] = '\0';
        return false;
    }
    return true;
}

const char kFolderSeparator = '/';

}  // namespace config
