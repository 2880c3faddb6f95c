// Screen capture through GDI: what the X server shows of a window, read back as pixels.
#include "tests/support/screenshot_win.h"

#include "tests/support/png_writer.h"

namespace testsupport {

// x and y must lie within width and height. The pixel's 3 bytes are packed as 0xRRGGBB.
uint32_t Capture::Pixel(int x, int y) const {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

void PumpMessages(DWORD milliseconds) {
    DWORD start = GetTickCount();
    // The unsigned subtraction keeps the elapsed time right even when GetTickCount wraps.
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// Copies the window's rectangle from the screen, not from the window itself, so anything covering
// the window is captured as well.
bool CaptureWindow(HWND window, Capture* capture) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as Capture expects.
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // 32 bits with BI_RGB gives 4 bytes per pixel in blue, green, red, unused order and no row
    // padding, so pixel i starts at byte i * 4.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        // GdiFlush makes sure the BitBlt has finished before the bits are read directly through
        // the pointer.
        GdiFlush();
        SelectObject(memory, old);
    }
    if (ok) {
        capture->width = width;
        capture->height = height;
        capture->rgb.resize(static_cast<size_t>(width) * height * 3);
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            // Reorders the bitmap's blue, green, red bytes into red, green, blue.
            capture->rgb[i * 3 + 0] = src[i * 4 + 2];
            capture->rgb[i * 3 + 1] = src[i * 4 + 1];
            capture->rgb[i * 3 + 2] = src[i * 4 + 0];
        }
    }
    // The bitmap was deselected above, which is why it can be deleted here before the DC.
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool SaveWindowScreenshot(HWND window, const std::string& file_name) {
    Capture capture;
    return CaptureWindow(window, &capture) &&
           WritePng(ArtifactPath(file_name), capture.width, capture.height, capture.rgb);
}

}  // namespace testsupport
