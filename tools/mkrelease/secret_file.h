// Files that hold a secret key: created new, readable and writable by their
// owner only, from the first byte on.
#pragma once

#include <cstddef>
#include <string>

namespace mkrelease {

// Creates the file at path with only its owner allowed to read or write it,
// and writes size bytes. Fails when the file already exists (a key is never
// overwritten) or cannot be written; a partly written file is removed.
bool WriteSecretFile(const std::string& path, const char* data, size_t size);

// True when the file at path can be read by its owner only (on Windows: its
// access list grants nothing to anyone but its owner).
bool IsOwnerOnly(const std::string& path);

}  // namespace mkrelease
