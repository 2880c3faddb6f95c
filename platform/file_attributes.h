// File attributes: the read-only mark that blocks rewriting or deleting a file.
#pragma once

namespace platform {

// True when path names an existing file or directory marked read-only (on
// POSIX: without the owner's write permission).
bool IsReadOnly(const char* path);

// Gives path plain attributes (FILE_ATTRIBUTE_NORMAL; on POSIX the owner's
// write permission is added). False when that fails.
bool SetNormalAttributes(const char* path);

// The usual step before rewriting a file: if it is read-only, make it normal.
inline void MakeWritable(const char* path) {
    if (IsReadOnly(path)) SetNormalAttributes(path);
}

}  // namespace platform
