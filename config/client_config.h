// The game client's config.ini, section [Client]: the four keys the updater
// touches. Every other key belongs to the game client and is left alone.
//
// RunType is read once, at start-up, which hands the answer to the game
// launch; the three settings are read when the settings dialog opens and
// written on its OK.
#pragma once

#include <cstddef>
#include <cstdint>

namespace config {

constexpr char kClientConfigFile[] = "config.ini";
constexpr size_t kCapPathBytes = 300;
// The longest CapPath written; a longer text is cut to it.
constexpr size_t kMaxCapPathWriteBytes = 298;
constexpr char kDefaultCapPath[] = "DURed";

// [Client] RunType, default 0. Only 1 means anything to the updater.
int32_t ReadRunType();

// True when the game program takes the account and password from the
// updater's command line (RunType 1); any other value means no arguments.
bool GameTakesAccount();

struct ClientSettings {
    bool FullScreen = false;      // "全屏模式"; otherwise "窗口模式"
    bool HighResolution = false;  // "1024 * 768"; otherwise "800 * 600"
    char CapPath[kCapPathBytes] =
        {};  // screenshot folder; absolute when its second character is ':'
};

// Any non-zero FullScreen or HighResolution counts as set.
ClientSettings LoadClientSettings();

// Writes FullScreen and HighResolution as "0" or "1" and CapPath (at most
// kMaxCapPathWriteBytes bytes), creating the file and section when missing.
// False when a key could not be written.
bool SaveClientSettings(const ClientSettings& settings);

}  // namespace config
