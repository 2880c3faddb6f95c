// A file with a chosen CRC-32: what an attacker makes in seconds, and what the
// signature tests serve in place of a release's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// Changes the four bytes at offset so that the CRC-32 of bytes becomes crc;
// the length stays. CRC-32 is affine in those 32 bits, so the bytes are found
// by solving 32 linear equations over GF(2). False when offset + 4 is beyond
// the end.
bool ForgeCrc(std::string* bytes, size_t offset, uint32_t crc);

}  // namespace testsupport
