// The apply stage's actions: one entry of the work list carried out, marked
// complete and persisted, or the run ended with its record.
//
// Thread contract: worker thread only. The stop flag is set here (for
// ExecuteExit and ReplaceSelf) and read by the window.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/local_manifest.h"
#include "engine/manifest.h"
#include "engine/message_sink.h"
#include "engine/status_channel.h"

namespace engine {

// Recorded with RecFileFailed for a program from the server that is not
// started because its file did not match a non-zero crc (Windows'
// ERROR_CRC on both builds).
constexpr uint32_t kUnverifiedProgramError = 23;

enum class ApplyOutcome {
    Continue,  // go on with the next entry
    EndRun,    // the run ends; any record has been written
};

// What the actions work on, owned by the run.
struct ApplyContext {
    WorkList* list;
    StatusChannel* channel;
    MessageSink* messages;            // pack merge errors
    std::atomic<uint8_t>* stop_flag;  // set when a started program ends the updater
    uint8_t* block;                   // copy buffer (the run's receive buffer)
    size_t block_size;
    const std::atomic<bool>* writes_stopped = nullptr;  // the run's ManifestWritesStopped
};

// Applies entry index of the list. Names that could leave the game directory
// (or, for ReplaceSelf, change the script) are refused with RecFileFailed
// and a log line before anything touches the disk.
ApplyOutcome ApplyEntry(const ApplyContext& context, int32_t index);

// "update/<name>", the download path of an entry; false when it does not fit.
bool DownloadPath(const char* name, char* out, size_t size);

// Longest download path with its terminator.
constexpr size_t kMaxDownloadPathBytes = 7 + kMaxNameBytes;

}  // namespace engine
