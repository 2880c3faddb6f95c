// Background erase, transparent static texts and dragging for skinned dialogs.
#include "ui/skin/skin_paint.h"

#include "ui/skin/gdi_handles.h"

namespace skin {
namespace {

// WM_SYSCOMMAND value: SC_MOVE with the caption hit code, a move by the mouse.
constexpr WPARAM kMoveByCaption = 0xF012;

}  // namespace

HBITMAP LoadSkinBitmap(int bitmap_id) {
    return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmap_id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

BOOL EraseWithSkin(HWND dialog, HDC dc, HBITMAP background) {
    BITMAP info;
    if (background == nullptr || GetObjectA(background, sizeof info, &info) == 0) return TRUE;
    RECT client;
    GetClientRect(dialog, &client);
    MemoryDc source(dc);
    if (!source) return TRUE;
    source.Select(background);
    // Squeezing drops two columns; the default mode would AND them into their
    // neighbours and leave dark dotted lines across the picture.
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.right - client.left, info.bmHeight, source.get(), 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
    if (old_mode != 0) SetStretchBltMode(dc, old_mode);
    return TRUE;
}

INT_PTR AnswerEraseWithSkin(HWND dialog, WPARAM wparam, HBITMAP background) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                      EraseWithSkin(dialog, reinterpret_cast<HDC>(wparam), background));
    return TRUE;
}

HBRUSH TransparentStatic(HDC dc, COLORREF text_colour) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text_colour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void PaintSkinBehind(HWND dialog, HWND control, HDC control_dc) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    WindowDc dialog_dc(dialog);
    if (!dialog_dc) return;
    BitBlt(control_dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, dialog_dc.get(),
           rect.left, rect.top, SRCCOPY);
}

void DragWindow(HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, kMoveByCaption, 0); }

}  // namespace skin
