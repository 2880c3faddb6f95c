// SHA-256 (libsodium's) over memory in pieces and over whole files read block
// by block, so a file of any size is hashed in a fixed amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/release_signature.h"

namespace engine {

// Block size of file reads.
constexpr size_t kHashBlockBytes = 64 * 1024;

// Makes libsodium ready; every function of the engine that uses it calls
// this first. False when the library could not start (no random source).
bool PrepareSodium();

// SHA-256 of size bytes in one call.
void Sha256(const void* data, size_t size, uint8_t (&out)[kDigestBytes]);

// SHA-256 over bytes fed in any number of pieces.
class Sha256Stream {
public:
    Sha256Stream();
    void Add(const void* data, size_t size);
    // The digest of everything added; the stream then starts anew.
    void Finish(uint8_t (&out)[kDigestBytes]);

private:
    // libsodium's crypto_hash_sha256_state, kept opaque here.
    alignas(16) unsigned char state_[128];
};

// Length and SHA-256 of the whole file at path. False when it cannot be
// opened or read; *size and out are then undefined.
bool FileSha256(const char* path, int64_t* size, uint8_t (&out)[kDigestBytes]);

}  // namespace engine
