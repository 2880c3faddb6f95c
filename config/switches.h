// The two switches of switch.ini [switch]: how an update starts and which skin
// the main window wears (what the window makes of them: ui/main/switches.h).
// Read once when the window opens.
#pragma once

#include <cstdint>

namespace config {

struct Switches {
    int32_t bUpdateTimeandSelect = 1;  // how an update starts (mainwin::ChooseUpdateStart)
    int32_t nbgtype = 0;               // skin type (mainwin::SkinFor)
};

// A missing file, section or key keeps the default above.
Switches LoadSwitches();

}  // namespace config
