// Whole-file operations on the engine's relative paths ('\' separates folders
// on every system; a path longer than kMaxPathBytes of file_system.h fails),
// and error codes for malformed files.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

// Error codes for failures the program detects itself, for records and
// SystemErrorText (system_error.h) like any other.
uint32_t CorruptFileError();   // the file's contents are malformed
uint32_t FileTooLargeError();  // the file would outgrow what its format can address
uint32_t NameTooLongError();   // a path longer than its buffer

// Clears the read-only attribute of an existing file; true when the file is
// now writable or does not exist.
bool ClearReadOnly(const char* path);

// Creates every missing folder on the way to the file at path.
bool CreateParentFolders(const char* path);

// Moves from over to, replacing to if it exists, so that to names either the
// old or the new file at every moment, never neither.
bool MoveFileOver(const char* from, const char* to);

// Writes the C library's buffer of an open file and asks the system to put
// the file's data on the disk (fsync / FlushFileBuffers) before returning.
bool SyncFile(std::FILE* file);

// The same for the file at path, opened for the purpose.
bool SyncPath(const char* path);

}  // namespace platform
