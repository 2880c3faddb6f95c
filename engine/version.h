// Packed versions: a.b.c as ((a << 8) | b) << 8 | c in one unsigned 32-bit number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Parts are taken as they are: a part above 255 runs into its neighbour.
constexpr uint32_t PackVersion(uint32_t a, uint32_t b, uint32_t c) {
    return ((a << 8 | b) << 8) | c;
}

constexpr uint32_t VersionMajor(uint32_t v) { return (v >> 16) & 255; }
constexpr uint32_t VersionMinor(uint32_t v) { return (v >> 8) & 255; }
constexpr uint32_t VersionPatch(uint32_t v) { return v & 255; }

// Longest shown form, "255.255.255", with its terminator.
constexpr size_t kVersionTextBytes = 12;

// Writes "a.b.c" into out (always terminated when size > 0); returns out.
char* FormatVersion(uint32_t version, char* out, size_t size);

}  // namespace engine
