// A plain host window for skin controls in tests: a solid background and a
// record of the commands its children send.
#pragma once

#include <windows.h>

#include <vector>

namespace skintest {

constexpr COLORREF kHostColour = RGB(0, 96, 0);

struct Command {
    int id;
    int code;
    HWND sender;
    HWND capture;  // the window holding the mouse capture when the command arrived
};

// A visible popup window at (x, y), client size width x height.
HWND CreateHost(int x, int y, int width, int height);
// Commands received by every host since the last call, in order.
std::vector<Command> TakeCommands();

// Moves the real cursor out of the way so it sends no mouse moves to tests.
void ParkCursor();

}  // namespace skintest
