// Whole-file replacement of the local manifest.
#include "engine/local_manifest.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace engine {

bool SaveManifest(const WorkList& list, const char* path, const std::atomic<bool>* writes_stopped,
                  bool durable) {
    // Only the worker thread sets the switch, so it cannot change in between.
    if (writes_stopped != nullptr && writes_stopped->load()) return true;
    // A name that does not fit is reported as too long with the system error code set, so the
    // caller reads the same kind of error as for a failed write.
    char fresh[platform::kMaxPathBytes];
    int n = std::snprintf(fresh, sizeof(fresh), "%s.new", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(fresh)) {
        platform::SetLastErrorCode(platform::NameTooLongError());
        return false;
    }
    if (!WriteManifest(list, fresh)) return false;
    // The error code is saved before DeleteFileAt, which may replace it, and restored afterwards
    // for the caller.
    if (durable && !platform::SyncPath(fresh)) {
        uint32_t error = platform::LastErrorCode();
        platform::DeleteFileAt(fresh);
        platform::SetLastErrorCode(error);
        return false;
    }
    // A read-only version.ini could not be replaced otherwise.
    platform::MakeWritable(path);
    bool moved = platform::MoveFileOver(fresh, path);
    // Only sharing violations are retried: with 500 ms and 100 ms pauses, up to five more attempts
    // follow, and any other error ends the loop at once.
    for (uint32_t waited = 0; !moved && waited < kSharedReplaceRetryMs &&
                              platform::IsSharingViolation(platform::LastErrorCode());
         waited += kSharedReplacePauseMs) {
        platform::SleepMs(kSharedReplacePauseMs);
        moved = platform::MoveFileOver(fresh, path);
    }
    if (!moved) {
        uint32_t error = platform::LastErrorCode();
        platform::DeleteFileAt(fresh);
        platform::SetLastErrorCode(error);
        return false;
    }
    return true;
}

// The list is emptied first because LoadManifest leaves it untouched when the file cannot be
// opened, and Missing must still hand back an empty list.
LocalManifestState LoadLocalManifest(const char* path, WorkList* list) {
    list->count = 0;
    list->version = 0;
    list->overflowed = false;
    ManifestCheck check;
    // False with no fault means the file could not be opened or its buffer not allocated; an
    // unknown keyword also gives false, but with a fault noted.
    if (!LoadManifest(path, list, &check) && check.fault == ManifestFault::None) {
        return LocalManifestState::Missing;
    }
    if (check.fault == ManifestFault::None && !list->overflowed) return LocalManifestState::Whole;
    list->count = 0;
    list->version = 0;
    list->overflowed = false;
    char aside[platform::kMaxPathBytes];
    int n = std::snprintf(aside, sizeof(aside), "%s%s", path, kBadManifestSuffix);
    // The file is moved aside only when the ".bad" name fits; the move's result is not checked,
    // and SetAside is returned either way.
    if (n > 0 && static_cast<size_t>(n) < sizeof(aside)) {
        platform::MakeWritable(path);
        platform::MoveFileOver(path, aside);
    }
    return LocalManifestState::SetAside;
}

}  // namespace engine
