/*
 * Checks that PackVersion packs three parts into one byte each of a 24-bit value and that
 * FormatVersion shows the low three bytes as dotted decimals. It also checks that an oversized
 * part spills into its neighbour, that the top byte is ignored, and that output is cut to fit a
 * small buffer.
 */
#include "engine/version.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct VersionCase {
    uint32_t a, b, c;
    uint32_t packed;
    const char* shown;
};

TEST(VersionTest, PacksAndShows) {
    // For b = 300 = 0x12C shifted left by 8, the packed value is 0x012C00: the middle byte 0x2C
    // reads 44 and the carried 0x01 lands in the top part, giving 1.44.0.
    const VersionCase cases[] = {
        {0, 0, 0, 0x000000, "0.0.0"},
        {1, 2, 3, 0x010203, "1.2.3"},
        {255, 255, 255, 0xFFFFFF, "255.255.255"},
        // A part above 255 runs into its neighbour and shows modulo 256.
        {0, 300, 0, 0x012C00, "1.44.0"},
        {0, 0, 300, 0x00012C, "0.1.44"},
    };
    for (const VersionCase& tc : cases) {
        SCOPED_TRACE(tc.shown);
        uint32_t packed = PackVersion(tc.a, tc.b, tc.c);
        EXPECT_EQ(packed, tc.packed);
        char text[kVersionTextBytes];
        EXPECT_STREQ(FormatVersion(packed, text, sizeof text), tc.shown);
    }
}

TEST(VersionTest, HighByteIsNotShown) {
    char text[kVersionTextBytes];
    EXPECT_STREQ(FormatVersion(0xAB010203u, text, sizeof text), "1.2.3");
}

TEST(VersionTest, SmallBufferIsTruncatedAndTerminated) {
    // Prefilled with 'x' so that a missing terminator would show; "10." is three characters plus
    // the NUL, filling all four bytes.
    char text[4] = {'x', 'x', 'x', 'x'};
    FormatVersion(PackVersion(10, 20, 30), text, sizeof text);
    EXPECT_STREQ(text, "10.");
}

}  // namespace
}  // namespace engine
