// SHA-256 through libsodium's streaming interface.
#include "engine/file_hash.h"

#include <sodium.h>

#include <cstdio>
#include <memory>

namespace engine {

// sodium_init returns 0 when it starts the library and 1 when it was already started, both counted
// as ready, so calling this before each use is harmless; only -1 is failure.
bool PrepareSodium() { return sodium_init() >= 0; }

void Sha256(const void* data, size_t size, uint8_t (&out)[kDigestBytes]) {
    static_assert(kDigestBytes == crypto_hash_sha256_BYTES, "SHA-256 size");
    crypto_hash_sha256(out, static_cast<const unsigned char*>(data), size);
}

// The header sets aside 128 bytes for libsodium's state; the build stops here if that state
// outgrows them.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "room for the hash state");

Sha256Stream::Sha256Stream() {
    crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_));
}

void Sha256Stream::Add(const void* data, size_t size) {
    crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_),
                              static_cast<const unsigned char*>(data), size);
}

void Sha256Stream::Finish(uint8_t (&out)[kDigestBytes]) {
    auto* state = reinterpret_cast<crypto_hash_sha256_state*>(state_);
    crypto_hash_sha256_final(state, out);
    // Re-initialising after the final step lets the same object hash the next input from scratch.
    crypto_hash_sha256_init(state);
}

bool FileSha256(const char* path, int64_t* size, uint8_t (&out)[kDigestBytes]) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kHashBlockBytes]);
    Sha256Stream stream;
    int64_t total = 0;
    size_t got;
    while ((got = std::fread(block.get(), 1, kHashBlockBytes, file)) > 0) {
        stream.Add(block.get(), got);
        total += static_cast<int64_t>(got);
    }
    // A zero-byte fread ends the loop both at end of file and on a read error; ferror tells them
    // apart, so a failed read never yields a partial file's digest.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    stream.Finish(out);
    *size = total;
    return true;
}

}  // namespace engine
