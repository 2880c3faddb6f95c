// File attributes through GetFileAttributesA and SetFileAttributesA.
#include "platform/file_attributes.h"

#include <windows.h>

namespace platform {

// A path that cannot be read (INVALID_FILE_ATTRIBUTES) counts as not read-only, so MakeWritable
// then leaves it alone.
bool IsReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// FILE_ATTRIBUTE_NORMAL replaces every attribute at once, not only the read-only mark.
bool SetNormalAttributes(const char* path) {
    return SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace platform
