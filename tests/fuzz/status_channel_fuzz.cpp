// Sequences of channel operations from the input, checked against a plain
// queue of the records published: reads return exactly the published bytes,
// in order, the ring holds exactly the unread records, and after a read past
// a record nothing more is published or read.
#include <cstring>
#include <deque>
#include <vector>

#include "engine/status_channel.h"
#include "engine/status_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hands out the fuzz input front to back. Byte gives 0 once the input is used up, so the main loop
// still ends, and Take returns fewer bytes than asked near the end.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    Bytes Take(size_t wanted) {
        // Clamps the request to what is left. pos_ never passes size_, so the subtraction cannot
        // wrap.
        size_t n = wanted < size_ - pos_ ? wanted : size_ - pos_;
        Bytes out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Little-endian, low byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The unread records, each without its length field.
struct Shadow {
    std::deque<Bytes> records;

    // Each record counts its payload plus 2 bytes for its length field, so a 10-byte record takes
    // 12. The loop end checks this total against channel.Used().
    size_t Used() const {
        size_t total = 0;
        for (const Bytes& r : records) total += r.size() + 2;
        return total;
    }
    // After a read that may have consumed records: drop them from the front.
    void SyncTo(size_t used) {
        while (!records.empty() && Used() > used) records.pop_front();
        // Fails if the channel's count lands between record boundaries, not just on one.
        Check(Used() == used);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // The constructor argument is 4 to 67, taken from the first input byte.
    engine::StatusChannel channel(4 + in.Byte() % 64);
    Shadow shadow;
    uint8_t scratch[engine::kMaxStatusTextBytes];

    while (!in.Empty()) {
        // Taken before the operation, because every expectation below depends on whether the
        // channel had already failed.
        bool failed = channel.Failed();
        switch (in.Byte() % 5) {
        case 0: {  // a record of raw pieces
            Bytes record;
            channel.BeginRecord();
            for (int pieces = in.Byte() % 4; pieces > 0; --pieces) {
                Bytes piece = in.Take(in.Byte() * (in.Byte() % 2 ? 1 : 64));
                channel.Append(piece.data(), piece.size());
                record.insert(record.end(), piece.begin(), piece.end());
            }
            uint32_t length = channel.EndRecord();
            // EndRecord must give 0 when the channel had failed or when payload plus length field
            // exceeds kMaxRecordBytes; otherwise it gives the payload size plus 2.
            Check(length ==
                  (failed || record.size() + 2 > engine::kMaxRecordBytes ? 0 : record.size() + 2));
            if (length != 0) shadow.records.push_back(record);
            break;
        }
        case 1: {  // a string item from the input, cut at its first NUL
            Bytes text = in.Take(in.Byte());
            text.push_back(0);
            // n counts up to and including the first NUL. Input "ab\0cd" gives n = 3 and the
            // expected record 03 00 'a' 'b' 00: a little-endian length, then the string.
            size_t n = std::strlen(reinterpret_cast<const char*>(text.data())) + 1;
            Bytes record = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            record.insert(record.end(), text.begin(), text.begin() + n);
            channel.BeginRecord();
            channel.AppendString(reinterpret_cast<const char*>(text.data()));
            bool published = channel.EndRecord() != 0;
            Check(published == !failed);
            if (published) shadow.records.push_back(record);
            break;
        }
        case 2: {  // a record through a writer helper
            // A byte of 2 gives 0x02020602.
            uint32_t value = in.Byte() * 0x01010301u;
            Bytes record;
            bool published;
            if (in.Byte() % 2) {
                published = engine::WriteFileFailed(channel, "update/x", value);
                // Type byte, then a string item: length 9 as two little-endian bytes ("update/x"
                // plus its NUL), then the text. The value is appended below for this kind only.
                record = {engine::RecFileFailed, 9, 0, 'u', 'p', 'd', 'a', 't', 'e', '/', 'x', 0};
            } else {
                published = engine::WriteTotals(channel, value, 1, 2);
                record = {engine::RecTotals};
                PutU32(record, value);
                PutU32(record, 1);
                PutU32(record, 2);
            }
            if (record[0] == engine::RecFileFailed) PutU32(record, value);
            Check(published == !failed);
            if (published) shadow.records.push_back(record);
            break;
        }
        case 3: {  // item reads inside one bracket, compared byte for byte
            bool begun = channel.BeginRead(scratch, sizeof scratch);
            // A read may begin only on a channel that has not failed and that holds an unread
            // record.
            Check(begun == (!failed && !shadow.records.empty()));
            if (!begun) break;
            const Bytes record = shadow.records.front();
            size_t cursor = 0;
            for (int reads = in.Byte() % 5; reads > 0 && !channel.Failed(); --reads) {
                if (in.Byte() % 4 == 0) {
                    const char* text = channel.ReadString();
                    if (text == nullptr) break;
                    // The shadow record carries the string item's 2-byte little-endian length at
                    // cursor; the returned text must match those n bytes and end in a NUL.
                    size_t n = record[cursor] | record[cursor + 1] << 8;
                    Check(std::memcmp(text, record.data() + cursor + 2, n) == 0 &&
                          text[n - 1] == 0);
                    cursor += 2 + n;
                    continue;
                }
                size_t n = in.Byte() % 48;
                uint8_t dest[64];
                const uint8_t* got = channel.ReadBytes(n, in.Byte() % 2 ? dest : nullptr);
                // Asking for 0 bytes means the rest of the record. Asking for more than remains
                // must fail the channel and return null.
                size_t want = n == 0 ? record.size() - cursor : n;
                if (want > record.size() - cursor) {
                    Check(got == nullptr && channel.Failed());
                } else if (got != nullptr) {
                    Check(std::memcmp(got, record.data() + cursor, want) == 0);
                    cursor += want;
                } else {
                    // Null without failure is accepted only for a read too large for the scratch
                    // buffer.
                    Check(want > sizeof scratch);  // a wrapped read the scratch cannot hold
                }
            }
            bool failed_now = channel.Failed();
            channel.EndRead();
            // After a failed bracket the record stays in the shadow, because the check at the loop
            // end requires the channel to still count its bytes.
            if (!failed_now) shadow.records.pop_front();
            break;
        }
        default: {  // whole records through the decoder
            engine::StatusRecord record;
            bool got = engine::ReadStatusRecord(channel, &record);
            // A decoded record may come only from a channel that had not failed; SyncTo then drops
            // however many records the decoder consumed.
            Check(!got || !failed);
            shadow.SyncTo(static_cast<size_t>(channel.Used()));
            break;
        }
        }
        Check(shadow.Used() == static_cast<size_t>(channel.Used()));
        // Once failed, the channel must refuse every further read.
        if (channel.Failed()) Check(!channel.BeginRead(scratch, sizeof scratch));
    }
    return 0;
}
