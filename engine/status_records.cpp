// Payloads of the record codes, written and decoded in one place.
#include "engine/status_records.h"

#include <cstring>

namespace engine {
namespace {

// The code byte follows the 2-byte length that BeginRecord reserved, as the record layout
// requires.
void AppendCode(StatusChannel& channel, RecordCode code) {
    uint8_t byte = code;
    channel.Append(&byte, 1);
}

// Little-endian, so 0x12345678 is appended as 78 56 34 12, the order ReadU32 reassembles.
void AppendU32(StatusChannel& channel, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    channel.Append(bytes, 4);
}

// Items go in the order ReadPayload decodes for RecProgress and RecRedownload: text, then size,
// then done. An oversized name or a failed growth drops the whole record, so false means nothing
// was published.
bool WriteNameSizeDone(StatusChannel& channel, RecordCode code, const char* name, uint32_t size,
                       uint32_t done) {
    channel.BeginRecord();
    AppendCode(channel, code);
    channel.AppendString(name);
    AppendU32(channel, size);
    AppendU32(channel, done);
    return channel.EndRecord() != 0;
}

bool WriteString(StatusChannel& channel, RecordCode code, const char* text) {
    channel.BeginRecord();
    AppendCode(channel, code);
    channel.AppendString(text);
    return channel.EndRecord() != 0;
}

bool WriteU32(StatusChannel& channel, RecordCode code, uint32_t value) {
    channel.BeginRecord();
    AppendCode(channel, code);
    AppendU32(channel, value);
    return channel.EndRecord() != 0;
}

bool ReadU32(StatusChannel& channel, uint32_t* value) {
    uint8_t joined[4];
    // Passing joined means a u32 split across the ring's end is joined there rather than in the
    // scratch buffer.
    const uint8_t* b = channel.ReadBytes(4, joined);
    if (b == nullptr) return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Copies a string item into out (kMaxStatusTextBytes). False for a longer
// text (the engine never writes one) or a broken item (the channel fails).
bool ReadText(StatusChannel& channel, char* out) {
    const char* text = channel.ReadString();
    if (text == nullptr) return false;
    size_t n = std::strlen(text);
    // Rejecting 264 bytes or more keeps out terminated. The channel is not failed, so the caller
    // moves on to the next record.
    if (n >= kMaxStatusTextBytes) return false;
    std::memcpy(out, text, n + 1);
    return true;
}

// Decodes the payload after the code; false when it is shorter than the code
// demands (the channel has failed then).
bool ReadPayload(StatusChannel& channel, StatusRecord* out) {
    // Each case reads the items its writer appended, in the same order. A short payload makes
    // ReadBytes fail the channel, and any bytes left after the expected items are skipped by
    // EndRead.
    switch (out->code) {
    case RecTotals:
        return ReadU32(channel, &out->values[0]) && ReadU32(channel, &out->values[1]) &&
               ReadU32(channel, &out->values[2]);
    case RecProgress:
    case RecRedownload:
        return ReadText(channel, out->text) && ReadU32(channel, &out->values[0]) &&
               ReadU32(channel, &out->values[1]);
    case RecMerging:
    case RecManualDownload:
        return ReadText(channel, out->text);
    case RecSignatureRefused:
    case RecDownloadFailed:
    case RecMergeFailed:
        return ReadU32(channel, &out->values[0]);
    case RecFileFailed:
        return ReadText(channel, out->text) && ReadU32(channel, &out->values[0]);
    default:
        return true;  // RecDone and unknown codes carry nothing we read
    }
}

}  // namespace

bool WriteTotals(StatusChannel& channel, uint32_t entry_count, uint32_t total_bytes,
                 uint32_t done_bytes) {
    channel.BeginRecord();
    AppendCode(channel, RecTotals);
    AppendU32(channel, entry_count);
    AppendU32(channel, total_bytes);
    AppendU32(channel, done_bytes);
    return channel.EndRecord() != 0;
}

bool WriteProgress(StatusChannel& channel, const char* name, uint32_t size, uint32_t done) {
    return WriteNameSizeDone(channel, RecProgress, name, size, done);
}

bool WriteMerging(StatusChannel& channel, const char* name) {
    return WriteString(channel, RecMerging, name);
}

bool WriteRedownload(StatusChannel& channel, const char* name, uint32_t size, uint32_t done) {
    return WriteNameSizeDone(channel, RecRedownload, name, size, done);
}

bool WriteSignatureRefused(StatusChannel& channel, uint32_t reason) {
    return WriteU32(channel, RecSignatureRefused, reason);
}

bool WriteDone(StatusChannel& channel) {
    channel.BeginRecord();
    AppendCode(channel, RecDone);
    return channel.EndRecord() != 0;
}

bool WriteDownloadFailed(StatusChannel& channel, uint32_t curl_code) {
    return WriteU32(channel, RecDownloadFailed, curl_code);
}

bool WriteMergeFailed(StatusChannel& channel, uint32_t system_error) {
    return WriteU32(channel, RecMergeFailed, system_error);
}

bool WriteFileFailed(StatusChannel& channel, const char* path, uint32_t system_error) {
    channel.BeginRecord();
    AppendCode(channel, RecFileFailed);
    channel.AppendString(path);
    AppendU32(channel, system_error);
    return channel.EndRecord() != 0;
}

bool WriteManualDownload(StatusChannel& channel, const char* address) {
    return WriteString(channel, RecManualDownload, address);
}

bool ReadStatusRecord(StatusChannel& channel, StatusRecord* out) {
    // The scratch lives on this frame; ReadText copies each text out of it before the function
    // returns.
    uint8_t scratch[kMaxStatusTextBytes];
    while (channel.BeginRead(scratch, sizeof scratch)) {
        // Zeroing gives the fields a code does not carry the values "" and 0, and clears the
        // previous record's text.
        std::memset(out, 0, sizeof *out);
        const uint8_t* code = channel.ReadBytes(1);
        bool ok = code != nullptr;
        if (ok) {
            out->code = *code;
            ok = ReadPayload(channel, out);
        }
        // Runs whether or not decoding succeeded, so the lock is released on every path through
        // the loop.
        channel.EndRead();
        if (ok) return true;
        // A record with an oversized text is passed over; a broken one has
        // failed the channel and ends the loop.
    }
    // Reached when no complete record is published or the channel has failed, since BeginRead
    // checks failed_ first.
    return false;
}

}  // namespace engine
