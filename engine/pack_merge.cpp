// Copying data\update.pak to data\temp.pak, merging the downloaded pack into
// the copy, and putting the copy in the archive's place.
#include "engine/pack_merge.h"

#include <cstdio>

#include "engine/pack_file.h"
#include "engine/status_records.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/random_access_file.h"
#include "platform/system_error.h"

namespace engine {

namespace {

// "update/" and a name of up to 255 characters, with the terminator; a path
// that does not fit kMaxPackPathBytes is refused by PackFile.
constexpr size_t kMaxDownloadedPackPathBytes = kMaxStatusTextBytes;

bool FileFailed(StatusChannel& channel, const char* path, uint32_t error) {
    WriteFileFailed(channel, path, error);
    return false;
}

// Copies data\update.pak over data\temp.pak. Without an update.pak the
// working copy is used as it is: created empty when absent, or left from a
// merge whose final rename failed, which this run then completes.
bool CopyArchiveInUse(StatusChannel& channel) {
    platform::RandomAccessFile from;
    if (!from.Open(kUpdatePackPath, platform::FileAccess::kRead)) {
        // An archive that exists but cannot be read must not be replaced by
        // whatever data\temp.pak holds.
        if (platform::QueryPathType(kUpdatePackPath) != platform::PathType::Missing) {
            return FileFailed(channel, kUpdatePackPath, platform::LastErrorCode());
        }
        // A client that never had an archive may lack the folder as well; its
        // first pack must still find a place to go.
        if (!platform::CreateParentFolders(kTempPackPath)) {
            return FileFailed(channel, kTempPackPath, platform::LastErrorCode());
        }
        return true;
    }
    platform::RandomAccessFile to;
    if (!platform::CreateParentFolders(kTempPackPath) ||
        !to.Open(kTempPackPath, platform::FileAccess::kCreateTruncate)) {
        return FileFailed(channel, kTempPackPath, platform::LastErrorCode());
    }
    uint64_t size = 0;
    if (!from.Size(&size)) return FileFailed(channel, kUpdatePackPath, platform::LastErrorCode());
    for (uint64_t at = 0; at < size; at += kPackCopyBlockBytes) {
        const size_t length =
            static_cast<size_t>(size - at < kPackCopyBlockBytes ? size - at : kPackCopyBlockBytes);
        // A short copy would later replace the archive with a cut one.
        if (!from.CopyRangeTo(to, at, length))
            return FileFailed(channel, kTempPackPath, platform::LastErrorCode());
    }
    return true;
}

}  // namespace

bool MergeDownloadedPack(const char* name, StatusChannel& channel, MessageSink& messages) {
    WriteMerging(channel, name);
    if (!CopyArchiveInUse(channel)) return false;

    char source_path[kMaxDownloadedPackPathBytes];
    std::snprintf(source_path, sizeof source_path, "update/%s", name);
    for (int attempt = 1;; ++attempt) {
        PackFile target(messages);
        if (!target.Open(kTempPackPath))
            return FileFailed(channel, kTempPackPath, target.last_error());
        PackFile source(messages);
        // Only read: a missing pack is a failure, never an empty pack whose
        // merge would add nothing and call the update complete.
        if (!source.OpenForReading(source_path)) {
            target.Close();
            return FileFailed(channel, source_path, source.last_error());
        }
        const bool merged = target.MergeFrom(source);
        source.Close();
        // Closed even after a failure, so that what was added is saved and
        // the next attempt starts from a consistent archive.
        const bool saved = target.Close();
        if (merged && saved) break;
        if (attempt == kMaxMergeAttempts) {
            const uint32_t error =
                target.last_error() != 0 ? target.last_error() : platform::LastErrorCode();
            WriteMergeFailed(channel, error);
            return false;
        }
    }

    // Replacing in one step leaves data\update.pak either old or merged at
    // every moment, even when the process is killed.
    // The new archive is on the disk before it replaces the old one, also
    // when Save had nothing to write (the copy of step one is then unsynced).
    if (!platform::SyncPath(kTempPackPath)) {
        return FileFailed(channel, kTempPackPath, platform::LastErrorCode());
    }
    platform::ClearReadOnly(kUpdatePackPath);
    if (!platform::MoveFileOver(kTempPackPath, kUpdatePackPath)) {
        return FileFailed(channel, kUpdatePackPath, platform::LastErrorCode());
    }
    return true;
}

}  // namespace engine
