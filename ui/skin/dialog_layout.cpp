// Centring and 96-pixels-per-inch placement of skinned dialogs.
#include "ui/skin/dialog_layout.h"

#include "ui/skin/gdi_handles.h"

namespace skin {

namespace {

// Pixels per inch that the skins were drawn at; also the fallback whenever the real value cannot
// be read.
constexpr int kBaseDpi = 96;

}  // namespace

Dpi ReadDpi(HWND window, bool widen_120) {
    WindowDc dc(window);
    // Starts at 96 so a failed GetDC still yields a usable pair and ScaleTo96 never divides by
    // zero.
    Dpi dpi{kBaseDpi, kBaseDpi};
    if (dc) {
        dpi.x = GetDeviceCaps(dc.get(), LOGPIXELSX);
        dpi.y = GetDeviceCaps(dc.get(), LOGPIXELSY);
    }
    // A zero from GetDeviceCaps would become a divisor in ScaleTo96, so it is replaced here as
    // well.
    if (dpi.x == 0) dpi.x = kBaseDpi;
    if (dpi.y == 0) dpi.y = kBaseDpi;
    if (widen_120 && dpi.x == 120) dpi.x = 128;
    return dpi;
}

// Example: 150 pixels at 120 gives 150 x 96 / 120 = 120; with the widened 128 it gives 14400 / 128
// = 112.
int ScaleTo96(int value, int dpi) { return value * kBaseDpi / dpi; }

void ScaleWindowTo96(HWND window, Dpi dpi) {
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, ScaleTo96(r.right - r.left, dpi.x),
                 ScaleTo96(r.bottom - r.top, dpi.y), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT RescaleControl(HWND dialog, HWND control, Dpi dpi) {
    RECT r{};
    // A missing control (GetDlgItem found nothing) yields an empty rectangle and nothing is moved.
    if (control == nullptr) return r;
    GetWindowRect(control, &r);
    // GetWindowRect gives screen coordinates; mapping both corners into the dialog gives the child
    // coordinates SetWindowPos expects.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // Right and bottom are the scaled origin plus the scaled size, so equal sizes stay equal. At
    // 120, left 2 and width 2 give 1 and 1; scaling the right edge 4 on its own would give 3, a
    // width of 2.
    const RECT scaled{ScaleTo96(r.left, dpi.x), ScaleTo96(r.top, dpi.y),
                      ScaleTo96(r.left, dpi.x) + ScaleTo96(r.right - r.left, dpi.x),
                      ScaleTo96(r.top, dpi.y) + ScaleTo96(r.bottom - r.top, dpi.y)};
    SetWindowPos(control, nullptr, scaled.left, scaled.top, scaled.right - scaled.left,
                 scaled.bottom - scaled.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return scaled;
}

POINT CentredOrigin(const RECT& centre, int width, int height, const RECT& work_area) {
    // Example: centre 0..800 wide and width 300 give x = 250; a result of 900 with work area right
    // 1024 is pulled back to 724.
    POINT p{(centre.left + centre.right) / 2 - width / 2,
            (centre.top + centre.bottom) / 2 - height / 2};
    if (p.x < work_area.left) {
        p.x = work_area.left;
    } else if (p.x + width > work_area.right) {
        p.x = work_area.right - width;
    }
    if (p.y < work_area.top) {
        p.y = work_area.top;
    } else if (p.y + height > work_area.bottom) {
        p.y = work_area.bottom - height;
    }
    return p;
}

void CentreOverParent(HWND window) {
    RECT work{};
    // The work area serves both as the fallback centre and as the bound the origin is kept inside.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT centre = work;
    HWND owner = GetWindow(window, GW_OWNER);
    // A hidden or minimised owner's rectangle is not where the user sees it, so the work area is
    // used instead.
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &centre);
    RECT own{};
    GetWindowRect(window, &own);
    const POINT p = CentredOrigin(centre, own.right - own.left, own.bottom - own.top, work);
    // SWP_NOSIZE makes SetWindowPos ignore the 0, 0 size.
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace skin
