// upself.bat: the batch script that replaces the running updater with a
// downloaded one once the updater has exited, starts it, and deletes itself.
#pragma once

#include <cstddef>

namespace engine {

constexpr char kSelfReplaceScriptPath[] = "upself.bat";

// Largest script: the fixed text and six names of 255 characters.
constexpr size_t kMaxSelfReplaceScriptBytes = 2048;

// Builds the script for the installed target (the updater's file name) and
// the downloaded source (the entry's name below update\). Returns the
// script's length, or 0 when it does not fit size bytes. Both names must
// have passed IsSafeScriptName: they are put into the script unquoted too.
size_t BuildSelfReplaceScript(const char* target, const char* source, char* out, size_t size);

}  // namespace engine
