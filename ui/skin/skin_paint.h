// The painting conventions every skinned dialog shares, one call each, and the
// loading of skin bitmaps from the program's resources.
//
// A skinned dialog (popup, one-pixel border, no caption, children not clipped):
//
//   WM_INITDIALOG:     background_ = skin::LoadSkinBitmap(IDB_...);
//                      skin::ShapeWindowFromBitmap(dialog, background_.get());
//                      (the manual download dialog: skin::ResizeWindowToBitmap)
//   WM_ERASEBKGND:     return skin::AnswerEraseWithSkin(dialog, wparam, background_.get());
//   WM_CTLCOLORSTATIC: return (INT_PTR)skin::TransparentStatic((HDC)wparam, kTextColour);
//   WM_LBUTTONDOWN:    skin::DragWindow(dialog);
#pragma once

#include <windows.h>

namespace skin {

// A bitmap resource of this program (the executable's own module), as a DIB
// section the caller owns; nullptr when it is missing.
HBITMAP LoadSkinBitmap(int bitmap_id);

// Draws `background` into `dc` over the client width and the bitmap's own
// height (squeezed by the two border pixels, so it lines up with the window
// region). Returns TRUE, the answer to WM_ERASEBKGND, also when there is no
// bitmap, so the system never paints a grey face over the skin.
BOOL EraseWithSkin(HWND dialog, HDC dc, HBITMAP background);

// The whole WM_ERASEBKGND answer of a dialog procedure: erases with the skin,
// stores the result as the dialog's message result and returns TRUE.
INT_PTR AnswerEraseWithSkin(HWND dialog, WPARAM wparam, HBITMAP background);

// The WM_CTLCOLORSTATIC answer: the text goes straight onto the skin.
HBRUSH TransparentStatic(HDC dc, COLORREF text_colour);

// Copies the dialog's painted surface under `control` into the control's DC,
// for controls (radio buttons) that would otherwise fill their background.
// Call it from WM_CTLCOLORSTATIC before TransparentStatic.
void PaintSkinBehind(HWND dialog, HWND control, HDC control_dc);

// A press of the left button on the dialog's own surface: the window follows
// the mouse as if its caption had been grabbed.
void DragWindow(HWND dialog);

}  // namespace skin
