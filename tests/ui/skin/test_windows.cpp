// Host windows for skin control tests.
#include "tests/ui/skin/test_windows.h"

namespace skintest {
namespace {

// Every host window shares this list; HostProc appends to it and TakeCommands empties it.
std::vector<Command> g_commands;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) {
        // The capture is read at the moment each command arrives, so tests can see whether a
        // control still held the mouse.
        g_commands.push_back(
            Command{LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam), GetCapture()});
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

const char* HostClass() {
    // The class is registered only on the first call, since a function-local static is initialised
    // once.
    static const char* name = [] {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = HostProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = CreateSolidBrush(kHostColour);
        cls.lpszClassName = "SkinTestHost";
        RegisterClassA(&cls);
        return "SkinTestHost";
    }();
    return name;
}

}  // namespace

HWND CreateHost(int x, int y, int width, int height) {
    return CreateWindowExA(WS_EX_TOPMOST, HostClass(), "", WS_POPUP | WS_VISIBLE, x, y, width,
                           height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

std::vector<Command> TakeCommands() {
    std::vector<Command> taken;
    // Swapping hands back the collected commands and leaves the shared list empty for the next
    // call.
    taken.swap(g_commands);
    return taken;
}

void ParkCursor() { SetCursorPos(1270, 1010); }

}  // namespace skintest
