// The status ring: growth under the writer's lock, in-place reads, joined
// reads across the end of the ring.
#include "engine/status_channel.h"

#include <cstring>
#include <new>

namespace engine {

namespace {

// At least room for one free byte and a length; never beyond the growth limit.
int32_t ClampCapacity(int32_t capacity) {
    // Four bytes is the smallest ring that holds a 2-byte length and still keeps one byte free, so
    // that a full ring never looks empty; 0 or -5 become 4.
    if (capacity < 4) return 4;
    return capacity < kMaxChannelCapacity ? capacity : kMaxChannelCapacity;
}

}  // namespace

// ClampCapacity runs for both the allocation and the field, so the buffer and capacity_ always
// agree; the new bytes start zeroed.
StatusChannel::StatusChannel(int32_t capacity)
    : buffer_(new uint8_t[ClampCapacity(capacity)]()), capacity_(ClampCapacity(capacity)) {}

StatusChannel::~StatusChannel() { delete[] buffer_; }

// Adding capacity_ before the modulo keeps the result non-negative once tail_ has wrapped behind
// head_: capacity 1024, head 1000 and tail 24 give 48. Head equal to tail means empty.
int32_t StatusChannel::UsedLocked() const { return (tail_ - head_ + capacity_) % capacity_; }

int32_t StatusChannel::Used() {
    platform::LockGuard guard(lock_);
    return UsedLocked();
}

int32_t StatusChannel::Capacity() {
    platform::LockGuard guard(lock_);
    return capacity_;
}

// Splits the copy at the ring's end: with capacity 1024, position 1022 and n 4, two bytes land at
// the end and two at the start; the second memcpy copies nothing when there is no wrap.
void StatusChannel::CopyIn(int32_t position, const uint8_t* bytes, size_t n) {
    size_t first = static_cast<size_t>(capacity_ - position);
    if (first > n) first = n;
    std::memcpy(buffer_ + position, bytes, first);
    std::memcpy(buffer_, bytes + first, n - first);
}

// Mirror of CopyIn, reading from the ring into out with the same split at the ring's end.
void StatusChannel::CopyOut(int32_t position, uint8_t* out, size_t n) const {
    size_t first = static_cast<size_t>(capacity_ - position);
    if (first > n) first = n;
    std::memcpy(out, buffer_ + position, first);
    std::memcpy(out + first, buffer_, n - first);
}

// Makes room for needed more bytes after the write position by doubling the
// ring; the unread records and the record being written move to its start.
bool StatusChannel::Grow(uint32_t needed) {
    // in_use runs from head_ to write_position_, so it covers the unread records and the partial
    // record. Because one byte stays free, 1000 bytes in use plus 30 needed in a 1024-byte ring
    // double it to 2048.
    int64_t in_use = (write_position_ - head_ + capacity_) % capacity_;
    int64_t capacity = capacity_;
    while (in_use + needed > capacity - 1) {
        if (capacity * 2 > kMaxChannelCapacity) return false;
        capacity *= 2;
    }
    if (capacity == capacity_) return true;
    uint8_t* grown = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]();
    if (grown == nullptr) return false;
    // Unwrapping to offset 0 keeps every byte's distance from head_. tail_ and write_position_
    // therefore become those distances, and the length slot that EndRecord fills at tail_ stays
    // valid.
    CopyOut(head_, grown, static_cast<size_t>(in_use));
    tail_ = (tail_ - head_ + capacity_) % capacity_;
    write_position_ = static_cast<int32_t>(in_use);
    head_ = 0;
    delete[] buffer_;
    buffer_ = grown;
    capacity_ = static_cast<int32_t>(capacity);
    return true;
}

// The lock is held until EndRecord. The first two bytes are reserved for the length, which
// EndRecord writes once the payload is complete.
void StatusChannel::BeginRecord() {
    lock_.Acquire();
    write_position_ = tail_;
    record_length_ = 0;
    record_dropped_ = false;
    Append(nullptr, 2);
}

void StatusChannel::Append(const void* bytes, size_t n) {
    if (record_dropped_) return;
    // Checked before growing, so an oversized record never inflates the ring.
    if (n > kMaxRecordBytes - record_length_ || !Grow(static_cast<uint32_t>(n))) {
        record_dropped_ = true;
        return;
    }
    record_length_ += static_cast<uint32_t>(n);
    if (bytes != nullptr) CopyIn(write_position_, static_cast<const uint8_t*>(bytes), n);
    // Advances even when the bytes are only reserved without content, as with the length slot.
    write_position_ = static_cast<int32_t>((write_position_ + n) % capacity_);
}

void StatusChannel::AppendString(const char* text) {
    size_t n = std::strlen(text) + 1;
    if (n > kMaxRecordBytes) {
        record_dropped_ = true;
        return;
    }
    // Little-endian length including the NUL: "ab" gives n 3, bytes 03 00.
    uint8_t prefix[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    Append(prefix, 2);
    Append(text, n);
}

uint32_t StatusChannel::EndRecord() {
    uint32_t published = 0;
    // A dropped record leaves tail_ where it was, so none of its bytes become visible; the next
    // BeginRecord writes over them.
    if (!record_dropped_ && !failed_) {
        uint8_t length[2] = {static_cast<uint8_t>(record_length_),
                             static_cast<uint8_t>(record_length_ >> 8)};
        CopyIn(tail_, length, 2);
        tail_ = write_position_;
        published = record_length_;
    }
    lock_.Release();
    return published;
}

bool StatusChannel::BeginRead(uint8_t* scratch, size_t scratch_size) {
    // Checked before taking the lock, so a failed channel returns at once.
    if (failed_) return false;
    lock_.Acquire();
    int32_t used = UsedLocked();
    if (used < 2) {
        lock_.Release();
        return false;
    }
    uint8_t bytes[2];
    CopyOut(head_, bytes, 2);
    int32_t length = bytes[0] | bytes[1] << 8;
    // A length below its own two bytes, or above what is published, yields no record; the lock is
    // released and nothing is consumed.
    if (length < 2 || length > used) {
        lock_.Release();
        return false;
    }
    read_record_length_ = static_cast<uint16_t>(length);
    read_cursor_ = (head_ + 2) % capacity_;
    read_remaining_ = length - 2;
    scratch_ = scratch;
    scratch_size_ = scratch != nullptr ? scratch_size : 0;
    return true;
}

const uint8_t* StatusChannel::ReadBytes(size_t n, uint8_t* dest) {
    // read_remaining_ counts only the payload; the 2-byte length is already behind the cursor.
    if (n == 0) n = static_cast<size_t>(read_remaining_);
    if (n > static_cast<size_t>(read_remaining_)) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* result = buffer_ + read_cursor_;
    // A read that fits before the ring's end is returned in place and stays valid only until
    // EndRead. One that wraps is joined into dest, or into the scratch buffer when dest is null.
    if (static_cast<size_t>(capacity_ - read_cursor_) < n) {
        if (dest == nullptr) {
            // Returns without moving the cursor and without failing the channel, so EndRead can
            // still skip the record.
            if (n > scratch_size_) return nullptr;
            dest = scratch_;
        }
        CopyOut(read_cursor_, dest, n);
        result = dest;
    }
    read_cursor_ = static_cast<int32_t>((read_cursor_ + n) % capacity_);
    read_remaining_ -= static_cast<int32_t>(n);
    return result;
}

const char* StatusChannel::ReadString() {
    uint8_t prefix_bytes[2];
    const uint8_t* prefix = ReadBytes(2, prefix_bytes);
    if (prefix == nullptr) return nullptr;
    size_t n = prefix[0] | prefix[1] << 8;
    // n = 0 would read the rest of the record, and text without its NUL would
    // run past it: neither is a string item.
    if (n == 0 || n > static_cast<size_t>(read_remaining_)) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* text = ReadBytes(n);
    // A null text here means a wrapped string did not fit the scratch buffer. That returns null
    // without failing the channel, which ReadStatusRecord treats as an oversized text.
    if (text != nullptr && text[n - 1] != 0) {
        failed_ = true;
        return nullptr;
    }
    return reinterpret_cast<const char*>(text);
}

void StatusChannel::EndRead() {
    if (!failed_) {
        // A failed read leaves head_ and the scratch pointer as they were; BeginRead refuses every
        // later read anyway.
        head_ = (head_ + read_record_length_) % capacity_;
        scratch_ = nullptr;
        scratch_size_ = 0;
    }
    lock_.Release();
}

}  // namespace engine
