// The progress bar's fill geometry, and what a painted bar shows on the screen.
#include "ui/skin/progress_bar.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/screenshot_win.h"
#include "tests/ui/skin/test_windows.h"

namespace {

// One case of ComputeProgressFill with a 260-pixel-wide fill bitmap: source_width is the part of
// the bitmap taken and dest_width the part of the control it covers.
struct FillCase {
    const char* name;
    int32_t lower, upper, position;
    int client_width;
    int source_width, dest_width;
};

// With a 267-pixel client the full fill covers 261 pixels (3 on each side left over) while taking
// all 260 of the bitmap; half takes 130 of both; a third of the bytes gives 86 of 260 and 87 of
// 261. Position 0 between INT32_MIN and INT32_MAX is the midpoint, expected as 130 with no
// overflow, and a 4-pixel client leaves a destination of 0.
const FillCase kFillCases[] = {
    {"half", 0, 100, 50, 267, 130, 130},
    {"full", 0, 100, 100, 267, 260, 261},
    {"empty", 0, 100, 0, 267, 0, 0},
    {"equal bounds", 0, 0, 0, 267, 0, 0},
    {"byte counts", 0, 3000000, 1000000, 267, 86, 87},
    {"past the end stays full", 0, 100, 150, 267, 260, 261},
    {"before the start stays empty", 10, 20, 5, 267, 0, 0},
    {"bounds far apart", INT32_MIN, INT32_MAX, 0, 267, 130, 130},
    {"client narrower than the margins", 0, 100, 100, 4, 260, 0},
};

TEST(ProgressBarTest, FillGeometry) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        skin::ProgressFill fill =
            skin::ComputeProgressFill(c.lower, c.upper, c.position, c.client_width, 260);
        EXPECT_EQ(fill.source_width, c.source_width);
        EXPECT_EQ(fill.dest_width, c.dest_width);
    }
}

// Classifies a screen pixel of the bar's middle row (row 9 of the control).
bool IsFill(uint32_t rgb) {
    // A pixel counts as filled when its red is above 220 and its blue below 160; the trough and
    // the host's colour fail this test.
    const int r = (rgb >> 16) & 255;
    const int b = rgb & 255;
    return r > 220 && b < 160;
}

TEST(ProgressBarTest, PaintedBarShowsTroughAndFill) {
    skintest::ParkCursor();
    // The host gives the bar a parent whose known background colour shows through the trough's
    // corners.
    HWND host = skintest::CreateHost(60, 300, 320, 60);
    ASSERT_NE(host, nullptr);
    // The control is 267 pixels wide, the same client width as the geometry cases, so the painted
    // fill widths match those computed above; its text must not appear once the bar paints.
    HWND control =
        CreateWindowExA(0, "STATIC", "hidden text", WS_CHILD | WS_VISIBLE, 10, 10, 267, 21, host,
                        reinterpret_cast<HMENU>(1003), GetModuleHandleA(nullptr), nullptr);
    skin::ProgressBar bar;
    ASSERT_TRUE(bar.Attach(control));

    const struct {
        int32_t lower, upper, position;
        int fill_width;
        const char* screenshot;
    } cases[] = {
        {0, 100, 50, 130, "progress_half.png"},
        {0, 100, 100, 261, "progress_full.png"},
        {0, 100, 0, 0, "progress_empty.png"},
        {0, 0, 0, 0, "progress_equal_bounds.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenshot);
        bar.LowerBound = c.lower;
        bar.UpperBound = c.upper;
        bar.Position = c.position;
        // Repaint followed by UpdateWindow and pumping makes the new bounds and position visible
        // before the control is captured.
        bar.Repaint();
        UpdateWindow(control);
        testsupport::PumpMessages(150);
        testsupport::Capture capture;
        ASSERT_TRUE(testsupport::CaptureWindow(control, &capture));
        testsupport::SaveWindowScreenshot(host, c.screenshot);
        ASSERT_EQ(capture.width, 267);
        // Only the inner columns 3 to 263 are checked; a column counts as filled exactly when it
        // lies within fill_width columns of the left margin.
        for (int x = 3; x < 264; ++x) {
            EXPECT_EQ(IsFill(capture.Pixel(x, 9)), x < 3 + c.fill_width) << "column " << x;
        }
        // The trough's rim is drawn, and its magenta corners leave the host's colour.
        EXPECT_NE(capture.Pixel(133, 1), 0x006000u);
        EXPECT_EQ(capture.Pixel(0, 0), 0x006000u);
    }
    DestroyWindow(host);
}

}  // namespace
