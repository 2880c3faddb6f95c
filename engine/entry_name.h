// Which entry names of a manifest may reach the file system. Names come from
// the update server; a hostile or broken one must not point outside the game
// directory or change what the self-replacement script does.
#pragma once

#include <cstdint>

#include "engine/manifest.h"

namespace engine {

// The system error code recorded for a refused name (Windows'
// ERROR_INVALID_NAME on both builds, so the window's text for it fits).
constexpr uint32_t kRefusedNameError = 123;

// True for a relative path that stays below the current directory: not
// empty, no leading '\' or '/' (absolute, UNC), no ':' (drive prefix or
// alternate stream), no ".." component, no control character.
bool IsSafeRelativeName(const char* name);

// IsSafeRelativeName, and none of the characters the command interpreter
// treats specially inside the self-replacement script: " & | < > ^ %.
bool IsSafeScriptName(const char* name);

// Whether the entry may be handled at all: a DownLoad entry's name is the
// address of a web page and is never used as a path; a ReplaceSelf entry's
// name goes into the script; every other name is a path.
bool IsEntryNameAccepted(const ManifestEntry& entry);

}  // namespace engine
