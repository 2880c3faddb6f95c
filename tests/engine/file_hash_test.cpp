/*
 * Checks SHA-256 hashing three ways: over a buffer in one call, over a file read from disk that
 * also reports the file's size, and through an incremental stream fed in pieces. Every digest is
 * turned into lowercase hex with HexText before it is compared. The stream must give the same
 * digest as the one-call form, and it must start afresh after Finish. A missing file must make the
 * file hash return false.
 */
#include "engine/file_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/file_helpers.h"

namespace engine {
namespace {

// The buffer holds two hex characters per digest byte plus one byte for the terminator, which the
// std::string construction needs.
std::string Hex(const uint8_t (&digest)[kDigestBytes]) {
    char text[2 * kDigestBytes + 1];
    HexText(digest, kDigestBytes, text);
    return text;
}

TEST(FileHashTest, StandardValues) {
    struct Case {
        std::string bytes;
        const char* sha256;
    } const cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    testsupport::ScratchFolder folder("file-hash");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sha256);
        uint8_t digest[kDigestBytes];
        Sha256(c.bytes.data(), c.bytes.size(), digest);
        EXPECT_EQ(Hex(digest), c.sha256);
        // The file is read in blocks; a million bytes span several.
        const std::string path = folder.Sub("f.bin");
        // The same path is rewritten for every case, so each file hash sees only the current
        // case's bytes, including the empty file.
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        // The size starts at -1, so a call that never writes it fails the comparison below, even
        // for the empty case.
        int64_t size = -1;
        ASSERT_TRUE(FileSha256(path.c_str(), &size, digest));
        EXPECT_EQ(size, static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(Hex(digest), c.sha256);
    }
}

TEST(FileHashTest, PiecesGiveTheDigestOfTheWhole) {
    const std::string bytes(200000, 'q');
    uint8_t whole[kDigestBytes];
    Sha256(bytes.data(), bytes.size(), whole);
    Sha256Stream stream;
    // Piece lengths grow as 1, 4, 13, 40, 121, ... (piece * 3 + 1), so the pieces have mixed sizes
    // and cross block boundaries at varying offsets. The min clips the last piece to what is left
    // of the 200000 bytes.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
        stream.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    uint8_t pieces[kDigestBytes];
    stream.Finish(pieces);
    EXPECT_EQ(Hex(pieces), Hex(whole));
    // Finishing starts anew.
    stream.Add("abc", 3);
    stream.Finish(pieces);
    // After Finish the stream must hash "abc" alone, giving the same digest as "abc" in
    // StandardValues.
    EXPECT_EQ(Hex(pieces), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileHashTest, MissingFileIsAFailure) {
    testsupport::ScratchFolder folder("file-hash");
    int64_t size = 0;
    uint8_t digest[kDigestBytes];
    EXPECT_FALSE(FileSha256(folder.Sub("none").c_str(), &size, digest));
}

}  // namespace
}  // namespace engine
