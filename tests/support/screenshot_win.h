// Screenshots of real windows under Wine and Xvfb, saved as PNG test artifacts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Pixels of a window as shown on the screen, 3 bytes (R, G, B) each, top row first.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t Pixel(int x, int y) const;  // 0xRRGGBB
};

// Runs the message loop of this thread for about the given time, so windows paint.
void PumpMessages(DWORD milliseconds);

bool CaptureWindow(HWND window, Capture* capture);

// Captures and writes artifacts/<file_name>; returns false on any failure.
bool SaveWindowScreenshot(HWND window, const std::string& file_name);

}  // namespace testsupport
