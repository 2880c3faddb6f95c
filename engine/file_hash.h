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

// Length and SHA-256 of the whole file at path. False when it cannot be
// opened or read; *size and out are then undefined.
bool FileSha256(const char* path, int64_t* size, uint8_t (&out)[kDigestBytes]);

}  // namespace engine
