// The main window's status texts (code page 936 bytes), built from the
// worker's records and totals exactly as the window builds them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/status_records.h"

namespace updatecli {

// What the window keeps beside the records: the entry count of the last
// RecTotals, and the worker's own fields at the moment of the record.
struct RunFigures {
    int32_t total_files = 0;
    int32_t done_bytes = 0;
    int32_t total_bytes = 0;
    uint32_t local_version = 0;
};

// Sizes are shown in KB rounded up: 0 bytes 0 KB, 1 to 1024 bytes 1 KB.
int32_t KiloBytes(int32_t bytes);

// The status text for a record, or "" for a code that changes nothing.
// RecDownloadFailed yields the text of the failure the window shows.
std::string StatusText(const engine::StatusRecord& record, const RunFigures& figures);

// The end states the window reaches without a record.
std::string NoConnectionText();

// The message box the window shows after RecFileFailed: its text, and its
// caption with the system error code.
std::string FileFailedBoxText();
std::string FileFailedBoxCaption(uint32_t system_error);

}  // namespace updatecli
