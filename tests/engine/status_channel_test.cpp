/*
 * Checks StatusChannel, a byte ring that grows and carries status records from one writing thread
 * to one reading thread. Each record is a 2-byte length, a code byte and items, where a text item
 * has its own 2-byte little-endian length that counts its NUL. Writers bracket appends with
 * BeginRecord and EndRecord, or use the Write helpers. Readers open a record with BeginRead, take
 * items with ReadBytes and ReadString, and give it back with EndRead, or they call
 * ReadStatusRecord. The cases cover byte layout, wrap-around, growth, size limits, malformed items
 * that fail the channel for good, and two threads at once.
 */
#include "engine/status_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/status_records.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace engine {
namespace {

// Decodes four bytes as little-endian, the order the values take on the wire: the bytes 4, 3, 2, 1
// give 0x01020304.
uint32_t U32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Lowercase text that cycles through the alphabet from the seed. Pattern(3, 0) is "abc" and
// Pattern(2, 25) is "za", so lengths and contents vary from record to record.
std::string Pattern(size_t length, uint32_t seed) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (seed + i) % 26);
    return text;
}

// Moves the ring's head: writes and reads back a record of an unknown code
// taking bytes bytes after its length.
void AdvanceHead(StatusChannel& channel, size_t bytes) {
    channel.BeginRecord();
    uint8_t code = 0xEE;
    channel.Append(&code, 1);
    channel.Append(nullptr, bytes - 1);
    ASSERT_EQ(channel.EndRecord(), bytes + 2);
    StatusRecord record;
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    ASSERT_EQ(record.code, 0xEE);
}

TEST(StatusChannelTest, RecordLayoutIsLengthCodeAndItems) {
    StatusChannel channel;
    ASSERT_TRUE(WriteProgress(channel, "ab", 5, 0x01020304));
    // 2 length bytes + code + 2-byte text length + "ab" + NUL + two 4-byte values = 16.
    EXPECT_EQ(channel.Used(), 16);
    uint8_t scratch[kMaxStatusTextBytes];
    ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
    const uint8_t* rest = channel.ReadBytes(0);  // 0: the whole rest of the record
    ASSERT_NE(rest, nullptr);
    const uint8_t expected[] = {RecProgress, 3, 0, 'a', 'b', 0, 5, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(rest, expected, sizeof expected), 0);
    EXPECT_EQ(channel.ReadBytes(0), rest + sizeof expected);  // nothing left: an empty read
    channel.EndRead();
    // Used stays at 16 through the reads and drops only when EndRead releases the record.
    EXPECT_EQ(channel.Used(), 0);
}

// 2 length bytes + 1 code byte + the empty text's 2-byte length and its NUL add up to 6.
TEST(StatusChannelTest, EndRecordReturnsTheLength) {
    StatusChannel channel;
    channel.BeginRecord();
    uint8_t code = RecMerging;
    channel.Append(&code, 1);
    channel.AppendString("");  // an empty text is n = 1 and its NUL
    EXPECT_EQ(channel.EndRecord(), 6u);
    uint8_t scratch[8];
    ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
    channel.ReadBytes(1);
    const uint8_t* item = channel.ReadBytes(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item[0], 1);
    EXPECT_EQ(item[1], 0);
    EXPECT_EQ(item[2], 0);
    channel.EndRead();
}

TEST(StatusChannelTest, EmptyChannelYieldsNothing) {
    StatusChannel channel;
    uint8_t scratch[8];
    EXPECT_FALSE(channel.BeginRead(scratch, sizeof scratch));
    EXPECT_EQ(channel.Used(), 0);
    StatusRecord record;
    EXPECT_FALSE(ReadStatusRecord(channel, &record));
    // A reader may call again: nothing was consumed or failed.
    EXPECT_FALSE(channel.Failed());
    ASSERT_TRUE(WriteDone(channel));
    EXPECT_TRUE(ReadStatusRecord(channel, &record));
}

// Each record is 14 + n bytes, and n goes up to 40, so the largest is 54 and always fits 64. The
// varying lengths move the start position around the ring.
TEST(StatusChannelTest, RecordsWrapAroundTheEndIntact) {
    // A small ring that never needs to grow: every start position is met.
    StatusChannel channel(64);
    uint8_t scratch[kMaxStatusTextBytes];
    int joined = 0, in_place = 0;
    for (uint32_t i = 0; i < 500; ++i) {
        std::string name = Pattern(i % 41, i);
        ASSERT_TRUE(WriteProgress(channel, name.c_str(), i, ~i));
        ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
        const uint8_t* code = channel.ReadBytes(1);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(*code, RecProgress);
        const char* text = channel.ReadString();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), name);
        (reinterpret_cast<const uint8_t*>(text) == scratch ? joined : in_place)++;
        uint8_t number[4];
        // Values are read with their own 4-byte destination, so one that straddles the end is
        // joined there and not in scratch.
        const uint8_t* size = channel.ReadBytes(4, number);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(U32(size), i);
        const uint8_t* done = channel.ReadBytes(4, number);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(U32(done), ~i);
        channel.EndRead();
    }
    EXPECT_EQ(channel.Capacity(), 64);
    EXPECT_GT(joined, 0);
    EXPECT_GT(in_place, 0);
    EXPECT_FALSE(channel.Failed());
}

TEST(StatusChannelTest, GrowsWithoutLosingOrReorderingRecords) {
    // Start from a wrapped ring, so growth must unroll it.
    for (int shift : {0, 37, 50}) {
        SCOPED_TRACE(shift);
        StatusChannel channel(64);
        StatusRecord record;
        // The record of shift + 1 bytes plus its 2-byte length leaves the head at shift + 3. The
        // 300 records that follow force growth from that wrapped state.
        AdvanceHead(channel, static_cast<size_t>(shift) + 1);  // head at shift + 3

        for (uint32_t i = 0; i < 300; ++i) {
            ASSERT_TRUE(WriteProgress(channel, Pattern(i % 30, i).c_str(), i, i * 2));
        }
        EXPECT_GE(channel.Capacity(), 8192);
        for (uint32_t i = 0; i < 300; ++i) {
            ASSERT_TRUE(ReadStatusRecord(channel, &record)) << i;
            EXPECT_EQ(record.code, RecProgress);
            EXPECT_EQ(std::string(record.text), Pattern(i % 30, i));
            EXPECT_EQ(record.values[0], i);
            EXPECT_EQ(record.values[1], i * 2);
        }
        EXPECT_FALSE(ReadStatusRecord(channel, &record));
        EXPECT_EQ(channel.Used(), 0);
    }
}

TEST(StatusChannelTest, JoinedReadGoesToTheGivenDestination) {
    // Head at 11: the length takes 11 and 12 and the code 13. The 8 value bytes take 14, 15 and
    // then 0 to 5, so they cross the end.
    StatusChannel channel(16);
    AdvanceHead(channel, 9);  // head at 11
    const uint8_t payload[] = {RecTotals, 1, 2, 3, 4, 5, 6, 7, 8};
    channel.BeginRecord();
    channel.Append(payload, sizeof payload);
    ASSERT_EQ(channel.EndRecord(), 11u);
    ASSERT_EQ(channel.Capacity(), 16);

    uint8_t scratch[4];
    ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
    // Eight bytes across the end do not fit a 4-byte scratch: nothing is consumed.
    ASSERT_NE(channel.ReadBytes(1), nullptr);
    EXPECT_EQ(channel.ReadBytes(8), nullptr);
    EXPECT_FALSE(channel.Failed());
    uint8_t dest[8];
    // Given a destination, the joined bytes are copied into it and the destination pointer itself
    // is returned.
    const uint8_t* bytes = channel.ReadBytes(8, dest);
    EXPECT_EQ(bytes, dest);
    EXPECT_EQ(std::memcmp(dest, payload + 1, 8), 0);
    channel.EndRead();
    EXPECT_EQ(channel.Used(), 0);
}

// Each Done record is 3 bytes: its length and its code. Asking for 4 more bytes after the code
// runs past the record.
TEST(StatusChannelTest, ReadingPastTheRecordFailsTheChannel) {
    StatusChannel channel;
    ASSERT_TRUE(WriteDone(channel));
    ASSERT_TRUE(WriteDone(channel));
    uint8_t scratch[8];
    ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
    ASSERT_NE(channel.ReadBytes(1), nullptr);
    EXPECT_EQ(channel.ReadBytes(4), nullptr);
    channel.EndRead();
    EXPECT_TRUE(channel.Failed());
    EXPECT_EQ(channel.Used(), 6);  // head stayed before the failed record
    EXPECT_FALSE(channel.BeginRead(scratch, sizeof scratch));
    EXPECT_FALSE(WriteDone(channel));  // nothing more is published
    EXPECT_EQ(channel.Used(), 6);
}

// Each payload breaks a different rule of a text item: a length of 0, a length longer than the
// record, a last byte that is not a NUL, and a single byte where a 2-byte length is needed.
TEST(StatusChannelTest, BrokenStringItemsFailTheChannel) {
    struct Case {
        const char* label;
        std::vector<uint8_t> payload;  // after the code
    } const cases[] = {
        {"length 0", {0, 0, 'x', 0}},
        {"length past the record", {9, 0, 'x', 0}},
        {"text without its NUL", {2, 0, 'x', 'y'}},
        {"no length", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StatusChannel channel;
        channel.BeginRecord();
        uint8_t code = RecMerging;
        channel.Append(&code, 1);
        channel.Append(c.payload.data(), c.payload.size());
        ASSERT_NE(channel.EndRecord(), 0u);
        uint8_t scratch[8];
        ASSERT_TRUE(channel.BeginRead(scratch, sizeof scratch));
        channel.ReadBytes(1);
        EXPECT_EQ(channel.ReadString(), nullptr);
        channel.EndRead();
        EXPECT_TRUE(channel.Failed());
    }
}

// The first record, of kMaxRecordBytes - 2 appended bytes, is the largest accepted. One byte more
// makes EndRecord return 0 and drop it, and a 70000-character text makes WriteMerging return
// false.
TEST(StatusChannelTest, OversizedRecordsAreDropped) {
    StatusChannel channel;
    std::vector<uint8_t> bytes(kMaxRecordBytes, 0);
    bytes[0] = RecDone;
    channel.BeginRecord();
    channel.Append(bytes.data(), kMaxRecordBytes - 2);
    EXPECT_EQ(channel.EndRecord(), kMaxRecordBytes);  // 65534 still fits the u16
    EXPECT_EQ(channel.Used(), static_cast<int32_t>(kMaxRecordBytes));
    StatusRecord record;
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    EXPECT_EQ(record.code, RecDone);

    channel.BeginRecord();
    channel.Append(bytes.data(), kMaxRecordBytes - 1);
    EXPECT_EQ(channel.EndRecord(), 0u);
    std::string long_text(70000, 'x');
    EXPECT_FALSE(WriteMerging(channel, long_text.c_str()));
    EXPECT_EQ(channel.Used(), 0);
    EXPECT_LE(channel.Capacity(), 131072);  // the dropped string did not grow the ring

    EXPECT_TRUE(WriteDone(channel));  // the channel works on
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    EXPECT_EQ(record.code, RecDone);
}

// Shared with the writer thread. begun is set after the code byte is appended, so the reader
// starts while the record is still open.
struct HeldRecord {
    StatusChannel* channel;
    std::atomic<bool> begun{false};
};

TEST(StatusChannelTest, AReaderNeverSeesAnUnfinishedRecord) {
    StatusChannel channel;
    HeldRecord held{&channel};
    platform::Thread writer;
    ASSERT_TRUE(writer.Start(
        [](void* context) {
            auto* h = static_cast<HeldRecord*>(context);
            h->channel->BeginRecord();
            uint8_t code = RecMerging;
            h->channel->Append(&code, 1);
            h->begun = true;
            platform::SleepMs(50);
            h->channel->AppendString("late");
            h->channel->EndRecord();
        },
        &held));
    while (!held.begun) platform::SleepMs(1);
    StatusRecord record;
    // Waits for the writer's lock, then sees the whole record.
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    EXPECT_EQ(record.code, RecMerging);
    EXPECT_STREQ(record.text, "late");
    writer.Join();
}

// One writer and one reader on two threads: a million records of mixed sizes
// arrive complete and in order.
struct StressRun {
    // 1,000,000 records in a fixed order, so the reader can rebuild each one from its index.
    StatusChannel channel;
    static constexpr uint32_t kRecords = 1000000;
};

// Cycles totals, done and two progress records whose names run from 0 to 262 characters. The mixed
// sizes make the ring wrap and grow.
void WriteStress(void* context) {
    auto* run = static_cast<StressRun*>(context);
    for (uint32_t i = 0; i < StressRun::kRecords; ++i) {
        switch (i % 4) {
        case 0:
            WriteTotals(run->channel, i, i + 1, i + 2);
            break;
        case 1:
            WriteDone(run->channel);
            break;
        default:
            WriteProgress(run->channel, Pattern(i % 263, i).c_str(), i, ~i);
            break;
        }
    }
}

TEST(StatusChannelTest, OneWriterOneReaderStress) {
    StressRun run;
    platform::Thread writer;
    ASSERT_TRUE(writer.Start(WriteStress, &run));
    StatusRecord record;
    uint32_t next = 0;
    uint32_t mismatches = 0;
    // An empty read here only means the writer is behind, so it must not set Failed. The loop
    // yields and tries again. It stops at the first mismatch rather than reporting up to a
    // million.
    while (next < StressRun::kRecords && mismatches == 0) {
        if (!ReadStatusRecord(run.channel, &record)) {
            ASSERT_FALSE(run.channel.Failed());
            platform::SleepMs(0);
            continue;
        }
        uint32_t i = next++;
        bool ok;
        switch (i % 4) {
        case 0:
            ok = record.code == RecTotals && record.values[0] == i && record.values[1] == i + 1 &&
                 record.values[2] == i + 2;
            break;
        case 1:
            ok = record.code == RecDone;
            break;
        default:
            ok = record.code == RecProgress && record.values[0] == i && record.values[1] == ~i &&
                 std::string(record.text) == Pattern(i % 263, i);
            break;
        }
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "record " << i << " arrived wrong (code " << int(record.code) << ")";
        }
    }
    writer.Join();
    EXPECT_EQ(next, StressRun::kRecords);
    // After the last expected record the channel must be empty: nothing duplicated or left over.
    EXPECT_FALSE(ReadStatusRecord(run.channel, &record));
}

}  // namespace
}  // namespace engine
