// Reading the current directory through Win32.
#include "config/current_directory.h"

#include <windows.h>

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

const char kFolderSeparator = '\\';

}  // namespace config
