// Persisting the work list as the local manifest so that an interrupted
// write never leaves version.ini empty or cut: the list goes to a new file
// that then replaces version.ini in one step.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/manifest.h"

namespace engine {

// Where the local manifest lives, relative to the game directory.
constexpr char kLocalManifestPath[] = "version.ini";

// WriteManifest into "<path>.new", then that file over path (a read-only
// path is made writable first; a replace that meets a sharing violation is
// tried again for about kSharedReplaceRetryMs, as antivirus programs and
// indexers hold files briefly). Returns true without writing while
// *writes_stopped is set (a run's ManifestWritesStopped; null: never);
// false, with the system error code current, when either step fails (path
// then still holds the previous list).
// With durable, the new file's data is on the disk before it replaces the
// old one (used when the list records a finished download or an applied
// action; the per-chunk rewrite stays unflushed: a lost chunk is fetched
// again).
bool SaveManifest(const WorkList& list, const char* path, const std::atomic<bool>* writes_stopped,
                  bool durable = false);

// How long a replace of the local manifest is retried on a sharing violation.
constexpr uint32_t kSharedReplaceRetryMs = 500;
constexpr uint32_t kSharedReplacePauseMs = 100;

// Where a local manifest that does not read whole is kept for a person to look at.
constexpr char kBadManifestSuffix[] = ".bad";

// How LoadLocalManifest found the file.
enum class LocalManifestState { Missing, Whole, SetAside };

// Reads the local manifest at path into *list. One that does not read whole
// (ManifestCheck) is never trusted in part: rewriting it from the part that
// parsed would drop the pending entries after the fault for good. It is
// moved to "<path>.bad" (replacing an older one) and the list starts empty
// at version 0.0.0, so the next run fetches what the remote manifest lists.
LocalManifestState LoadLocalManifest(const char* path, WorkList* list);

}  // namespace engine
