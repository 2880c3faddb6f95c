// Feeding a download's bytes to the check its release asks for.
#include "engine/download_digest.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/crc32.h"

namespace engine {

// Only the kind's own check is fed, so for LengthOnly neither crc_ nor the SHA-256 stream changes.
void DownloadDigest::Hash(const void* data, size_t size) {
    if (kind_ == DigestKind::Crc32) crc_ = Crc32(crc_, data, size);
    if (kind_ == DigestKind::Sha256) sha256_.Add(data, size);
}

// Runs on the helper thread, with the digest passed as the untyped argument; it hashes the copy in
// pending_, never the caller's buffer, which may change once Add returns.
void DownloadDigest::HashPending(void* digest) {
    DownloadDigest* self = static_cast<DownloadDigest*>(digest);
    self->Hash(self->pending_.get(), self->pending_size_);
}

void DownloadDigest::Wait() { helper_.Join(); }

void DownloadDigest::Add(const void* data, size_t size) {
    length_ += static_cast<int64_t>(size);
    if (kind_ == DigestKind::LengthOnly || size == 0) return;
    Wait();  // bytes are hashed in order: the previous chunk first
    // Example: a 2 MiB chunk is copied into pending_ and hashed by the helper while the next chunk
    // arrives; a 4 KiB chunk is hashed here. pending_ only grows, so a later chunk of equal or
    // smaller size reuses it.
    if (size >= kBackgroundHashBytes) {
        if (size > pending_capacity_) {
            pending_.reset(new (std::nothrow) unsigned char[size]);
            // A failed allocation leaves capacity 0, so the next large chunk tries to allocate
            // again.
            pending_capacity_ = pending_ ? size : 0;
        }
        if (pending_) {
            std::memcpy(pending_.get(), data, size);
            pending_size_ = size;
            if (helper_.Start(HashPending, this)) return;
        }
    }
    // A small chunk, or no memory or thread for the helper: hashed at once.
    Hash(data, size);
}

bool DownloadDigest::AddFile(const char* native_path, int64_t limit) {
    std::FILE* file = std::fopen(native_path, "rb");
    if (file == nullptr) return false;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kHashBlockBytes]);
    // A chunk still on the helper must be hashed before the file's bytes, or the order would be
    // wrong.
    Wait();
    int64_t left = limit;
    while (left > 0) {
        const size_t want = left < static_cast<int64_t>(kHashBlockBytes) ? static_cast<size_t>(left)
                                                                         : kHashBlockBytes;
        const size_t got = std::fread(block.get(), 1, want, file);
        // A file shorter than limit just ends the loop; only a read error makes the result false.
        if (got == 0) break;
        length_ += static_cast<int64_t>(got);
        Hash(block.get(), got);  // blocks too small for the helper thread
        left -= static_cast<int64_t>(got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

void DownloadDigest::Restart() {
    // Waited for first so that a chunk still being hashed cannot land after the reset.
    Wait();
    length_ = 0;
    crc_ = 0;
    uint8_t discarded[kDigestBytes];
    sha256_.Finish(discarded);
}

uint32_t DownloadDigest::crc() {
    // Waits so that a chunk still on the helper is included in the value returned.
    Wait();
    return crc_;
}

void DownloadDigest::FinishSha256(uint8_t (&out)[kDigestBytes]) {
    Wait();
    sha256_.Finish(out);
}

}  // namespace engine
