// The manifest of a release: which names the updater can be given, and the
// new entries merged with the previous server manifest, so that a client any
// number of versions behind still finds every entry it lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/manifest.h"

namespace mkrelease {

// A release file's size must fit the manifest's signed 32-bit size, and so
// must the bytes one run downloads (the updater adds every size together).
constexpr int64_t kMaxReleaseBytes = 0x7FFFFFFF;

// Empty when the updater takes entry's name as it is; otherwise why not:
// too long, a path that could leave the game folder (the updater refuses
// it), a character the manifest's line grammar or an address cannot carry.
std::string NameProblem(const engine::ManifestEntry& entry);

// The problem of a name that does not fit an entry at all.
std::string NameTooLongProblem();

// The entry for name (code page 936, '/' separated), published at version;
// false when the name does not fit the entry.
bool MakeEntry(engine::ActionKind action, const std::string& name, uint32_t version, int32_t size,
               uint32_t crc, engine::ManifestEntry* entry);

// The new release's own entries and the names it changes.
struct ReleaseEntries {
    std::vector<engine::ManifestEntry> entries;  // in the order they are applied
    // Installed names the release changes without an entry of their own
    // (files carried in its pack).
    std::vector<std::string> packed_names;
};

// Builds *merged: the version, then the previous entries that the release
// does not supersede, in their order, then the release's own entries.
// A previous entry is superseded by a release entry for the same installed
// file (or, for a Remove of a folder, for a file below it); a previous
// CheckCRC entry of a file the release ships again under the same name takes
// the new size and CRC instead. False, with *error, when the version is not
// above the previous one, or the result exceeds what the updater reads.
bool MergeWithPrevious(const engine::WorkList& previous, const ReleaseEntries& release,
                       uint32_t version, engine::WorkList* merged, std::string* error);

// Whether the entry names a file the server must serve.
bool HasServedFile(const engine::ManifestEntry& entry);

}  // namespace mkrelease
