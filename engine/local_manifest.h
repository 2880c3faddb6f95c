// Persisting the work list as the local manifest so that an interrupted
// write never leaves version.ini empty or cut: the list goes to a new file
// that then replaces version.ini in one step.
#pragma once

#include "engine/manifest.h"

namespace engine {

// Where the local manifest lives, relative to the game directory.
constexpr char kLocalManifestPath[] = "version.ini";

// WriteManifest into "<path>.new", then that file over path (a read-only
// path is made writable first). Returns true without writing while
// ManifestWritesStopped is set; false, with the system error code current,
// when either step fails (path then still holds the previous list).
bool SaveManifest(const WorkList& list, const char* path);

}  // namespace engine
