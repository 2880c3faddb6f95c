// The window decisions taken from the two switches of switch.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/main/switches.h"

namespace {

using mainwin::ButtonSet;
using mainwin::UpdateStart;

// ChooseUpdateStart takes the switch and the number of server entries. Zero entries give
// kNoServerList, and one entry starts at once for each switch value tried. With two, 1 counts
// down, 0 starts at once, and 2 or -1 wait for the player. The server choice shows only for 1, and
// the update button stops the countdown for every value but 0.
TEST(SwitchesTest, HowTheUpdateStarts) {
    struct Case {
        int update_time_and_select;
        int entries;
        UpdateStart start;
        bool shows_choice;
        bool button_stops_countdown;
    };
    const Case cases[] = {
        {1, 1, UpdateStart::kAtOnce, true, true},
        {1, 2, UpdateStart::kCountdown, true, true},
        {0, 1, UpdateStart::kAtOnce, false, false},
        {0, 2, UpdateStart::kAtOnce, false, false},
        {2, 1, UpdateStart::kAtOnce, false, true},
        {2, 2, UpdateStart::kWaitForPlayer, false, true},
        {-1, 2, UpdateStart::kWaitForPlayer, false, true},
        {1, 0, UpdateStart::kNoServerList, true, true},
        {0, 0, UpdateStart::kNoServerList, false, false},
    };
    for (const Case& c : cases) {
        // The trace labels a failure with both inputs, since the same switch value appears with
        // different entry counts.
        SCOPED_TRACE(testing::Message() << c.update_time_and_select << " with " << c.entries);
        EXPECT_EQ(mainwin::ChooseUpdateStart(c.update_time_and_select, c.entries), c.start);
        EXPECT_EQ(mainwin::ShowsServerChoice(c.update_time_and_select), c.shows_choice);
        EXPECT_EQ(mainwin::UpdateButtonStopsCountdown(c.update_time_and_select),
                  c.button_stops_countdown);
        // "请选择更新服务器" in code page 936, or nothing.
        EXPECT_STREQ(mainwin::ServerLabelText(c.update_time_and_select),
                     c.shows_choice
                         ? "\xc7\xeb\xd1\xa1\xd4\xf1\xb8\xfc\xd0\xc2\xb7\xfe\xce\xf1\xc6\xf7"
                         : "");
    }
}

// Only type 0 gets the wide buttons. Types 1 to 3 share the white server button and the second
// text colour and differ in background, and only type 2 picks "announce_4W4W". Types 4, 5 and -1
// take type 0's background, colours and section, but with narrow buttons.
TEST(SwitchesTest, SkinOfEachType) {
    const uint32_t black = 0x000000, white = 0xFFFFFF, light_blue = 0xFFD200;
    struct Case {
        int nbgtype;
        int background;
        ButtonSet buttons;
        uint32_t server_colour;
        uint32_t text_colour;
        const char* section;
    };
    const Case cases[] = {
        {0, 207, ButtonSet::kWide, black, black, "announce"},
        {1, 235, ButtonSet::kNarrow, white, light_blue, "announce"},
        {2, 237, ButtonSet::kNarrow, white, light_blue, "announce_4W4W"},
        {3, 239, ButtonSet::kNarrow, white, light_blue, "announce"},
        {4, 207, ButtonSet::kNarrow, black, black, "announce"},
        {5, 207, ButtonSet::kNarrow, black, black, "announce"},
        {-1, 207, ButtonSet::kNarrow, black, black, "announce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nbgtype);
        mainwin::SkinChoice skin = mainwin::SkinFor(c.nbgtype);
        EXPECT_EQ(skin.background_bitmap, c.background);
        EXPECT_EQ(skin.buttons, c.buttons);
        EXPECT_EQ(skin.server_button_colour, c.server_colour);
        EXPECT_EQ(skin.text_colour, c.text_colour);
        EXPECT_STREQ(skin.announce_section, c.section);
    }
}

}  // namespace
