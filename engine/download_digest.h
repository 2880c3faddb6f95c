// The length and the check value of a download, taken from its bytes as they
// reach the disk, so that a finished download is judged without reading it
// back: for a large file that second pass cost as much as the transfer. A
// large chunk is hashed on a helper thread while the next one arrives, so
// that SHA-256 (slower than a fast link) does not hold the transfer up.
//
// Thread contract: used by one thread (the run's); the helper thread it
// starts touches only the digest's own state, and is waited for before that
// state is read, changed or destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/file_hash.h"
#include "engine/release_signature.h"
#include "platform/thread.h"

namespace engine {

// What the release vouches for a file with: nothing but its length (crc 0,
// unsigned), its CRC-32 (unsigned) or its signed SHA-256.
enum class DigestKind { LengthOnly, Crc32, Sha256 };

// Chunks from this size on are hashed on the helper thread; smaller ones
// cost less to hash at once than to hand over.
constexpr size_t kBackgroundHashBytes = 1024 * 1024;

class DownloadDigest {
public:
    explicit DownloadDigest(DigestKind kind) : kind_(kind) {}
    ~DownloadDigest() { Wait(); }
    DownloadDigest(const DownloadDigest&) = delete;
    DownloadDigest& operator=(const DownloadDigest&) = delete;

    DigestKind kind() const { return kind_; }

    // The next bytes of the file, in order; data may change once it returns.
    void Add(const void* data, size_t size);

    // Adds the bytes of the file at native_path, at most limit of them (a
    // resumed download's part from earlier attempts). False when the file
    // cannot be opened or read; the digest is then of no use.
    bool AddFile(const char* native_path, int64_t limit);

    // Forgets every byte added: the digest of an empty file.
    void Restart();

    int64_t length() const { return length_; }
    // CRC-32 of the bytes (kind Crc32; 0 for no bytes, like zlib's).
    uint32_t crc();
    // SHA-256 of the bytes (kind Sha256); called once, at the end.
    void FinishSha256(uint8_t (&out)[kDigestBytes]);

private:
    static void HashPending(void* digest);
    void Hash(const void* data, size_t size);
    void Wait();

    DigestKind kind_;
    int64_t length_ = 0;
    uint32_t crc_ = 0;
    Sha256Stream sha256_;
    // The copy of the chunk the helper thread hashes.
    std::unique_ptr<unsigned char[]> pending_;
    size_t pending_capacity_ = 0;
    size_t pending_size_ = 0;
    platform::Thread helper_;
};

}  // namespace engine
