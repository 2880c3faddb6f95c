// Owners for GDI objects, device contexts and image lists, so that no exit path leaks one.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace skin {

// Any object released with DeleteObject: bitmaps, brushes, fonts, regions.
template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { Reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Gives the handle away: the caller (or the window it is handed to) owns it now.
    Handle Release() {
        Handle handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset(Handle handle = nullptr) {
        if (handle_ != nullptr) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

using Bitmap = GdiObject<HBITMAP>;
using Region = GdiObject<HRGN>;

// A memory device context; whatever was selected into it is put back first.
class MemoryDc {
public:
    explicit MemoryDc(HDC compatible_with) : dc_(CreateCompatibleDC(compatible_with)) {}
    ~MemoryDc() {
        if (dc_ == nullptr) return;
        if (old_ != nullptr) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    // Selects a bitmap; only the first selection's predecessor is remembered,
    // which is the stock bitmap the context came with.
    void Select(HBITMAP bitmap) {
        HGDIOBJ previous = SelectObject(dc_, bitmap);
        if (old_ == nullptr) old_ = previous;
    }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// A window's (or, with no window, the screen's) device context from GetDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

class ImageList {
public:
    ImageList() = default;
    explicit ImageList(HIMAGELIST list) : list_(list) {}
    ~ImageList() { Reset(); }
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    HIMAGELIST get() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }
    HIMAGELIST Release() {
        HIMAGELIST list = list_;
        list_ = nullptr;
        return list;
    }
    void Reset(HIMAGELIST list = nullptr) {
        if (list_ != nullptr) ImageList_Destroy(list_);
        list_ = list;
    }

private:
    HIMAGELIST list_ = nullptr;
};

}  // namespace skin
