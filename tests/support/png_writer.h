// Writes 24-bit RGB pictures as PNG files (stored, uncompressed deflate) for test artifacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// rgb holds width * height pixels, top row first, 3 bytes each.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The folder for screenshots and other artifacts of a test run: the
// UPDATER_ARTIFACTS environment variable, or "artifacts" in the current folder.
std::string ArtifactPath(const std::string& file_name);

}  // namespace testsupport
