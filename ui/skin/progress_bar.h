// The skinned progress bar: a trough bitmap with a fill bitmap over it, drawn
// on a static control that a dialog template created.
//
//   skin::ProgressBar progress_;          // a member of the dialog
//   progress_.Attach(GetDlgItem(dialog, IDC_PROGRESS));
//   progress_.UpperBound = total; progress_.Position = done; progress_.Repaint();
//
// Single-threaded: values are written and painted on the dialog's thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace skin {

class ProgressBar {
public:
    ProgressBar() = default;
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Takes over the static control's painting; its text is never shown.
    bool Attach(HWND control);
    // Asks for a repaint with background erase; call after changing the values.
    void Repaint() const;

    HWND Window() const { return window_; }

    // The fill shows (Position - LowerBound) / (UpperBound - LowerBound) of the
    // bar, kept within empty and full; equal bounds show the trough only.
    int32_t LowerBound = 0;
    int32_t UpperBound = 100;
    int32_t Position = 0;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT_PTR id, DWORD_PTR self);
    void Paint(HDC dc) const;
    void Detach();

    HWND window_ = nullptr;
};

// The fill's rectangles for a client width and a fill bitmap width: where it
// goes (x 3, y 4, height 13) and how much of the bitmap it shows.
struct ProgressFill {
    int source_width;
    int dest_width;
};
constexpr int kFillLeft = 3;
constexpr int kFillTop = 4;
constexpr int kFillHeight = 13;
ProgressFill ComputeProgressFill(int32_t lower, int32_t upper, int32_t position, int client_width,
                                 int fill_bitmap_width);

}  // namespace skin
