// What a run says to the player: the status line of each record and the texts
// of its end states, as GBK bytes. The window and the command-line updater
// both show exactly these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/status_records.h"

namespace engine {

// Every status line fits, even with a 263-byte name in it.
constexpr size_t kStatusLineBytes = 512;
constexpr size_t kFileFailedCaptionBytes = 32;

// What the status line takes beside the record: the entry count of the last
// RecTotals, and the worker's own fields at the moment of the record (the
// sums a record carries only echo them).
struct RunFigures {
    int32_t total_files = 0;
    int32_t done_bytes = 0;
    int32_t total_bytes = 0;
    uint32_t local_version = 0;
};

// Sizes as shown: KB rounded up, (bytes + 1023) / 1024, in 64 bits so sizes
// near the 32-bit limit do not wrap.
int32_t SizeKb(int64_t bytes);

// The status line for a record; false (out empty) for a code that shows none.
// For RecDownloadFailed it is the failure text shown when a run gives up.
bool FormatStatusLine(const StatusRecord& record, const RunFigures& figures,
                      char (&out)[kStatusLineBytes]);

// Why a release signature was refused, for the player (a SignatureCheck).
const char* SignatureRefusedReason(uint32_t check);

// The end state reached without a record: no address delivered the manifest.
extern const char kNoConnectionText[];

// The OK box after RecFileFailed: its text, and its caption with the system
// error code.
extern const char kFileFailedBoxText[];
void FormatFileFailedCaption(uint32_t system_error, char (&out)[kFileFailedCaptionBytes]);

}  // namespace engine
