// Installed names, path kinds, recursive deletion and parent folders.
#include "engine/path_ops.h"

#include <cstdio>
#include <cstring>

#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace engine {
namespace {

constexpr char kShippedExtension[] = ".wz";
constexpr char kInstalledExtension[] = ".exe";

// Deeper trees than this are left in place rather than exhausting the
// worker's stack on a hostile or looping directory structure.
constexpr int kMaxDeleteDepth = 64;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Copies path without one trailing separator; false when it does not fit.
bool TrimmedPath(const char* path, char* out) {
    size_t length = std::strlen(path);
    if (length > 0 && IsSeparator(path[length - 1])) --length;
    if (length >= platform::kMaxPathBytes) return false;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return true;
}

void DeleteFileForced(const char* path) {
    char native[platform::kMaxPathBytes];
    if (platform::NativePath(path, native) && platform::IsReadOnly(native)) {
        platform::SetArchiveOnly(path);
    }
    platform::DeleteFileAt(path);
}

void DeleteTree(const char* path, int depth);

struct WalkContext {
    const char* directory;
    int depth;
};

void DeleteChild(void* context, const platform::DirectoryEntry& entry) {
    const WalkContext& walk = *static_cast<const WalkContext*>(context);
    char child[platform::kMaxPathBytes];
    int n = std::snprintf(child, sizeof(child), "%s\\%s", walk.directory, entry.name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(child)) return;
    if (entry.is_link) {
        platform::RemoveLink(child);
    } else if (entry.is_directory) {
        DeleteTree(child, walk.depth + 1);
    } else {
        DeleteFileForced(child);
    }
}

void DeleteTree(const char* path, int depth) {
    if (path[0] == '\0' || depth > kMaxDeleteDepth) return;
    char trimmed[platform::kMaxPathBytes];
    if (!TrimmedPath(path, trimmed)) return;
    // A link (a folder moved to another drive with mklink /J, a symbolic
    // link) goes itself; what it points to lies outside the game folder.
    if (platform::IsLink(trimmed)) {
        platform::RemoveLink(trimmed);
        return;
    }
    platform::PathType type = platform::QueryPathType(trimmed);
    if (type == platform::PathType::Missing) return;
    if (type == platform::PathType::File) {
        DeleteFileForced(trimmed);
        return;
    }
    WalkContext walk{trimmed, depth};
    platform::WalkDirectory(trimmed, DeleteChild, &walk);
    platform::SetLastErrorCode(0);
    platform::RemoveEmptyDirectory(trimmed);
}

}  // namespace

bool InstalledName(const char* name, char* out, size_t size) {
    size_t length = std::strlen(name);
    size_t extension = sizeof(kShippedExtension) - 1;
    if (length < extension || std::strcmp(name + length - extension, kShippedExtension) != 0) {
        return false;
    }
    size_t stem = length - extension;
    if (stem + sizeof(kInstalledExtension) > size) return false;
    std::memcpy(out, name, stem);
    std::memcpy(out + stem, kInstalledExtension, sizeof(kInstalledExtension));
    return true;
}

int32_t PathKind(const char* path) {
    char trimmed[platform::kMaxPathBytes];
    if (!TrimmedPath(path, trimmed) || trimmed[0] == '\0') return 0;
    return static_cast<int32_t>(platform::QueryPathType(trimmed));
}

void DeletePath(const char* path) { DeleteTree(path, 0); }

void CreateParentDirectories(const char* path) {
    char prefix[platform::kMaxPathBytes];
    size_t length = std::strlen(path);
    for (size_t i = 1; i < length && i < sizeof(prefix); ++i) {
        if (!IsSeparator(path[i])) continue;
        std::memcpy(prefix, path, i);
        prefix[i] = '\0';
        platform::MakeDirectory(prefix);
    }
}

}  // namespace engine
