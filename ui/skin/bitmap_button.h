// A push button drawn from a strip of four images (normal, pushed, mouse over,
// disabled), attached to a button that a dialog template created.
//
// Every skinned dialog sets up each of its buttons with one call in WM_INITDIALOG:
//
//   skin::BitmapButton start_;                       // a member of the dialog
//   start_.Setup(dialog, IDC_START, kStripStartWide);  // the dialog's own strip
//   close_.Setup(dialog, IDC_CLOSE, kStripCloseWide, skin::kNormalWhenDisabled);
//
// The button then sends its parent WM_COMMAND (id, BN_CLICKED) like any push
// button. It lives as long as the dialog object and must outlive the window's
// messages it handles; destroying it first detaches it cleanly.
// All of this runs on the thread that owns the dialog.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "ui/skin/gdi_handles.h"
#include "ui/skin/resource.h"

namespace skin {

// A bitmap of button images side by side, all of one size. Each dialog names
// its own strips beside itself.
struct ButtonStrip {
    int bitmap_id;
    int frame_width;
    int frame_count;
};

// Cuts a strip of this program's resources into an image list, magenta
// transparent; the caller owns it. nullptr when the bitmap is missing.
HIMAGELIST LoadButtonStrip(const ButtonStrip& strip);

// Disabled image index for buttons that show their normal image when disabled
// (the main dialog's minimise and close buttons).
constexpr int kNormalWhenDisabled = 0;

class BitmapButton {
public:
    // Style flags.
    static constexpr uint32_t HoverImages = 0x01;  // show the mouse-over image
    static constexpr uint32_t AutoSize = 0x08;     // an image list resizes the button

    explicit BitmapButton(uint32_t style = AutoSize);
    ~BitmapButton();
    BitmapButton(const BitmapButton&) = delete;
    BitmapButton& operator=(const BitmapButton&) = delete;

    // The whole set-up of a dialog's button: Attach to the control, the strip
    // as image list (the button takes one image's size), images 0, 1, 2 and
    // `disabled_index`, then hover images. False when the control or the strip
    // is missing (the button then draws nothing but still clicks).
    bool Setup(HWND dialog, int control_id, const ButtonStrip& strip, int disabled_index = 3);

    // Takes over the button's window procedure and makes it owner-drawn, so
    // the system no longer paints it.
    bool Attach(HWND button);
    // The button owns `images` from now on.
    void SetImageList(HIMAGELIST images);
    // Image indices for normal, pushed, mouse over, disabled; -1 keeps one.
    void SetImages(int normal, int pushed, int over, int disabled);
    void SetStyle(uint32_t style) { Style = style; }

    HWND Window() const { return window_; }
    // The image index the next paint draws, by the state bits; -1 for none.
    int ShownImage() const;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR self);
    // Returns true when the message is answered (with *result) and must not
    // reach the system's button procedure.
    bool Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    void Draw(HDC dc) const;
    void RepaintNow() const;
    void SetPressed(bool pressed);
    void Detach();

    enum ImageSlot { kNormal, kPushed, kOver, kDisabled };

    uint32_t Style;
    ImageList Images;
    int ImageIndex[4] = {-1, -1, -1, -1};
    bool MouseOver = false;
    bool Focus = false;
    bool Pressed = false;
    HWND window_ = nullptr;
};

}  // namespace skin
