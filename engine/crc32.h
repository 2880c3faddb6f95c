// CRC-32 of IEEE 802.3 (zlib's crc32): streaming over memory, and of whole files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Continues crc over size bytes, like zlib's crc32: start with 0, feed the
// bytes in any number of pieces, and the result equals one call over all of
// them. A null data pointer returns 0 (zlib's way of asking for the start value).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// CRC-32 of the whole file at path, read block by block so that any file the
// manifest can describe is checked without holding it in memory. A missing or
// empty file, a read error, or a file whose length changes while it is read
// gives 0, which never matches a manifest crc (0 there means "not checked").
uint32_t FileCrc(const char* path);

}  // namespace engine
