// The placing arithmetic of the skinned dialogs: 96-dpi scaling and centring.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/skin/dialog_layout.h"

namespace {

TEST(DialogLayoutTest, ScaleTo96) {
    const struct {
        int value, dpi, expected;
    } cases[] = {{150, 128, 112}, {60, 120, 48}, {40, 128, 30}, {30, 120, 24}, {142, 120, 113},
                 {94, 120, 75},   {63, 120, 50}, {29, 120, 23}, {77, 96, 77}};
    for (const auto& c : cases)
        EXPECT_EQ(skin::ScaleTo96(c.value, c.dpi), c.expected) << c.value << "@" << c.dpi;
}

TEST(DialogLayoutTest, CentredOriginStaysInTheWorkArea) {
    const RECT work{0, 0, 1024, 740};
    const struct {
        RECT centre;
        int width, height;
        LONG x, y;
    } cases[] = {
        {{0, 0, 1024, 740}, 904, 630, 60, 55},
        {{0, 0, 1024, 740}, 1100, 800, 0, 0},         // too large: left and top edges
        {{800, 600, 1000, 700}, 228, 142, 786, 579},  // would leave at the right and bottom
        {{-300, -200, 100, 100}, 228, 142, 0, 0},
        {{0, 0, 1023, 739}, 3, 3, 510, 368},  // truncation toward zero
    };
    for (const auto& c : cases) {
        const POINT p = skin::CentredOrigin(c.centre, c.width, c.height, work);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

}  // namespace
