// The system's texts reach Windows as GBK bytes, and a dialog showing one
// is created and painted under Wine and Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/screenshot_win.h"

namespace {

// "升级完成" in code page 936.
const char kDoneGbk[] = "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9";
const int kStaticId = 100;

TEST(GbkTextTest, LiteralsAreCompiledToGbkBytes) {
    EXPECT_EQ(std::strlen("升级完成"), 8u);
    EXPECT_EQ(std::memcmp("升级完成", kDoneGbk, 8), 0);
}

TEST(GbkTextTest, AnsiCodePageIs936) { EXPECT_EQ(GetACP(), 936u); }

// An in-memory template: one popup dialog with a single static control.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> t;
    auto put_dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto put_text = [&t](const wchar_t* s) {
        do t.push_back(static_cast<WORD>(*s));
        while (*s++ != 0);
    };
    put_dword(WS_POPUP | WS_BORDER | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME);
    put_dword(0);     // extended style
    t.push_back(1);   // controls
    t.push_back(10);  // x, y, cx, cy in dialog units
    t.push_back(10);
    t.push_back(160);
    t.push_back(60);
    t.push_back(0);  // no menu
    t.push_back(0);  // default class
    put_text(L"");
    t.push_back(12);
    put_text(L"宋体");
    if (t.size() % 2 != 0) t.push_back(0);  // controls start on a DWORD boundary
    put_dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
    put_dword(0);
    t.push_back(20);
    t.push_back(20);
    t.push_back(120);
    t.push_back(20);
    t.push_back(kStaticId);
    t.push_back(0xFFFF);
    t.push_back(0x0082);  // static
    put_text(L"");
    t.push_back(0);  // no creation data
    return t;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST(GbkTextTest, DialogShowsGbkText) {
    std::vector<WORD> tmpl = DialogTemplate();
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()),
                                             nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SetDlgItemTextA(dialog, kStaticId, kDoneGbk));

    char bytes[32] = {};
    GetDlgItemTextA(dialog, kStaticId, bytes, sizeof bytes);
    EXPECT_STREQ(bytes, kDoneGbk);
    wchar_t wide[16] = {};
    GetDlgItemTextW(dialog, kStaticId, wide, 16);
    EXPECT_STREQ(wide, L"\u5347\u7EA7\u5B8C\u6210");

    SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    testsupport::PumpMessages(500);
    testsupport::Capture capture;
    ASSERT_TRUE(testsupport::CaptureWindow(dialog, &capture));
    EXPECT_TRUE(testsupport::SaveWindowScreenshot(dialog, "gbk_dialog.png"));

    // The glyphs paint dark pixels on the light dialog face inside the static.
    RECT text_rect;
    GetWindowRect(GetDlgItem(dialog, kStaticId), &text_rect);
    RECT window_rect;
    GetWindowRect(dialog, &window_rect);
    int dark = 0;
    for (int y = text_rect.top; y < text_rect.bottom; ++y) {
        for (int x = text_rect.left; x < text_rect.right; ++x) {
            uint32_t p = capture.Pixel(x - window_rect.left, y - window_rect.top);
            if (((p >> 16) & 255) < 96 && ((p >> 8) & 255) < 96 && (p & 255) < 96) ++dark;
        }
    }
    EXPECT_GT(dark, 40);
    DestroyWindow(dialog);
}

}  // namespace
