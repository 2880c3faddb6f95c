// The length and the check value of a download, taken from its bytes as they
// reach the disk, so that a finished download is judged without reading it
// back: for a large file that second pass cost as much as the transfer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/file_hash.h"
#include "engine/release_signature.h"

namespace engine {

// What the release vouches for a file with: nothing but its length (crc 0,
// unsigned), its CRC-32 (unsigned) or its signed SHA-256.
enum class DigestKind { LengthOnly, Crc32, Sha256 };

class DownloadDigest {
public:
    explicit DownloadDigest(DigestKind kind) : kind_(kind) {}

    DigestKind kind() const { return kind_; }

    // The next bytes of the file, in order.
    void Add(const void* data, size_t size);

    // Adds the bytes of the file at native_path, at most limit of them (a
    // resumed download's part from earlier attempts). False when the file
    // cannot be opened or read; the digest is then of no use.
    bool AddFile(const char* native_path, int64_t limit);

    int64_t length() const { return length_; }
    // CRC-32 of the bytes (kind Crc32; 0 for no bytes, like zlib's).
    uint32_t crc() const { return crc_; }
    // SHA-256 of the bytes (kind Sha256); called once, at the end.
    void FinishSha256(uint8_t (&out)[kDigestBytes]) { sha256_.Finish(out); }

private:
    DigestKind kind_;
    int64_t length_ = 0;
    uint32_t crc_ = 0;
    Sha256Stream sha256_;
};

}  // namespace engine
