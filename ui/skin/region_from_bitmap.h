// Window shapes from skin bitmaps: the pixels that are not the key colour become the window.
#pragma once

#include <windows.h>

namespace skin {

// The transparent colour of every skin bitmap (magenta, as a COLORREF).
constexpr COLORREF kSkinKey = RGB(255, 0, 255);

// Rectangles handed to the system at once; larger shapes are built from
// several batches united into one region.
constexpr int kMaxBatchRects = 2000;
constexpr int kBatchGrowth = 100;

// Returns a region made of one rectangle per horizontal run of pixels of
// `bitmap` (any depth) that do not have colour `key` (exclude_key != 0), or
// that have it (exclude_key == 0). The caller owns the region.
//
// The region is meant for a dialog exactly as large as the bitmap whose skin
// is painted one pixel inside its border, so every rectangle is moved one
// pixel down and loses one pixel at each end: a run [x0, x) of row y gives
// (x0 + 1, y + 1)-(x - 1, y + 2), and runs of one or two pixels add nothing.
//
// Returns nullptr when there is no bitmap, when GDI or memory runs out, or
// when no rectangle results (a window with an empty shape would be invisible;
// the caller keeps its rectangular window instead).
HRGN RegionFromBitmap(HBITMAP bitmap, COLORREF key, int exclude_key);

// The dialogs' shape step: resizes `window` to the bitmap's size (position and
// z-order unchanged) and gives it the bitmap's region without redrawing. The
// window owns the region from then on. Returns false when the window stays
// rectangular.
bool ShapeWindowFromBitmap(HWND window, HBITMAP bitmap);

// Resizes `window` to the bitmap's size, keeping position and z-order.
void ResizeWindowToBitmap(HWND window, HBITMAP bitmap);

}  // namespace skin
