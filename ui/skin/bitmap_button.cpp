// Owner-drawn bitmap button: its own painting, pressing, hover tracking and clicks.
#include "ui/skin/bitmap_button.h"

#include <windowsx.h>

#include "ui/skin/region_from_bitmap.h"

namespace skin {
namespace {

// SetWindowSubclass and RemoveWindowSubclass must name the same id and procedure for Detach to
// remove this subclass.
constexpr UINT_PTR kSubclassId = 0x5B17;
// Put into the style's type bits by Attach; the painting itself is done by Handle on WM_PAINT.
constexpr LONG_PTR kOwnerDrawn = 0xB;  // BS_OWNERDRAW

}  // namespace

// Cuts the strip from the program's own resources into frame_width-wide images; kSkinKey pixels
// form the mask that ILD_TRANSPARENT leaves undrawn in Draw.
HIMAGELIST LoadButtonStrip(const ButtonStrip& strip) {
    return ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(strip.bitmap_id),
                                strip.frame_width, strip.frame_count, kSkinKey, IMAGE_BITMAP,
                                LR_CREATEDIBSECTION);
}

BitmapButton::BitmapButton(uint32_t style) : Style(style) {}

BitmapButton::~BitmapButton() { Detach(); }

// Frames 0, 1 and 2 become normal, pressed and over; disabled_index -1 keeps the current disabled
// slot.
bool BitmapButton::Setup(HWND dialog, int control_id, const ButtonStrip& strip,
                         int disabled_index) {
    if (!Attach(GetDlgItem(dialog, control_id))) return false;
    HIMAGELIST images = LoadButtonStrip(strip);
    SetImageList(images);
    SetImages(0, 1, 2, disabled_index);
    SetStyle(HoverImages);
    // A strip that fails to load still leaves the button attached, returning false; Draw then
    // draws nothing.
    return images != nullptr;
}

bool BitmapButton::Attach(HWND button) {
    // One window per object: a second Attach fails until Detach clears window_.
    if (button == nullptr || window_ != nullptr) return false;
    // The object's address rides along as reference data, so it must outlive the subclass, which
    // WM_NCDESTROY or the destructor removes.
    if (!SetWindowSubclass(button, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    window_ = button;
    // Only the type bits change; every other style bit stays.
    LONG_PTR style = GetWindowLongPtrA(button, GWL_STYLE);
    SetWindowLongPtrA(button, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | kOwnerDrawn);
    return true;
}

void BitmapButton::Detach() {
    if (window_ == nullptr) return;
    RemoveWindowSubclass(window_, SubclassProc, kSubclassId);
    window_ = nullptr;
}

void BitmapButton::SetImageList(HIMAGELIST images) {
    // Stored before the checks below, so the list is kept even when no resizing follows.
    Images.Reset(images);
    int width = 0;
    int height = 0;
    if ((Style & AutoSize) == 0 || window_ == nullptr || images == nullptr ||
        !ImageList_GetIconSize(images, &width, &height)) {
        return;
    }
    // AdjustWindowRectEx adds the window's border sizes so its client area is exactly one frame;
    // with no border styles, a 63-pixel strip gives a 63-pixel-wide button.
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// -1 leaves a slot as it is: SetImages(-1, -1, -1, 3) changes only the disabled frame.
void BitmapButton::SetImages(int normal, int pushed, int over, int disabled) {
    const int given[4] = {normal, pushed, over, disabled};
    for (int slot = 0; slot < 4; ++slot) {
        if (given[slot] != -1) ImageIndex[slot] = given[slot];
    }
}

// Order: pressed, then highlighted (the mouse with HoverImages, the focus without), then disabled;
// a chosen slot holding -1 falls back to normal.
int BitmapButton::ShownImage() const {
    int chosen = -1;
    if (Pressed) {
        chosen = ImageIndex[kPushed];
    } else if ((Style & HoverImages) != 0 ? MouseOver : Focus) {
        chosen = ImageIndex[kOver];
    } else if (window_ != nullptr && !IsWindowEnabled(window_)) {
        chosen = ImageIndex[kDisabled];
    }
    return chosen != -1 ? chosen : ImageIndex[kNormal];
}

void BitmapButton::Draw(HDC dc) const {
    int index = ShownImage();
    if (!Images || index < 0) return;
    // The mask keeps the magenta corners off the screen: the skin shows there.
    ImageList_Draw(Images.get(), index, dc, 0, 0, ILD_TRANSPARENT);
}

void BitmapButton::RepaintNow() const {
    // UpdateWindow paints at once, so a state change shows even while this handler keeps the
    // message loop busy.
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
}

void BitmapButton::SetPressed(bool pressed) {
    // Repaints only on a change, so each mouse move during a drag does not redraw.
    if (Pressed == pressed) return;
    Pressed = pressed;
    RepaintNow();
}

bool BitmapButton::Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    *result = 0;
    // Taken before the switch: on button-up it is the state from before ReleaseCapture.
    const bool captured = GetCapture() == window_;
    switch (message) {
    case WM_ERASEBKGND:
        *result = TRUE;  // nothing to erase: the image is drawn over the skin
        return true;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        if (dc != nullptr) Draw(dc);
        EndPaint(window_, &paint);
        return true;
    }
    case WM_PRINTCLIENT:
        Draw(reinterpret_cast<HDC>(wparam));
        return true;
    case WM_LBUTTONDOWN:
        // Not passed on, so the button never takes the keyboard focus.
        SetCapture(window_);
        if (GetCapture() == window_) SetPressed(true);
        return true;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click; its button-up clicks again.
        if (!captured) SetCapture(window_);
        SetPressed(true);
        return true;
    case WM_MOUSEMOVE:
        // While captured, the pressed look follows whether the cursor lies over the button;
        // released outside, it gives no click.
        if (captured) {
            POINT cursor = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            ClientToScreen(window_, &cursor);
            RECT rect;
            GetWindowRect(window_, &rect);
            SetPressed(PtInRect(&rect, cursor) != 0);
        } else if (!MouseOver) {
            MouseOver = true;
            RepaintNow();
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window_, 0};
            TrackMouseEvent(&track);
        }
        return false;
    case WM_MOUSELEAVE:
        if (MouseOver) {
            MouseOver = false;
            RepaintNow();
        }
        return true;
    case WM_LBUTTONUP:
        if (captured) {
            const bool click = Pressed;
            HWND self = window_;  // the click may destroy the dialog and this object
            // Let go of the mouse before the parent hears of the click: a
            // window that the click opens would otherwise get no mouse
            // input, every press going to this button instead.
            ReleaseCapture();
            if (click) {
                SendMessageA(GetParent(self), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(self), BN_CLICKED),
                             reinterpret_cast<LPARAM>(self));
            }
        }
        return true;
    // ReleaseCapture in button-up brings this too, after click has been read; a capture taken
    // elsewhere also clears the pressed look.
    case WM_CAPTURECHANGED:
        SetPressed(false);
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Space key messages are swallowed; other keys go on to the default procedure.
        return wparam == VK_SPACE;  // the space bar does not press the button
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Focus = message == WM_SETFOCUS;
        RepaintNow();
        return false;
    case WM_ENABLE:
        RepaintNow();
        return false;
    case WM_UPDATEUISTATE:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK BitmapButton::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                            UINT_PTR, DWORD_PTR self) {
    auto* button = reinterpret_cast<BitmapButton*>(self);
    // The subclass is removed before the window goes, so no later message reaches this object
    // through it.
    if (message == WM_NCDESTROY) {
        button->Detach();
        return DefSubclassProc(window, message, wparam, lparam);
    }
    LRESULT result = 0;
    // A message that Handle takes ends with its result; the rest go to the default procedure.
    if (button->Handle(message, wparam, lparam, &result)) return result;
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace skin
