// driver_target.exe: a tiny window for the UI driver's own test, shaped like
// the updater's main window where the driver relies on it: the "ZELMORIA"
// property, a status text, a push button, an owner-drawn button that starts
// disabled, a button that opens a message box, a close button that ends
// the process with 1022, and a minimise button in a corner cut off the
// window's shape. "driver_target.exe --exit N" just exits with N.
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {

enum : WORD {
    kStatus = 1001,
    kStart = 1010,
    kNotice = 1013,
    kUpdate = 1020,
    kCutOff = 1021,
    kClose = 1022
};

// The window's shape: its rectangle less the lower right corner, where the
// cut-off button sits.
void CutTheLowerRightCorner(HWND dialog) {
    RECT frame;
    GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HRGN shape = CreateRectRgn(0, 0, width, height);
    HRGN corner = CreateRectRgn(width * 2 / 3, height * 2 / 3, width, height);
    CombineRgn(shape, shape, corner, RGN_DIFF);
    DeleteObject(corner);
    SetWindowRgn(dialog, shape, TRUE);  // the window owns it now
}

// An in-memory dialog template, in dialog units.
class Template {
public:
    explicit Template(WORD controls) {
        Dword(WS_POPUP | WS_BORDER | WS_VISIBLE | DS_SETFONT | DS_CENTER);
        Dword(0);
        words_.insert(words_.end(), {controls, 0, 0, 220, 100, 0, 0});
        Text(L"");
        words_.push_back(9);
        Text(L"宋体");
    }
    void Control(DWORD style, short x, short y, short cx, short cy, WORD id, WORD class_atom) {
        if (words_.size() % 2 != 0) words_.push_back(0);  // DWORD boundary
        Dword(WS_CHILD | WS_VISIBLE | style);
        Dword(0);
        words_.insert(words_.end(),
                      {static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx),
                       static_cast<WORD>(cy), id, 0xFFFF, class_atom});
        Text(L"");
        words_.push_back(0);
    }
    LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

private:
    void Dword(DWORD v) { words_.insert(words_.end(), {LOWORD(v), HIWORD(v)}); }
    void Text(const wchar_t* s) {
        do words_.push_back(static_cast<WORD>(*s));
        while (*s++ != 0);
    }
    std::vector<WORD> words_;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        SetPropA(dialog, "ZELMORIA", reinterpret_cast<HANDLE>(1));
        SetWindowTextA(dialog, "驱动测试窗口");
        SetDlgItemTextA(dialog, kStatus, "自动升级当前信息");
        SetDlgItemTextA(dialog, kUpdate, "更新");
        SetDlgItemTextA(dialog, kStart, "开始");
        SetDlgItemTextA(dialog, kNotice, "提示");
        SetDlgItemTextA(dialog, kClose, "关闭");
        SetDlgItemTextA(dialog, kCutOff, "最小化");
        CutTheLowerRightCorner(dialog);
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        bool enabled = (item->itemState & ODS_DISABLED) == 0;
        HBRUSH brush = CreateSolidBrush(enabled ? RGB(40, 140, 60) : RGB(150, 150, 150));
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        SetBkMode(item->hDC, TRANSPARENT);
        RECT rect = item->rcItem;
        DrawTextA(item->hDC, "开始", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kUpdate:
            EnableWindow(GetDlgItem(dialog, kStart), TRUE);
            EnableWindow(GetDlgItem(dialog, kUpdate), FALSE);
            // Last, so that a driver waiting for the text sees the buttons done.
            SetDlgItemTextA(dialog, kStatus, "下载版本信息文件");
            return TRUE;
        case kStart:
            SetDlgItemTextA(dialog, kStatus, "开始");
            return TRUE;
        case kNotice:
            MessageBoxA(dialog, "升级完成\n第二行", "错误(5)", MB_OK);
            SetDlgItemTextA(dialog, kStatus, "已关闭");
            return TRUE;
        case kClose:
            EndDialog(dialog, kClose);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        RemovePropA(dialog, "ZELMORIA");
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc == 3 && lstrcmpA(__argv[1], "--exit") == 0) {
        return static_cast<int>(std::strtol(__argv[2], nullptr, 10));
    }
    Template dialog(6);
    dialog.Control(SS_LEFT, 10, 10, 200, 12, kStatus, kStaticAtom);
    dialog.Control(BS_PUSHBUTTON, 10, 40, 45, 16, kUpdate, kButtonAtom);
    dialog.Control(BS_OWNERDRAW | WS_DISABLED, 60, 40, 45, 16, kStart, kButtonAtom);
    dialog.Control(BS_PUSHBUTTON, 110, 40, 45, 16, kNotice, kButtonAtom);
    dialog.Control(BS_PUSHBUTTON, 160, 40, 45, 16, kClose, kButtonAtom);
    dialog.Control(BS_PUSHBUTTON, 170, 76, 45, 16, kCutOff, kButtonAtom);
    return static_cast<int>(
        DialogBoxIndirectParamA(instance, dialog.Get(), nullptr, DialogProc, 0));
}
