// The game directory as the process sees it (its current directory), and the
// one place that joins it with a file name: "<current directory>\<name>".
//
// The configuration files, the editions' page files and the editions' client
// programs all live there, never beside the executable, so every such path
// is formed here. The directory is read into kMaxConfigPathBytes; a directory
// or a joined path that does not fit gives no path at all (never a cut one).
#pragma once

#include <cstddef>

namespace config {

// The current directory is read into this many bytes, terminator included.
constexpr size_t kMaxConfigPathBytes = 300;

// The current directory without a trailing separator; false (out empty) when
// it cannot be read or does not fit.
bool ReadCurrentDirectory(char (&out)[kMaxConfigPathBytes]);

// What the system puts between a folder and a name: '\' on Windows, '/' elsewhere.
extern const char kFolderSeparator;

// Writes "<current directory>\<name>" into out (out_bytes, at least 1); false
// (out empty) when the directory cannot be read or the path does not fit.
bool FormCurrentDirPath(const char* name, char* out, size_t out_bytes);

}  // namespace config
