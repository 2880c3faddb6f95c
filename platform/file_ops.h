// Whole-file operations on the engine's relative paths ('\' separates folders
// on every system), and the system's error codes and texts for them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Longest path, terminator included, that these services and
// RandomAccessFile accept; a longer one fails as "name too long".
constexpr size_t kMaxFilePathBytes = 260;

// Longest system error text with its terminator.
constexpr size_t kMaxErrorTextBytes = 128;

// The error code of the calling thread's last failed file operation.
uint32_t LastFileError();

// Error codes for failures the program detects itself.
uint32_t CorruptFileError();   // the file's contents are malformed
uint32_t FileTooLargeError();  // the file would outgrow what its format can address
uint32_t NameTooLongError();   // a path longer than its buffer

// The system's text for code, cut to fit size bytes (at most kMaxErrorTextBytes
// are used), without a trailing line break.
void FileErrorText(uint32_t code, char* out, size_t size);

// True when a file or folder exists at path.
bool PathExists(const char* path);

// Clears the read-only attribute of an existing file; true when the file is
// now writable or does not exist.
bool ClearReadOnly(const char* path);

// Creates every missing folder on the way to the file at path.
bool CreateParentFolders(const char* path);

// Moves from over to, replacing to if it exists, so that to names either the
// old or the new file at every moment, never neither.
bool MoveFileOver(const char* from, const char* to);

}  // namespace platform
