// The file-system services of the engine: path kinds, attributes, directories,
// deletion, renaming and truncation. Paths are relative to the current
// directory; '\' and '/' both separate folders on every system (the POSIX
// build turns '\' into '/').
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Longest path these services accept, terminator included; a longer one
// fails (ENAMETOOLONG / ERROR_FILENAME_EXCED_RANGE).
constexpr size_t kMaxPathBytes = 264;

// Copies path into out (kMaxPathBytes) in the system's own form, for the C
// library's fopen and friends. False when it does not fit.
bool NativePath(const char* path, char* out);

// What a path names. The numbers are those the engine's PathKind returns.
enum class PathType : int32_t {
    Missing = 0,
    Directory = 1,
    File = 2,
};

// Looks the path up as it is (no separator trimming); anything that cannot
// be looked up is Missing.
PathType QueryPathType(const char* path);

// Leaves only the archive attribute (FILE_ATTRIBUTE_ARCHIVE), which also
// clears read-only (platform/file_attributes.h has the other attribute
// services); on POSIX the owner's write permission is added.
bool SetArchiveOnly(const char* path);

// Creates one directory; an existing directory counts as success.
bool MakeDirectory(const char* path);

// Removes an empty directory.
bool RemoveEmptyDirectory(const char* path);

bool DeleteFileAt(const char* path);

// True when path itself is a symbolic link, a junction or another reparse
// point (looked at without following it).
bool IsLink(const char* path);

// Removes the link at path itself, never what it points to.
bool RemoveLink(const char* path);

// Renames a file; fails when the destination exists.
bool MovePath(const char* from, const char* to);

// Cuts the file at length bytes (a shorter file is not extended).
bool TruncateFile(const char* path, uint64_t length);

// Length of a file in bytes, or -1 when it cannot be looked up.
int64_t FileLength(const char* path);

// Longest entry name a directory walk returns, with its terminator.
constexpr size_t kMaxEntryNameBytes = 260;

struct DirectoryEntry {
    char name[kMaxEntryNameBytes];  // "." and ".." are never reported
    bool is_directory;              // never true for a link (is_link), whatever it points to
    bool is_link;                   // a symbolic link, junction or other reparse point
    bool read_only;
};

// Calls visit(context, entry) for every entry of the directory; names that do
// not fit kMaxEntryNameBytes are skipped. False when the directory cannot be
// listed. The directory may be changed by visit (entries already deleted are
// simply not reported again).
using DirectoryVisitor = void (*)(void* context, const DirectoryEntry& entry);
bool WalkDirectory(const char* directory, DirectoryVisitor visit, void* context);

}  // namespace platform
