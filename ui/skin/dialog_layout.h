// Placing skinned dialogs: centring over the owner, and mapping the controls'
// template positions back to 96 pixels per inch, where the skins were drawn.
#pragma once

#include <windows.h>

namespace skin {

// Logical pixels per inch of a window's display, as the dialogs use them.
struct Dpi {
    int x;
    int y;
};

// Reads the display's pixels per inch; 0 counts as 96. With
// widen_120 a horizontal 120 counts as 128 (the main dialog's rule).
Dpi ReadDpi(HWND window, bool widen_120);

// A position or size at the given pixels per inch, mapped to 96: v x 96 / dpi,
// truncating toward zero.
int ScaleTo96(int value, int dpi);

// Sizes the window (its outer rectangle) to its 96-pixel-per-inch size,
// keeping its place and z-order: dialogs whose skin is drawn for 96 pixels
// per inch follow it while their controls keep their template places.
void ScaleWindowTo96(HWND window, Dpi dpi);

// Moves and sizes control (rectangle in the dialog's client coordinates) to
// its 96-pixel-per-inch place, keeping the z-order; returns the new rectangle.
RECT RescaleControl(HWND dialog, HWND control, Dpi dpi);

// The origin that centres a window of the given size over `centre`, kept
// inside `work_area` (left and top edges win when it is too large).
POINT CentredOrigin(const RECT& centre, int width, int height, const RECT& work_area);

// Centres the window over its owner when the owner is visible and not
// minimised, else over the desktop work area; it is moved only.
void CentreOverParent(HWND window);

}  // namespace skin
