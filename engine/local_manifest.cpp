// Whole-file replacement of the local manifest.
#include "engine/local_manifest.h"

#include <cstdio>

#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace engine {

bool SaveManifest(const WorkList& list, const char* path) {
    // Only the worker thread sets the switch, so it cannot change in between.
    if (ManifestWritesStopped) return true;
    char fresh[platform::kMaxPathBytes];
    int n = std::snprintf(fresh, sizeof(fresh), "%s.new", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(fresh)) {
        platform::SetLastErrorCode(platform::NameTooLongError());
        return false;
    }
    if (!WriteManifest(list, fresh)) return false;
    platform::MakeWritable(path);
    if (!platform::MoveFileOver(fresh, path)) {
        uint32_t error = platform::LastErrorCode();
        platform::DeleteFileAt(fresh);
        platform::SetLastErrorCode(error);
        return false;
    }
    return true;
}

}  // namespace engine
