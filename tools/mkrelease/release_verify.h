// mkrelease verify: checks what an update server serves against its own
// version.ini, the way the updater will fetch it.
#pragma once

#include <cstdio>
#include <string>

#include "engine/release_keys.h"

namespace mkrelease {

// Give up on a server that sends nothing for this long.
constexpr long kVerifyStallSeconds = 60;
constexpr long kVerifyConnectSeconds = 30;

// Fetches "<address>/version.ini" and every file it lists ("<address>/<name>",
// the name unchanged), checking that each is served, with the announced size
// and, where the manifest gives one, the announced CRC-32. Prints one line
// per file and a summary to out. Returns the number of problems found; a
// manifest that cannot be fetched or read counts as one.
// With keys, "<address>/version.sig" must be served, signed by one of them and
// valid now, and every file must have its signed size and SHA-256. Without,
// a served signature is checked against the key it names, and an absent one
// is only reported.
int VerifyRelease(const std::string& address, const engine::TrustedKeys* keys, std::FILE* out);

}  // namespace mkrelease
