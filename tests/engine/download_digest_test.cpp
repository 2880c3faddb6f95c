#include "engine/download_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "tests/support/file_helpers.h"

namespace engine {
namespace {

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4093) & 255);
    return bytes;
}

std::string Hex(const uint8_t (&digest)[kDigestBytes]) {
    char text[2 * kDigestBytes + 1];
    HexText(digest, kDigestBytes, text);
    return text;
}

std::string Sha256Hex(const std::string& bytes) {
    uint8_t digest[kDigestBytes];
    Sha256(bytes.data(), bytes.size(), digest);
    return Hex(digest);
}

// Chunks large enough for the helper thread, small ones hashed at once, and
// the two mixed, must all add up to the hash of the whole in order; the
// caller's buffer is overwritten after every Add, as the transfer reuses it.
TEST(DownloadDigestTest, ChunksOfAnySizeAddUpToTheWhole) {
    const size_t big = kBackgroundHashBytes;
    const std::vector<std::vector<size_t>> splits = {
        {},
        {1},
        {100, 200, 65536},
        {big, big, big},
        {big * 2 + 7, 3, big, 1000},
        {5, big + 1, 17, big * 3},
    };
    for (const std::vector<size_t>& split : splits) {
        size_t total = 0;
        for (size_t size : split) total += size;
        SCOPED_TRACE(total);
        const std::string whole = Bytes(total);
        DownloadDigest crc(DigestKind::Crc32);
        DownloadDigest sha(DigestKind::Sha256);
        DownloadDigest length_only(DigestKind::LengthOnly);
        std::string buffer;
        size_t at = 0;
        for (size_t size : split) {
            buffer.assign(whole, at, size);
            for (DownloadDigest* digest : {&crc, &sha, &length_only})
                digest->Add(buffer.data(), size);
            std::memset(&buffer[0], 0x5a, buffer.size());
            at += size;
        }
        EXPECT_EQ(crc.crc(), Crc32(0, whole.data(), whole.size()));
        uint8_t digest[kDigestBytes];
        sha.FinishSha256(digest);
        EXPECT_EQ(Hex(digest), Sha256Hex(whole));
        for (DownloadDigest* d : {&crc, &sha, &length_only})
            EXPECT_EQ(d->length(), static_cast<int64_t>(total));
    }
}

// A resumed download starts from the part on disk: the first limit bytes of
// the file, then what arrives. Restart forgets all of it.
TEST(DownloadDigestTest, PartOnDiskStartsTheDigest) {
    testsupport::ScratchFolder folder("download-digest");
    const std::string whole = Bytes(kBackgroundHashBytes * 2 + 300);
    const std::string path = folder.Sub("part.bin");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, whole.substr(0, 150000) + "cut off"));
    DownloadDigest digest(DigestKind::Sha256);
    ASSERT_TRUE(digest.AddFile(path.c_str(), 150000));
    EXPECT_EQ(digest.length(), 150000);
    digest.Add(whole.data() + 150000, whole.size() - 150000);
    uint8_t sha[kDigestBytes];
    digest.FinishSha256(sha);
    EXPECT_EQ(Hex(sha), Sha256Hex(whole));

    DownloadDigest restarted(DigestKind::Crc32);
    ASSERT_TRUE(restarted.AddFile(path.c_str(), 150000));
    restarted.Add(whole.data(), kBackgroundHashBytes);
    restarted.Restart();
    EXPECT_EQ(restarted.length(), 0);
    EXPECT_EQ(restarted.crc(), 0u);

    DownloadDigest missing(DigestKind::Crc32);
    EXPECT_FALSE(missing.AddFile(folder.Sub("none").c_str(), 10));
}

}  // namespace
}  // namespace engine
