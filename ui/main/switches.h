// What the main window makes of the two switches of switch.ini
// (config/switches.h): how an update starts, whether the player chooses the
// server, and which skin the window wears.
#pragma once

#include <cstdint>

namespace mainwin {

enum class UpdateStart {
    kNoServerList,   // no entries: nothing can start
    kAtOnce,         // when the window opens
    kCountdown,      // after the ten-second countdown
    kWaitForPlayer,  // only through the update button
};

UpdateStart ChooseUpdateStart(int32_t bUpdateTimeandSelect, int32_t server_count);

// Server buttons and their label are shown only for the value 1.
bool ShowsServerChoice(int32_t bUpdateTimeandSelect);

// The label beside the server buttons: "请选择更新服务器" or empty.
const char* ServerLabelText(int32_t bUpdateTimeandSelect);

// Pressing the update button also stops a running countdown.
bool UpdateButtonStopsCountdown(int32_t bUpdateTimeandSelect);

enum class ButtonSet {
    kWide,    // 133-pixel frames, 21-pixel minimise and close
    kNarrow,  // 63-pixel frames, 16-pixel minimise and close
};

// Colours are COLORREF values (0x00BBGGRR).
struct SkinChoice {
    int background_bitmap;  // resource id of the background and window shape
    ButtonSet buttons;
    uint32_t server_button_colour;  // text of the two server buttons
    uint32_t text_colour;           // every other static text
    const char* announce_section;   // updatecfg.ini section of the announcement keys
};

// Values beyond 3, negative ones included, wear the first background with the
// narrow buttons, and the first background's black texts.
SkinChoice SkinFor(int32_t nbgtype);

}  // namespace mainwin
