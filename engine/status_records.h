// One writer per record code, so no caller assembles a payload by hand, and a
// decoder that turns the next record into a plain struct for the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/status_channel.h"

namespace engine {

// Each returns true when the record was published (see EndRecord).
bool WriteTotals(StatusChannel& channel, uint32_t entry_count, uint32_t total_bytes,
                 uint32_t done_bytes);
bool WriteProgress(StatusChannel& channel, const char* name, uint32_t size, uint32_t done);
bool WriteMerging(StatusChannel& channel, const char* name);
bool WriteRedownload(StatusChannel& channel, const char* name, uint32_t size, uint32_t done);
bool WriteSignatureRefused(StatusChannel& channel, uint32_t reason);
bool WriteDone(StatusChannel& channel);
bool WriteDownloadFailed(StatusChannel& channel, uint32_t curl_code);
bool WriteMergeFailed(StatusChannel& channel, uint32_t system_error);
bool WriteFileFailed(StatusChannel& channel, const char* path, uint32_t system_error);
bool WriteManualDownload(StatusChannel& channel, const char* address);

// Longest text a record carries, with its NUL: the path "update/" and a
// 255-character name. Also the scratch size a reader of these records needs.
constexpr size_t kMaxStatusTextBytes = 264;

// One decoded record. Fields a code does not carry are "" and 0.
struct StatusRecord {
    uint8_t code;                    // a RecordCode, or an unknown value
    char text[kMaxStatusTextBytes];  // name, path or address
    uint32_t values[3];              // the u32 items in payload order
};

// Reads the next complete record into *out (BeginRead, decode, EndRead), so
// the lock is held only while it is copied. False when no complete record is
// published or the channel has failed; a record whose payload is shorter than
// its code demands fails the channel. A record whose text does not fit
// kMaxStatusTextBytes is passed over. Unknown codes come back with only the
// code, to be ignored.
bool ReadStatusRecord(StatusChannel& channel, StatusRecord* out);

}  // namespace engine
