// The decisions that hang on the two switches of switch.ini.
#include "ui/main/switches.h"

#include "ui/main/main_skin.h"

namespace mainwin {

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
        return {207, ButtonSet::kWide, kMainTextBlack, kMainTextBlack, "announce"};
    case 1:
        return {235, ButtonSet::kNarrow, kMainServerWhite, kMainTextBlue, "announce"};
    case 2:
        return {237, ButtonSet::kNarrow, kMainServerWhite, kMainTextBlue, "announce_4W4W"};
    case 3:
        return {239, ButtonSet::kNarrow, kMainServerWhite, kMainTextBlue, "announce"};
    default:
        // The landscape's light parchment strip: light blue and white would
        // not read on it.
        return {207, ButtonSet::kNarrow, kMainTextBlack, kMainTextBlack, "announce"};
    }
}

}  // namespace mainwin
