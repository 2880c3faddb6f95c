// StatusChannel: a growable ring of length-prefixed status records, carried
// from the update worker's thread to the window's thread.
//
// Thread contract: one writer thread and one reader thread. The writer calls
// BeginRecord, any Appends, EndRecord; the reader calls BeginRead, reads, and
// EndRead. Each bracket holds the channel's lock from its Begin to its End, so
// a reader never sees a record being written. Hold it briefly: between
// BeginRead and EndRead the reader must not wait for the worker, and no other
// member of the channel may be called on that thread (the lock is not
// recursive).
//
// Record layout (little-endian): u16 length (these 2 bytes and the payload),
// u8 code, then payload items, each a u32 or a string (u16 n = strlen + 1,
// then the text and its NUL). engine/status_records.h writes and decodes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/lock.h"

namespace engine {

// Record codes: the contract between the worker and the window.
enum RecordCode : uint8_t {
    RecTotals = 0,            // u32 entry count, u32 total bytes, u32 done bytes
    RecProgress = 1,          // string name, u32 size, u32 done
    RecMerging = 2,           // string name
    RecRedownload = 3,        // string name, u32 size, u32 done (0)
    RecSignatureRefused = 4,  // u32 SignatureCheck: an address's release signature was refused
    RecDone = 10,             // none; last record of the run
    RecDownloadFailed = 100,  // u32 libcurl result code; last record
    RecMergeFailed = 101,     // u32 system error code; last record
    RecFileFailed = 102,      // string path, u32 system error code
    RecManualDownload = 103,  // string address of the manual download page; last record
};

// The ring size the window starts with.
constexpr int32_t kInitialChannelCapacity = 1024;

// The ring doubles when the reader falls behind, up to this size; a record
// that would need more is dropped, like a record that is too long.
constexpr int32_t kMaxChannelCapacity = 64 * 1024 * 1024;

// Largest record, its length field included; a longer one is dropped.
constexpr uint32_t kMaxRecordBytes = 65534;

class StatusChannel {
public:
    explicit StatusChannel(int32_t capacity = kInitialChannelCapacity);
    ~StatusChannel();
    StatusChannel(const StatusChannel&) = delete;
    StatusChannel& operator=(const StatusChannel&) = delete;

    // Published bytes not yet read, and the ring's size. Both take the lock:
    // not for use inside a bracket.
    int32_t Used();
    int32_t Capacity();
    // True once a read ran past the end of a record (or met a malformed
    // string); the channel then publishes and yields nothing more. Callable
    // anywhere, also between BeginRead and EndRead.
    bool Failed() const { return failed_; }

    // Writer side.
    void BeginRecord();
    // Appends n bytes (bytes may be null to reserve room without content).
    void Append(const void* bytes, size_t n);
    // Appends a string item: u16 strlen + 1, then the text with its NUL.
    void AppendString(const char* text);
    // Publishes the record and returns its length, or returns 0 and publishes
    // nothing when the record reached kMaxRecordBytes, the ring could not
    // grow, or the channel failed. Releases the lock in every case.
    uint32_t EndRecord();

    // Reader side. BeginRead returns true with the lock held when a complete
    // record is published; the scratch buffer (scratch_size bytes, at least
    // the longest string the reader expects: 264 for the engine's records)
    // joins reads that wrap around the end of the ring.
    bool BeginRead(uint8_t* scratch, size_t scratch_size);
    // Returns n bytes of the record (n = 0: all that remain) in place, or
    // joined into dest (which must hold n bytes) or, when dest is null, into
    // the scratch buffer. Null, with the channel failed, when n exceeds what
    // remains of the record; null, consuming nothing, when a wrapped read does
    // not fit the scratch buffer.
    const uint8_t* ReadBytes(size_t n, uint8_t* dest = nullptr);
    // Returns a string item, NUL-terminated; null (channel failed) when its
    // length runs past the record or it does not end with its NUL.
    const char* ReadString();
    // Moves past the record (unless failed) and releases the lock.
    void EndRead();

private:
    int32_t UsedLocked() const;
    bool Grow(uint32_t needed);
    void CopyIn(int32_t position, const uint8_t* bytes, size_t n);
    void CopyOut(int32_t position, uint8_t* out, size_t n) const;

    uint8_t* buffer_;              // the ring, owned
    int32_t capacity_;             // bytes in the ring
    int32_t head_ = 0;             // first byte of the oldest unread record
    int32_t tail_ = 0;             // just after the last published record
    int32_t write_position_ = 0;   // just after the last byte of the record being written
    uint32_t record_length_ = 0;   // bytes of the record being written, length field included
    bool record_dropped_ = false;  // the record being written will not be published
    int32_t read_cursor_ = 0;      // next byte to read in the record being read
    int32_t read_remaining_ = 0;   // bytes of that record not yet read
    uint16_t read_record_length_ = 0;
    platform::Lock lock_;
    uint8_t* scratch_ = nullptr;  // the reader's, for the record being read
    size_t scratch_size_ = 0;
    std::atomic<bool> failed_{false};  // set by the reader, read by both sides
};

}  // namespace engine
