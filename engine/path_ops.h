// Path helpers of the applying actions and the download stage: the installed
// name of a shipped executable, path kinds, the recursive delete and the
// creation of a file's folders. Paths are relative to the game directory;
// '\' and '/' both separate folders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Executables are shipped as "<name>.wz" and installed as "<name>.exe".
// Writes the installed name into out (size bytes) and returns true when name
// is at least 3 characters long and ends with exactly ".wz" (case-sensitive)
// and the result fits; false otherwise (the name is installed unchanged).
bool InstalledName(const char* name, char* out, size_t size);

// 0 missing, 1 directory, 2 file; one trailing '\' or '/' is ignored.
int32_t PathKind(const char* path);

// Deletes a file, or a directory with everything in it; read-only files are
// made writable first. Links (symbolic links, junctions, other reparse
// points) are removed themselves, never followed. What cannot be deleted
// stays, silently.
void DeletePath(const char* path);

// Creates every folder on the way to path (each prefix that ends just before
// a '\' or '/'). Failures are left to the open that follows.
void CreateParentDirectories(const char* path);

}  // namespace engine
