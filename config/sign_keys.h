// The publisher keys a game folder trusts: updatecfg.ini [Sign] key0 and
// key1 (two, so a new key can be rolled out before the old one retires).
// Read as texts here; the engine turns them into keys (engine/release_keys.h)
// and with any key present takes only signed releases (docs/signing.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace config {

constexpr char kSignSection[] = "Sign";
constexpr int32_t kSignKeyCount = 2;

// A key is 64 digits; room for blanks around it. A longer value is cut, and
// then reads as a key that is not one (which still demands a signature).
constexpr size_t kSignKeyTextBytes = 128;

struct SignKeyTexts {
    char Key[kSignKeyCount][kSignKeyTextBytes] = {};  // key0, key1; "" when missing
};

// [Sign] key0 and key1 of updatecfg.ini in the current directory.
SignKeyTexts ReadSignKeyTexts();

}  // namespace config
