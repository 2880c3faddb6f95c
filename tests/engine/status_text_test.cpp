// The status lines are the window's texts, byte for byte in GBK.
#include "engine/status_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/status_channel.h"

namespace engine {
namespace {

// Builds a record shaped like what the decoder hands over. snprintf cuts text longer than the text
// field and always terminates it.
StatusRecord Record(uint8_t code, const char* text, uint32_t v0 = 0, uint32_t v1 = 0) {
    StatusRecord record{};
    record.code = code;
    std::snprintf(record.text, sizeof record.text, "%s", text);
    record.values[0] = v0;
    record.values[1] = v1;
    return record;
}

// FormatStatusLine needs a buffer of kStatusLineBytes, which is why the helper uses that size and
// not a std::string.
std::string Line(const StatusRecord& record, const RunFigures& figures) {
    char text[kStatusLineBytes];
    FormatStatusLine(record, figures, text);
    return text;
}

// The figures give 5000 of 9000 bytes, shown as 5 KB and 9 KB. The progress case, 1000 of 2048
// bytes, shows as 1 KB and 2 KB, both rounded up. local_version 0x010002 holds one byte per part
// and prints as 1.0.2. Code 7 is unknown and yields an empty line.
TEST(StatusTextTest, RecordsBecomeTheWindowsTexts) {
    RunFigures figures;
    figures.total_files = 3;
    figures.done_bytes = 5000;
    figures.total_bytes = 9000;
    figures.local_version = 0x010002;
    struct Case {
        StatusRecord record;
        std::string gbk;
    };
    const Case cases[] = {
        {Record(RecTotals, "", 3, 9000), "\xD7\xDC\xB9\xB2 3 \xB8\xF6\xCE\xC4\xBC\xFE(5 KB/9 KB)"},
        {Record(RecProgress, "data/a.pak", 2048, 1000),
         "\xCF\xC2\xD4\xD8 data/a.pak (1 KB/2 KB)\xA3\xAC\xD7\xDC\xB9\xB2 3 "
         "\xB8\xF6\xCE\xC4\xBC\xFE(5 KB/9 KB)"},
        {Record(RecMerging, "p.pak"),
         "\xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xAC\xD5\xFD\xD4\xDA\xBA\xCF\xB2\xA2 p.pak"},
        {Record(RecDone, ""),
         "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9(\xB1\xBE\xB5\xD8\xB0\xE6\xB1\xBE"
         "1.0.2)"},
        {Record(RecDownloadFailed, "", 18),
         "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC,"
         "\xC7\xEB\xB3\xA2\xCA\xD4\xC6\xE4\xCB\xFB\xC9\xFD\xBC\xB6\xB7\xFE\xCE\xF1"
         "\xC6\xF7,\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB(18)"},
        {Record(RecManualDownload, "http://x"),
         "\xC7\xEB\xCA\xD6\xB6\xAF\xCF\xC2\xD4\xD8\xB8\xFC\xD0\xC2\xA3\xA1"},
        {Record(7, "ignored"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line(c.record, figures), c.gbk) << static_cast<int>(c.record.code);
    }
    char caption[kFileFailedCaptionBytes];
    // The file-failed caption is formatted on its own, into a buffer of kFileFailedCaptionBytes,
    // with the code in parentheses.
    FormatFileFailedCaption(5, caption);
    EXPECT_STREQ(caption, "\xB4\xED\xCE\xF3(5)");
}

// Sizes round up to whole kilobytes. For example, 1 gives 1, 1024 gives 1 and 1025 gives 2. The
// largest int32 count, 0x7FFFFFFF, gives 2097152, so that input is counted correctly as well.
TEST(StatusTextTest, SizesRoundUpToWholeKilobytes) {
    const struct {
        int64_t bytes;
        int32_t kb;
    } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {0x7FFFFFFF, 2097152}};
    for (const auto& c : cases) EXPECT_EQ(SizeKb(c.bytes), c.kb) << c.bytes;
}

}  // namespace
}  // namespace engine
