// The Merge action: a downloaded pack archive merged into data\update.pak
// through a working copy, data\temp.pak, that replaces the archive in use
// only once the merge succeeded.
//
// Thread contract: the update worker's thread; message boxes about the pack
// block it until dismissed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/message_sink.h"
#include "engine/status_channel.h"

namespace engine {

// The client's archive of updates and its working copy, relative to the game directory.
constexpr char kUpdatePackPath[] = "data\\update.pak";
constexpr char kTempPackPath[] = "data\\temp.pak";

// The archive in use is copied in blocks of this size.
constexpr size_t kPackCopyBlockBytes = 102400;

// Merges that fail are tried again this often in all.
constexpr int kMaxMergeAttempts = 3;

// Merges "update/<name>" into data\update.pak. Writes RecMerging first. True
// when merged: the caller then marks the entry complete and writes the local
// manifest. False when the run ends: its last record (RecFileFailed with a
// path and the system error code, or RecMergeFailed) has been written, and
// data\update.pak is as it was.
bool MergeDownloadedPack(const char* name, StatusChannel& channel, MessageSink& messages);

}  // namespace engine
