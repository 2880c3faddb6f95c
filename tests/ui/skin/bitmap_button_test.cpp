// Bitmap buttons driven by synthesized input: clicks, images and hover.
#include "ui/skin/bitmap_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/screenshot_win.h"
#include "tests/ui/skin/test_windows.h"
#include "ui/main/main_skin.h"

namespace {

// Control id of the button under test; every command the host records must carry it.
constexpr int kButtonId = 1010;

class BitmapButtonTest : public testing::Test {
protected:
    // The host is 300x120, and the button starts as a plain 35x29 push button so the later checks
    // show that Setup restyles and resizes it. TakeCommands is called last to discard anything
    // sent during creation.
    void SetUp() override {
        skintest::ParkCursor();
        host_ = skintest::CreateHost(40, 40, 300, 120);
        ASSERT_NE(host_, nullptr);
        button_ = CreateWindowExA(
            0, "BUTTON", "开始", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 20, 20, 35, 29,
            host_, reinterpret_cast<HMENU>(kButtonId), GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(button_, nullptr);
        skintest::TakeCommands();
    }
    void TearDown() override { DestroyWindow(host_); }

    // SendMessageA returns only after the button has handled the message, so each check sees the
    // state it left; x and y are client coordinates packed into lParam.
    void Send(UINT message, int x, int y, WPARAM keys = 0) {
        SendMessageA(button_, message, keys, MAKELPARAM(x, y));
    }

    // Compares the button on the screen with image `index` drawn over the host's colour.
    bool ShowsImage(skin::BitmapButton& button, HIMAGELIST images, int index) {
        // Repainting the host with all children, then pumping messages, puts the current image on
        // screen before the capture.
        RedrawWindow(host_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpMessages(100);
        testsupport::Capture capture;
        if (!testsupport::CaptureWindow(button.Window(), &capture)) return false;
        int width = 0;
        int height = 0;
        // The expected picture fills the host colour and then draws the image transparently, the
        // same composition the button is expected to show over its parent.
        ImageList_GetIconSize(images, &width, &height);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, canvas);
        HBRUSH brush = CreateSolidBrush(skintest::kHostColour);
        RECT all = {0, 0, width, height};
        FillRect(memory, &all, brush);
        ImageList_Draw(images, index, memory, 0, 0, ILD_TRANSPARENT);
        int differing = 0;
        for (int y = 0; y < height && y < capture.height; ++y) {
            for (int x = 0; x < width && x < capture.width; ++x) {
                COLORREF expected = GetPixel(memory, x, y);
                // GetPixel returns red in the low byte; repacking with red in the high byte gives
                // the order the captured pixel is compared in.
                uint32_t rgb =
                    GetRValue(expected) << 16 | GetGValue(expected) << 8 | GetBValue(expected);
                if (rgb != capture.Pixel(x, y)) ++differing;
            }
        }
        SelectObject(memory, old);
        DeleteObject(brush);
        DeleteObject(canvas);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        // Under 2% of pixels may differ: a 133x50 image has 6650 pixels, so at most 132 may
        // differ.
        return differing < width * height / 50;
    }

    HWND host_ = nullptr;
    HWND button_ = nullptr;
};

// Setup makes the button owner-drawn, sizes its client area to one 133x50 frame of the wide start
// strip, keeps its top-left corner at (20, 20) and shows image 0.
TEST_F(BitmapButtonTest, SetupMakesAnOwnerDrawnButtonOfOneFrame) {
    skin::BitmapButton button;
    ASSERT_TRUE(button.Setup(host_, kButtonId, mainwin::kStripStartWide));
    EXPECT_EQ(GetWindowLongA(button_, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    RECT rect;
    GetClientRect(button_, &rect);
    EXPECT_EQ(rect.right, 133);
    EXPECT_EQ(rect.bottom, 50);
    GetWindowRect(button_, &rect);
    // The RECT is treated as two POINTs and mapped from screen to host client coordinates.
    MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 20);  // position stays
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(button.ShownImage(), 0);
}

// One row per input sequence: messages in client coordinates, then the clicks.
struct Step {
    UINT message;
    int x;
    int y;
};
struct InputCase {
    const char* name;
    bool focus_first;
    std::vector<Step> steps;
    int clicks;
    int image_after;  // the image shown once the sequence is over
};

// (30, 20) and (60, 30) lie inside the button and (-40, 20) outside. A click is counted only when
// a press ends inside, a double click counts as a second press, and the space bar yields none. A
// press still held shows image 1, but shows 0 once the cursor moves out.
std::vector<InputCase> InputCases() {
    const Step down{WM_LBUTTONDOWN, 30, 20};
    const Step up_inside{WM_LBUTTONUP, 30, 20};
    const Step out{WM_MOUSEMOVE, -40, 20};
    const Step up_outside{WM_LBUTTONUP, -40, 20};
    const Step back_in{WM_MOUSEMOVE, 60, 30};
    return {
        {"press and release", false, {down, up_inside}, 1, 0},
        {"dragged out and released outside", false, {down, out, up_outside}, 0, 0},
        {"dragged out and back in", false, {down, out, back_in, up_inside}, 1, 0},
        {"double click", false, {down, up_inside, {WM_LBUTTONDBLCLK, 30, 20}, up_inside}, 2, 0},
        {"release without a press", false, {up_inside}, 0, 0},
        {"space bar",
         true,
         {{WM_KEYDOWN, VK_SPACE, 0}, {WM_CHAR, ' ', 0}, {WM_KEYUP, VK_SPACE, 0}},
         0,
         0},
        {"held down", false, {down}, 0, 1},
        {"held down, moved out", false, {down, out}, 0, 0},
    };
}

TEST_F(BitmapButtonTest, InputSendsClicksAsThePressEnds) {
    for (const InputCase& c : InputCases()) {
        SCOPED_TRACE(c.name);
        skin::BitmapButton button;
        ASSERT_TRUE(button.Setup(host_, kButtonId, mainwin::kStripStartWide));
        if (c.focus_first) SetFocus(button_);
        for (const Step& step : c.steps) {
            // Keyboard messages carry their key in wParam, taken from Step.x. Mouse messages carry
            // MK_LBUTTON except a button-up, which reports no button held.
            if (step.message == WM_KEYDOWN || step.message == WM_KEYUP || step.message == WM_CHAR) {
                SendMessageA(button_, step.message, step.x, 0);
            } else {
                Send(step.message, step.x, step.y, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
            }
        }
        std::vector<skintest::Command> commands = skintest::TakeCommands();
        EXPECT_EQ(static_cast<int>(commands.size()), c.clicks);
        for (const skintest::Command& command : commands) {
            EXPECT_EQ(command.id, kButtonId);
            EXPECT_EQ(command.code, BN_CLICKED);
            EXPECT_EQ(command.sender, button_);
            // Released first, so a window the click opens gets the mouse.
            EXPECT_EQ(command.capture, nullptr);
        }
        EXPECT_EQ(button.ShownImage(), c.image_after);
        // Releasing the capture ends the press still held in the "held down" case. Pumping and
        // draining afterwards keep late messages out of the next case's count.
        ReleaseCapture();
        EXPECT_EQ(button.ShownImage(), 0);  // losing the capture ends a press
        testsupport::PumpMessages(20);
        skintest::TakeCommands();
    }
}

// Pressing with the mouse must leave the focus with the host.
TEST_F(BitmapButtonTest, PressDoesNotTakeTheFocus) {
    skin::BitmapButton button;
    ASSERT_TRUE(button.Setup(host_, kButtonId, mainwin::kStripStartWide));
    SetFocus(host_);
    Send(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    EXPECT_NE(GetFocus(), button_);
    Send(WM_LBUTTONUP, 30, 20);
}

// disabled_index chooses the image shown while disabled: the start strip uses 3, and
// kNormalWhenDisabled keeps image 0. Re-enabling always returns to 0, and a screenshot per bitmap
// id is saved for inspection.
TEST_F(BitmapButtonTest, DisabledImageByIndex) {
    const struct {
        const char* name;
        skin::ButtonStrip strip;
        int disabled_index;
        int shown;
    } cases[] = {
        {"start button", mainwin::kStripStartWide, 3, 3},
        {"minimise button", mainwin::kStripMinimiseWide, skin::kNormalWhenDisabled, 0},
        {"close button", mainwin::kStripCloseWide, skin::kNormalWhenDisabled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        skin::BitmapButton button;
        ASSERT_TRUE(button.Setup(host_, kButtonId, c.strip, c.disabled_index));
        skin::ImageList images(skin::LoadButtonStrip(c.strip));
        EXPECT_TRUE(ShowsImage(button, images.get(), 0));
        EnableWindow(button_, FALSE);
        EXPECT_EQ(button.ShownImage(), c.shown);
        EXPECT_TRUE(ShowsImage(button, images.get(), c.shown));
        testsupport::SaveWindowScreenshot(
            host_, std::string("button_disabled_") + std::to_string(c.strip.bitmap_id) + ".png");
        EnableWindow(button_, TRUE);
        EXPECT_TRUE(ShowsImage(button, images.get(), 0));
    }
}

// The real cursor is placed over the button so hover tracking finds it inside. Hover shows 2, a
// press 1, and a release over the button 2 again. The leave arrives later through the message
// queue, so the loop pumps for up to 50 x 20 ms before checking for 0.
TEST_F(BitmapButtonTest, HoverShowsTheMouseOverImageUntilTheCursorLeaves) {
    skin::BitmapButton button;
    ASSERT_TRUE(button.Setup(host_, kButtonId, mainwin::kStripUpdateWide));
    skin::ImageList images(skin::LoadButtonStrip(mainwin::kStripUpdateWide));
    RECT rect;
    GetWindowRect(button_, &rect);
    SetCursorPos(rect.left + 60, rect.top + 25);
    Send(WM_MOUSEMOVE, 60, 25);
    EXPECT_EQ(button.ShownImage(), 2);
    EXPECT_TRUE(ShowsImage(button, images.get(), 2));
    testsupport::SaveWindowScreenshot(host_, "button_hover.png");

    Send(WM_LBUTTONDOWN, 60, 25, MK_LBUTTON);
    EXPECT_TRUE(ShowsImage(button, images.get(), 1));
    testsupport::SaveWindowScreenshot(host_, "button_pushed.png");
    Send(WM_LBUTTONUP, 60, 25);
    EXPECT_EQ(button.ShownImage(), 2);  // released over the button: hovered again

    skintest::ParkCursor();
    for (int i = 0; i < 50 && button.ShownImage() != 0; ++i) testsupport::PumpMessages(20);
    EXPECT_EQ(button.ShownImage(), 0);
    EXPECT_TRUE(ShowsImage(button, images.get(), 0));
    skintest::TakeCommands();
}

// Attach takes the existing button without loading a strip, so the indexes from SetImages refer to
// no image list; a press and release must still send exactly one click.
TEST_F(BitmapButtonTest, ButtonWithoutImagesStillClicks) {
    skin::BitmapButton button;
    ASSERT_TRUE(button.Attach(button_));
    button.SetImages(0, 1, 2, 3);
    button.SetStyle(skin::BitmapButton::HoverImages);
    Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    Send(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(skintest::TakeCommands().size(), 1u);
    UpdateWindow(host_);  // painting without a list draws nothing and does not fail
}

}  // namespace
