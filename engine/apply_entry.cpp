// Replace, Remove, ExecuteExit, ReplaceSelf, Merge, CheckCRC and DownLoad.
#include "engine/apply_entry.h"

#include <cstdio>
#include <cstring>

#include "engine/crc32.h"
#include "engine/entry_name.h"
#include "engine/error_log.h"
#include "engine/pack_merge.h"
#include "engine/path_ops.h"
#include "engine/self_replace_script.h"
#include "engine/status_records.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace engine {
namespace {

std::FILE* OpenNative(const char* path, const char* mode) {
    char native[platform::kMaxPathBytes];
    if (!platform::NativePath(path, native)) return nullptr;
    return std::fopen(native, mode);
}

ApplyOutcome FileFailed(const ApplyContext& context, const char* path, uint32_t error) {
    WriteFileFailed(*context.channel, path, error);
    return ApplyOutcome::EndRun;
}

// action := Complete, then persist, so a later run does not repeat it.
ApplyOutcome MarkComplete(const ApplyContext& context, ManifestEntry& entry) {
    entry.action = ActionKind::Complete;
    if (!SaveManifest(*context.list, kLocalManifestPath, context.writes_stopped, true)) {
        return FileFailed(context, kLocalManifestPath, platform::LastErrorCode());
    }
    return ApplyOutcome::Continue;
}

// A program from the server runs only when its file is the one the manifest
// vouches for: a non-zero crc that the downloaded file matches.
bool IsVerifiedProgram(const ManifestEntry& entry, const char* path) {
    if (entry.crc == 0) return false;
    char native[platform::kMaxPathBytes];
    return platform::NativePath(path, native) && FileCrc(native) == entry.crc;
}

bool CopyFile(std::FILE* source, std::FILE* destination, uint8_t* block, size_t block_size) {
    for (;;) {
        size_t n = std::fread(block, 1, block_size, source);
        if (n > 0 && std::fwrite(block, 1, n, destination) != n) return false;
        if (n < block_size) return std::ferror(source) == 0;
    }
}

ApplyOutcome Replace(const ApplyContext& context, ManifestEntry& entry, const char* source_path) {
    char installed[kMaxNameBytes];
    const char* destination =
        InstalledName(entry.name, installed, sizeof(installed)) ? installed : entry.name;
    std::FILE* source = OpenNative(source_path, "rb");
    if (source == nullptr) return FileFailed(context, source_path, platform::LastErrorCode());
    CreateParentDirectories(destination);
    std::FILE* target = OpenNative(destination, "wb+");
    if (target == nullptr) {
        uint32_t error = platform::LastErrorCode();
        std::fclose(source);
        return FileFailed(context, source_path, error);
    }
    // A short copy must not count as installed: the entry stays pending.
    // On the disk before the entry is marked complete: a power cut must not
    // leave an installed file that is empty or cut while the manifest says done.
    bool copied =
        CopyFile(source, target, context.block, context.block_size) && platform::SyncFile(target);
    uint32_t error = platform::LastErrorCode();
    std::fclose(source);
    if (std::fclose(target) != 0 && copied) {
        copied = false;
        error = platform::LastErrorCode();
    }
    if (!copied) return FileFailed(context, source_path, error);
    return MarkComplete(context, entry);
}

// The updater leaves only for a program that started: otherwise it would
// exit on every start while nothing happens. The entry stays pending and
// the window shows the failure.
ApplyOutcome ExecuteExit(const ApplyContext& context, const char* program) {
    char native[platform::kMaxPathBytes];
    if (!platform::NativePath(program, native)) {
        return FileFailed(context, program, platform::NameTooLongError());
    }
    if (!platform::StartProgramOrElevate(native)) {
        return FileFailed(context, program, platform::LastErrorCode());
    }
    context.stop_flag->store(1, std::memory_order_relaxed);
    return ApplyOutcome::EndRun;
}

ApplyOutcome ReplaceSelf(const ApplyContext& context, ManifestEntry& entry) {
    char installed[kMaxNameBytes];
    const char* target =
        InstalledName(entry.name, installed, sizeof(installed)) ? installed : entry.name;
    char script[kMaxSelfReplaceScriptBytes];
    size_t length = BuildSelfReplaceScript(target, entry.name, script, sizeof(script));
    // The script is the whole self-update: written whole, or the entry stays
    // pending and the window shows why.
    std::FILE* file = std::fopen(kSelfReplaceScriptPath, "wb+");
    if (file == nullptr)
        return FileFailed(context, kSelfReplaceScriptPath, platform::LastErrorCode());
    bool written = std::fwrite(script, 1, length, file) == length;
    uint32_t error = platform::LastErrorCode();
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = platform::LastErrorCode();
    }
    if (!written) {
        platform::DeleteFileAt(kSelfReplaceScriptPath);
        return FileFailed(context, kSelfReplaceScriptPath, error);
    }
    if (MarkComplete(context, entry) == ApplyOutcome::EndRun) return ApplyOutcome::EndRun;
    char native[platform::kMaxPathBytes];
    if (platform::NativePath(kSelfReplaceScriptPath, native) &&
        platform::StartProgramHidden(native, nullptr)) {
        context.stop_flag->store(1, std::memory_order_relaxed);
        return ApplyOutcome::EndRun;
    }
    // Nothing will replace the updater: leaving now would be a silent exit,
    // and the next start would find the entry complete and never try again.
    // The entry goes back to pending and the window shows why.
    error = platform::LastErrorCode();
    platform::DeleteFileAt(kSelfReplaceScriptPath);
    entry.action = ActionKind::ReplaceSelf;
    if (!SaveManifest(*context.list, kLocalManifestPath, context.writes_stopped, true)) {
        return FileFailed(context, kLocalManifestPath, platform::LastErrorCode());
    }
    return FileFailed(context, kSelfReplaceScriptPath, error);
}

ApplyOutcome Refuse(const ApplyContext& context, const ManifestEntry& entry, const char* path,
                    uint32_t error, const char* reason) {
    LogRefusedEntry(entry.name, reason);
    return FileFailed(context, path, error);
}

}  // namespace

bool DownloadPath(const char* name, char* out, size_t size) {
    int n = std::snprintf(out, size, "update/%s", name);
    return n >= 0 && static_cast<size_t>(n) < size;
}

ApplyOutcome ApplyEntry(const ApplyContext& context, int32_t index) {
    ManifestEntry& entry = context.list->entries[index];
    if (entry.action == ActionKind::Complete || entry.action == ActionKind::Execute) {
        return ApplyOutcome::Continue;
    }
    if (!IsEntryNameAccepted(entry)) {
        return Refuse(context, entry, entry.name, kRefusedNameError, kReasonUnsafeName);
    }
    char download[kMaxDownloadPathBytes];
    DownloadPath(entry.name, download, sizeof(download));
    switch (entry.action) {
    case ActionKind::ExecuteExit:
        if (!IsVerifiedProgram(entry, download)) {
            return Refuse(context, entry, download, kUnverifiedProgramError,
                          kReasonUnverifiedProgram);
        }
        return ExecuteExit(context, download);
    case ActionKind::ReplaceSelf:
        if (!IsVerifiedProgram(entry, download)) {
            return Refuse(context, entry, download, kUnverifiedProgramError,
                          kReasonUnverifiedProgram);
        }
        return ReplaceSelf(context, entry);
    case ActionKind::Replace:
        return Replace(context, entry, download);
    case ActionKind::Merge:
        if (!MergeDownloadedPack(entry.name, *context.channel, *context.messages)) {
            return ApplyOutcome::EndRun;
        }
        return MarkComplete(context, entry);
    case ActionKind::CheckCRC:
        return MarkComplete(context, entry);
    case ActionKind::Remove:
        DeletePath(entry.name);
        return MarkComplete(context, entry);
    case ActionKind::DownLoad:
        WriteManualDownload(*context.channel, entry.name);
        return ApplyOutcome::EndRun;
    default:
        return ApplyOutcome::Continue;
    }
}

}  // namespace engine
