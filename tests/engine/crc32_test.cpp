/*
 * Checks the CRC-32 routine against fixed standard values and against a one-bit-at-a-time
 * reference, over many lengths and alignments, long inputs and inputs split into pieces. The first
 * argument is a running value: feeding the finished CRC of one piece into the next must give the
 * CRC of the whole. FileCrc is then checked on files around its read block size, on empty and
 * missing files, and on bytes that a text-mode read would change.
 */
#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// One bit at a time, straight from the definition: the reference the sliced
// loop must agree with.
uint32_t BitwiseCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant
        // is xored in only in that case, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<uint8_t> PseudoRandomBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        // Each step of the linear congruential generator gives repeatable bytes for a seed; the
        // top byte is taken because the low bits of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(Crc32Test, StandardValues) {
    struct Case {
        const char* text;
        size_t size;
        uint32_t crc;
    } const cases[] = {
        {"", 0, 0x00000000u},
        {"a", 1, 0xE8B7BE43u},
        {"abc", 3, 0x352441C2u},
        {"123456789", 9, 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 43, 0x414FA339u},
        {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32, 0x190A55ADu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32(0, c.text, c.size), c.crc);
    }
}

TEST(Crc32Test, NoBytesGivesTheStartValue) {
    // A null data pointer returns 0, ignoring both the nonzero start value and the size of 10.
    EXPECT_EQ(Crc32(0x12345678u, nullptr, 10), 0u);
    // Zero bytes leave a running value as it was.
    EXPECT_EQ(Crc32(0x352441C2u, "x", 0), 0x352441C2u);
}

TEST(Crc32Test, AgreesWithBitwiseAtEveryLengthAndAlignment) {
    std::vector<uint8_t> bytes = PseudoRandomBytes(200, 7);
    // Offsets 0 to 7 move the start across every alignment of an eight-byte word, and the sizes
    // cover each tail length up to 100 bytes in all.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t size = 0; size + offset <= 100; ++size) {
            ASSERT_EQ(Crc32(0, bytes.data() + offset, size),
                      BitwiseCrc(bytes.data() + offset, size))
                << "offset " << offset << " size " << size;
        }
    }
}

TEST(Crc32Test, AgreesWithBitwiseAroundTheInterleavedBlocks) {
    // Long inputs run in blocks of parallel lanes joined at the block's end;
    // sizes around one and several blocks, at odd alignments.
    std::vector<uint8_t> bytes = PseudoRandomBytes(20000, 3);
    for (size_t size : {767, 768, 769, 775, 1023, 1536, 2311, 16384, 19990}) {
        for (size_t offset : {0, 1, 5}) {
            ASSERT_EQ(Crc32(0, bytes.data() + offset, size),
                      BitwiseCrc(bytes.data() + offset, size))
                << "offset " << offset << " size " << size;
        }
    }
}

TEST(Crc32Test, PiecesGiveTheSameValueAsOneCall) {
    std::vector<uint8_t> bytes = PseudoRandomBytes(5000, 11);
    uint32_t whole = Crc32(0, bytes.data(), bytes.size());
    EXPECT_EQ(whole, BitwiseCrc(bytes.data(), bytes.size()));
    // The splits come every 97 bytes and include the empty first piece. Passing the first piece's
    // result as the start must give the whole value.
    for (size_t split = 0; split <= bytes.size(); split += 97) {
        uint32_t crc = Crc32(0, bytes.data(), split);
        EXPECT_EQ(Crc32(crc, bytes.data() + split, bytes.size() - split), whole) << split;
    }
}

class FileCrcTest : public ::testing::Test {
protected:
    // TearDown removes the file after every test, so each test starts without it.
    void TearDown() override { std::remove(kPath); }

    void WriteFile(const std::vector<uint8_t>& bytes) {
        std::FILE* file = std::fopen(kPath, "wb");
        ASSERT_NE(file, nullptr);
        // An empty vector writes nothing and leaves a zero-length file, so fwrite is not called
        // with the data of an empty vector.
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        std::fclose(file);
    }

    static constexpr const char* kPath = "crc32_test_file.bin";
};

// A missing file and an empty one both give 0, so the value alone cannot tell them apart.
TEST_F(FileCrcTest, MissingOrEmptyFileGivesZero) {
    std::remove(kPath);
    EXPECT_EQ(FileCrc(kPath), 0u);
    WriteFile({});
    EXPECT_EQ(FileCrc(kPath), 0u);
}

TEST_F(FileCrcTest, EqualsCrcOfTheContentsAcrossBlocks) {
    // Sizes around the 64 KiB read block, and one of several blocks.
    for (size_t size : {size_t{3}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200003}}) {
        // 65535, 65536 and 65537 fall one short of, on, and one past the edge of a block; 200003
        // spans four reads with a partial last one.
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes = PseudoRandomBytes(size, static_cast<uint32_t>(size));
        WriteFile(bytes);
        EXPECT_EQ(FileCrc(kPath), BitwiseCrc(bytes.data(), bytes.size()));
    }
}

TEST_F(FileCrcTest, TextFileIsReadAsBytes) {
    // Line ends must not be translated: the server computed the crc over bytes.
    std::vector<uint8_t> bytes = {'a', '\r', '\n', 'b', '\n', 0x1A, 'c'};
    WriteFile(bytes);
    EXPECT_EQ(FileCrc(kPath), BitwiseCrc(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace engine
