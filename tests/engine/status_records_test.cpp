// Tests of the record writers and the decoder the window reads records with.
#include "engine/status_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/status_channel.h"

namespace engine {
namespace {

// Each case pairs a writer with the code, text and three values the decoder must return. Values a
// writer does not take are expected as zero. The last case shows that a zero-length name survives
// the round trip.
TEST(StatusRecordsTest, EveryCodeRoundTrips) {
    struct Case {
        const char* label;
        // Captureless lambdas convert to this plain function pointer, so one table can hold
        // writers whose argument lists differ.
        bool (*write)(StatusChannel&);
        uint8_t code;
        const char* text;
        uint32_t values[3];
    } const cases[] = {
        {"totals",
         [](StatusChannel& c) { return WriteTotals(c, 3, 1000, 200); },
         RecTotals,
         "",
         {3, 1000, 200}},
        {"progress",
         [](StatusChannel& c) { return WriteProgress(c, "data\\a.pak", 500, 250); },
         RecProgress,
         "data\\a.pak",
         {500, 250, 0}},
        {"merging",
         [](StatusChannel& c) { return WriteMerging(c, "p.pak"); },
         RecMerging,
         "p.pak",
         {0, 0, 0}},
        {"redownload",
         [](StatusChannel& c) { return WriteRedownload(c, "x", 9, 0); },
         RecRedownload,
         "x",
         {9, 0, 0}},
        {"done", [](StatusChannel& c) { return WriteDone(c); }, RecDone, "", {0, 0, 0}},
        {"download failed",
         [](StatusChannel& c) { return WriteDownloadFailed(c, 28); },
         RecDownloadFailed,
         "",
         {28, 0, 0}},
        {"merge failed",
         [](StatusChannel& c) { return WriteMergeFailed(c, 0xFFFFFFFFu); },
         RecMergeFailed,
         "",
         {0xFFFFFFFFu, 0, 0}},
        {"file failed",
         [](StatusChannel& c) { return WriteFileFailed(c, "version.ini", 5); },
         RecFileFailed,
         "version.ini",
         {5, 0, 0}},
        {"manual download",
         [](StatusChannel& c) { return WriteManualDownload(c, "http://h/p"); },
         RecManualDownload,
         "http://h/p",
         {0, 0, 0}},
        {"empty text",
         [](StatusChannel& c) { return WriteMerging(c, ""); },
         RecMerging,
         "",
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh channel, so bytes left over from one case can never be read as
        // the next case's record.
        StatusChannel channel;
        EXPECT_TRUE(c.write(channel));
        StatusRecord record;
        ASSERT_TRUE(ReadStatusRecord(channel, &record));
        EXPECT_EQ(record.code, c.code);
        EXPECT_STREQ(record.text, c.text);
        EXPECT_EQ(record.values[0], c.values[0]);
        EXPECT_EQ(record.values[1], c.values[1]);
        EXPECT_EQ(record.values[2], c.values[2]);
        // A second read must find nothing. Used() of zero shows the decoder took the record whole
        // and left no trailing bytes.
        EXPECT_FALSE(ReadStatusRecord(channel, &record));
        EXPECT_EQ(channel.Used(), 0);
    }
}

// These codes are the bytes on the wire, so a reader built against them breaks if the enum is
// renumbered. RecDone is the newline byte.
TEST(StatusRecordsTest, CodesAreTheProtocolBytes) {
    EXPECT_EQ(RecDone, '\n');
    EXPECT_EQ(RecDownloadFailed, 'd');
    EXPECT_EQ(RecMergeFailed, 'e');
    EXPECT_EQ(RecFileFailed, 'f');
    EXPECT_EQ(RecManualDownload, 'g');
}

// Three records are queued: a merge name too long for StatusRecord::text, an unknown code 42, then
// Done. The first read skips the long record and returns 42. The second reaches Done, and the
// channel is never marked failed.
TEST(StatusRecordsTest, RecordsTheDecoderCannotHoldArePassedOver) {
    StatusChannel channel;
    std::string long_name(kMaxStatusTextBytes, 'n');  // one byte beyond the longest text
    ASSERT_TRUE(WriteMerging(channel, long_name.c_str()));
    channel.BeginRecord();
    uint8_t unknown[] = {42, 1, 2};
    channel.Append(unknown, sizeof unknown);
    // The assertions below depend on the unknown record being queued, so a zero from EndRecord
    // stops the test here.
    ASSERT_NE(channel.EndRecord(), 0u);
    ASSERT_TRUE(WriteDone(channel));
    StatusRecord record;
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    EXPECT_EQ(record.code, 42);  // unknown codes come back for the reader to ignore
    ASSERT_TRUE(ReadStatusRecord(channel, &record));
    EXPECT_EQ(record.code, RecDone);
    EXPECT_FALSE(channel.Failed());
}

// Only four bytes follow the totals code, which is too few for the three values a totals record
// carries. The decoder must refuse it and mark the channel failed rather than read past the
// record.
TEST(StatusRecordsTest, ShortPayloadFailsTheChannel) {
    StatusChannel channel;
    channel.BeginRecord();
    uint8_t bytes[] = {RecTotals, 1, 0, 0, 0};
    channel.Append(bytes, sizeof bytes);
    channel.EndRecord();
    StatusRecord record;
    EXPECT_FALSE(ReadStatusRecord(channel, &record));
    EXPECT_TRUE(channel.Failed());
}

}  // namespace
}  // namespace engine
