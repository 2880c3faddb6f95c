// The background erase of skinned dialogs: the picture is squeezed into the
// client area column for column, never blending dropped columns into dark ones.
#include "ui/skin/skin_paint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/skin/gdi_handles.h"

namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 8;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(SkinPaintTest, EraseSqueezesTheSkinWithoutDarkColumns) {
    // Columns alternate red and blue; combining two of them in any way but
    // dropping one gives a third colour (their AND is black).
    std::vector<uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = (x % 2 == 0) ? 0xFF0000 : 0x0000FF;
    }
    BITMAPINFOHEADER header = {sizeof header, kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    skin::Bitmap skin_bitmap(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header),
                                              DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(skin_bitmap);
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));

    // A skinned dialog's window: one-pixel border, as large as its picture.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_BORDER, 0, 0, kWidth, kHeight + 10,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    ASSERT_EQ(client.right, kWidth - 2);

    skin::WindowDc screen(nullptr);
    skin::Bitmap canvas(CreateCompatibleBitmap(screen.get(), kWidth, kHeight + 10));
    skin::MemoryDc dc(screen.get());
    dc.Select(canvas.get());
    EXPECT_TRUE(skin::EraseWithSkin(window, dc.get(), skin_bitmap.get()));

    for (int x = 0; x < client.right; ++x) {
        COLORREF c = GetPixel(dc.get(), x, kHeight / 2);
        EXPECT_TRUE(c == kRed || c == kBlue) << "column " << x << " colour " << std::hex << c;
    }
    DestroyWindow(window);
}

}  // namespace
