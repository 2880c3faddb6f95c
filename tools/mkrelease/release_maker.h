// mkrelease's main command: a release folder for the update server from the
// previous and the new client folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace mkrelease {

// The updater itself: replaced through its self-replacement script, never
// copied over while it runs.
constexpr char kDefaultSelfName[] = "update.exe";

struct ReleaseOptions {
    std::string old_folder;       // the client as players have it now
    std::string new_folder;       // the client as it is to become
    std::string out_folder;       // created; must be missing or empty
    uint32_t version = 0;         // packed a.b.c of the new release
    std::string previous_folder;  // the server folder of the previous release; empty for the first
    uint32_t pack_max_bytes = 0;  // changed files up to this size go into one pack; 0: no pack
    std::string self_name = kDefaultSelfName;  // relative path in the client folder
};

// Makes the release: every changed or new file (programs as ".wz"), Remove
// entries for what is gone, the optional pack with its Merge entry, each
// file still listed from earlier releases, and version.ini. Prints each
// entry to out and every problem to err. False when anything was refused or
// failed; the output folder is then incomplete and must not be served.
bool MakeRelease(const ReleaseOptions& options, std::FILE* out, std::FILE* err);

// The file name of the pack a release ships, "update-a.b.c.pak".
std::string PackName(uint32_t version);

}  // namespace mkrelease
