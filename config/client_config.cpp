// [Client] of config.ini through the private-profile services.
#include "config/client_config.h"

#include <cstdio>

#include "config/ini_file.h"

namespace config {

namespace {

constexpr char kSection[] = "Client";

}  // namespace

// Read anew on each call, so a changed config.ini is seen; a missing file or key, or a path that
// does not fit, gives 0.
int32_t ReadRunType() { return ReadConfigInt(kClientConfigFile, kSection, "RunType", 0); }

// Only an exact 1 counts: 0, 2 or -1 all give false.
bool GameTakesAccount() { return ReadRunType() == 1; }

ClientSettings LoadClientSettings() {
    ClientSettings settings;
    // Any non-zero number counts as set, so "2" also gives full screen.
    settings.FullScreen = ReadConfigInt(kClientConfigFile, kSection, "FullScreen", 0) != 0;
    settings.HighResolution = ReadConfigInt(kClientConfigFile, kSection, "HighResolution", 0) != 0;
    ReadConfigString(kClientConfigFile, kSection, "CapPath", kDefaultCapPath, settings.CapPath,
                     sizeof settings.CapPath);
    return settings;
}

bool SaveClientSettings(const ClientSettings& settings) {
    // The "%.*s" precision reads at most 298 bytes of CapPath, so a 299-byte path is written as
    // its first 298.
    char cap_path[kMaxCapPathWriteBytes + 1];
    std::snprintf(cap_path, sizeof cap_path, "%.*s", static_cast<int>(kMaxCapPathWriteBytes),
                  settings.CapPath);
    bool ok = WriteConfigString(kClientConfigFile, kSection, "FullScreen",
                                settings.FullScreen ? "1" : "0");
    // Each write is placed before "&& ok", so it runs even after an earlier one failed; ok ends
    // false when any of the three failed.
    ok = WriteConfigString(kClientConfigFile, kSection, "HighResolution",
                           settings.HighResolution ? "1" : "0") &&
         ok;
    ok = WriteConfigString(kClientConfigFile, kSection, "CapPath", cap_path) && ok;
    return ok;
}

}  // namespace config
