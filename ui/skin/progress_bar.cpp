// Paints the progress trough and the part of the fill that the position calls for.
#include "ui/skin/progress_bar.h"

#include <commctrl.h>

#include "ui/skin/gdi_handles.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace skin {
namespace {

constexpr UINT_PTR kSubclassId = 0x9B0B;

// The trough's inner margin: 3 pixels on each side of the fill.
constexpr int kFillMargins = 6;

}  // namespace

ProgressFill ComputeProgressFill(int32_t lower, int32_t upper, int32_t position, int client_width,
                                 int fill_bitmap_width) {
    // Computed in 64 bits so the span cannot overflow, e.g. upper INT32_MAX and lower INT32_MIN.
    const int64_t span = static_cast<int64_t>(upper) - lower;
    // Equal bounds draw no fill instead of dividing by zero.
    if (span == 0) return ProgressFill{0, 0};
    double ratio =
        static_cast<double>(static_cast<int64_t>(position) - lower) / static_cast<double>(span);
    // More bytes than announced, or a position below the start: a full or an empty bar.
    if (ratio < 0) ratio = 0;
    if (ratio > 1) ratio = 1;
    // Example: client width 270 and fill bitmap 261 wide at position 50 of 0..100 give ratio 0.5,
    // source 130 (130.5 truncated) and dest 132 of the 264 inner pixels.
    const int inner = client_width - kFillMargins;
    return ProgressFill{static_cast<int>(fill_bitmap_width * ratio),
                        inner > 0 ? static_cast<int>(inner * ratio) : 0};
}

ProgressBar::~ProgressBar() { Detach(); }

bool ProgressBar::Attach(HWND control) {
    // Refuses a second Attach while one window is held, so one object subclasses only one control.
    if (control == nullptr || window_ != nullptr) return false;
    // `this` comes back to SubclassProc as its `self` reference data.
    if (!SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    window_ = control;
    return true;
}

void ProgressBar::Detach() {
    if (window_ == nullptr) return;
    RemoveWindowSubclass(window_, SubclassProc, kSubclassId);
    window_ = nullptr;
}

void ProgressBar::Repaint() const {
    // Only invalidates; painting happens at the next WM_PAINT, with the background erased first.
    if (window_ != nullptr) InvalidateRect(window_, nullptr, TRUE);
}

void ProgressBar::Paint(HDC dc) const {
    RECT client;
    GetClientRect(window_, &client);
    // Declared before the DC so they are deleted after it has let go of them.
    Bitmap trough(LoadSkinBitmap(IDB_PROGRESS_TROUGH));
    Bitmap fill(LoadSkinBitmap(IDB_PROGRESS_FILL));
    MemoryDc source(dc);
    if (!source) return;
    BITMAP info;

    // The trough bitmap is stretched over the whole client area; pixels of kSkinKey are left
    // undrawn.
    if (trough && GetObjectA(trough.get(), sizeof info, &info) != 0) {
        source.Select(trough.get());
        TransparentBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, info.bmWidth,
                       info.bmHeight, kSkinKey);
    }
    if (fill && GetObjectA(fill.get(), sizeof info, &info) != 0) {
        ProgressFill part =
            ComputeProgressFill(LowerBound, UpperBound, Position, client.right, info.bmWidth);
        // An empty bar or a client too narrow for the margins draws no fill.
        if (part.source_width > 0 && part.dest_width > 0) {
            // A second Select leaves the remembered original bitmap unchanged, so MemoryDc still
            // restores the stock one.
            source.Select(fill.get());
            TransparentBlt(dc, kFillLeft, kFillTop, part.dest_width, kFillHeight, source.get(), 0,
                           0, part.source_width, info.bmHeight, kSkinKey);
        }
    }
}

LRESULT CALLBACK ProgressBar::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT_PTR, DWORD_PTR self) {
    auto* bar = reinterpret_cast<ProgressBar*>(self);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // BeginPaint and EndPaint validate the area even when no DC came back; returning 0 keeps
        // the system's own painting from running.
        if (dc != nullptr) bar->Paint(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        // WM_NCDESTROY is the window's last message; removing the subclass here leaves the
        // destructor's Detach nothing to do, and the message still reaches DefSubclassProc.
        bar->Detach();
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace skin
