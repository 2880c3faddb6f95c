// The decisions that hang on the two switches of switch.ini.
#include "ui/main/switches.h"

namespace mainwin {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLightBlue = 0xFFD200;  // red 0, green 210, blue 255

}  // namespace

UpdateStart ChooseUpdateStart(int32_t bUpdateTimeandSelect, int32_t server_count) {
    if (server_count < 1) return UpdateStart::kNoServerList;
    // With a single entry there is nothing to choose, whatever the switch says.
    if (server_count == 1 || bUpdateTimeandSelect == 0) return UpdateStart::kAtOnce;
    if (bUpdateTimeandSelect == 1) return UpdateStart::kCountdown;
    return UpdateStart::kWaitForPlayer;
}

bool ShowsServerChoice(int32_t bUpdateTimeandSelect) { return bUpdateTimeandSelect == 1; }

const char* ServerLabelText(int32_t bUpdateTimeandSelect) {
    return ShowsServerChoice(bUpdateTimeandSelect) ? "请选择更新服务器" : "";
}

bool UpdateButtonStopsCountdown(int32_t bUpdateTimeandSelect) { return bUpdateTimeandSelect != 0; }

SkinChoice SkinFor(int32_t nbgtype) {
    switch (nbgtype) {
    case 0:
        return {207, ButtonSet::kWide, kBlack, kBlack, "announce"};
    case 1:
        return {235, ButtonSet::kNarrow, kWhite, kLightBlue, "announce"};
    case 2:
        return {237, ButtonSet::kNarrow, kWhite, kLightBlue, "announce_4W4W"};
    case 3:
        return {239, ButtonSet::kNarrow, kWhite, kLightBlue, "announce"};
    default:
        // The landscape's light parchment strip: light blue and white would
        // not read on it.
        return {207, ButtonSet::kNarrow, kBlack, kBlack, "announce"};
    }
}

}  // namespace mainwin
