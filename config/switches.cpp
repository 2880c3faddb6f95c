// Reading switch.ini [switch].
#include "config/switches.h"

#include "config/ini_file.h"

namespace config {

namespace {

constexpr char kSection[] = "switch";

}  // namespace

Switches LoadSwitches() {
    Switches switches;
    // Each key is read with the struct's own initializer as the fallback, so a missing key keeps
    // bUpdateTimeandSelect at 1 and nbgtype at 0.
    switches.bUpdateTimeandSelect =
        ReadConfigInt(kSwitchFile, kSection, "bUpdateTimeandSelect", switches.bUpdateTimeandSelect);
    switches.nbgtype = ReadConfigInt(kSwitchFile, kSection, "nbgtype", switches.nbgtype);
    return switches;
}

}  // namespace config
