// The four dialog templates: every control with its kind, text and styles,
// the sizes after skinning at 96 pixels per inch, and a screenshot of each
// dialog dressed in its skin the way the dialogs set themselves up.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/edition_dialog.h"
#include "app/settings_dialog.h"
#include "tests/support/screenshot_win.h"
#include "ui/main/main_skin.h"
#include "ui/main/manual_download_dialog.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/panel_layout.h"
#include "ui/skin/progress_bar.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace {

const char kBrowserClass[] = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// The templates name the web browser control by its class identifier; the
// program's control host turns it into a browser. Here an empty white window
// of that class stands in, as Wine without an HTML engine shows one.
void RegisterBrowserStandIn() {
    // The lambda runs only once per process, so calling this from several tests does not fail on a
    // class that is already registered.
    static bool registered = [] {
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        cls.lpszClassName = kBrowserClass;
        return RegisterClassA(&cls) != 0;
    }();
    // The assertion stays outside the lambda because gtest's fatal assertions can only be used in
    // functions that return void.
    ASSERT_TRUE(registered);
}

// ------------------------------------------------------------ the templates

struct ControlCase {
    // Control id as stored in the template; -1 marks the unnamed statics, which several controls
    // of one dialog share.
    int id;
    const char* window_class;
    const char* text;         // GBK bytes at run time
    int x, y, width, height;  // dialog units
    // The full style word, compared exactly against the template and, for its visible bit, against
    // the created window.
    DWORD style;
    DWORD ex_style;
};

// Expected header of one dialog template together with its controls in the order the resource
// stores them.
struct TemplateCase {
    const char* name;
    int dialog_id;
    // True for the extended (DLGTEMPLATEEX) layout, which changes the order of the header and item
    // fields and adds font weight, italic and character set.
    bool extended;
    int width, height;  // dialog units
    // Font point size in the template; the main, settings and edition dialogs use 9 and the manual
    // download dialog 12, which sets how many pixels a dialog unit covers.
    int point_size;
    std::vector<ControlCase> controls;
};

// Each control list follows template order, which the creation test also reads as the child window
// order, so reordering a resource requires reordering its list here.
std::vector<TemplateCase> Templates() {
    return {
        {"main",
         IDD_MAIN,
         true,
         561,
         429,
         9,
         {{IDC_START, "Button", "开始", 17, 261, 35, 29, 0x5001000B, 0},
          {IDC_GAME_SETTINGS, "Button", "游戏设置", 17, 192, 32, 32, 0x50010000, 0},
          {IDCANCEL, "Button", "退出", 17, 226, 32, 32, 0x50010000, 0},
          {IDC_STATUS_TEXT, "Static", "自动升级当前信息", 202, 383, 256, 14, 0x5002000C,
           WS_EX_TRANSPARENT},
          {IDC_BROWSER, kBrowserClass, "", 112, 103, 339, 232, 0x50010000, 0},
          {-1, "Static", "选择服务器", 203, 352, 74, 10, 0x5002000B, WS_EX_TRANSPARENT},
          {IDC_UPDATE, "Button", "更新", 17, 157, 32, 32, 0x50010000, 0},
          {IDC_MINIMISE, "Button", "最小化", 429, 81, 18, 18, 0x50010000, 0},
          {IDC_CLOSE, "Button", "关闭", 443, 81, 18, 18, 0x50010000, 0},
          {IDC_SERVER_1, "Button", "", 276, 349, 45, 13, 0x50020009, 0},
          {IDC_SERVER_2, "Button", "", 327, 349, 45, 13, 0x50000009, 0},
          {IDC_PROGRESS, "Static", "", 192, 366, 178, 14, 0x50020000, 0}}},
        {"settings",
         IDD_SETTINGS,
         false,
         248,
         137,
         9,
         {{IDOK, "Button", "OK", 146, 88, 32, 28, 0x50010001, 0},
          {IDC_RESOLUTION_800, "Button", "800 * 600", 113, 30, 52, 10, 0x50020009, 0},
          {IDC_RESOLUTION_1024, "Button", "1024 * 768", 113, 44, 52, 10, 0x50000009, 0},
          {-1, "Static", "游戏截图保存目录：", 18, 58, 73, 8, 0x50020000, 0},
          {IDCANCEL, "Button", "取消", 197, 5, 19, 17, 0x50010001, 0},
          {IDC_SCREENSHOT_FOLDER, "Edit", "", 21, 71, 115, 12, 0x50010080, 0},
          {IDC_BROWSE, "Button", "…", 146, 62, 32, 32, 0x50010000, 0},
          {IDC_WINDOWED, "Button", "窗口模式", 22, 30, 52, 10, 0x50020009, 0},
          {IDC_FULL_SCREEN, "Button", "全屏模式", 22, 44, 52, 10, 0x50000009, 0},
          {-1, "Static", "游戏模式", 17, 16, 43, 10, 0x50020000, 0},
          {-1, "Static", "窗口分辨率", 111, 16, 46, 10, 0x50020000, 0}}},
        {"edition",
         IDD_EDITION,
         false,
         366,
         274,
         9,
         {{IDC_EDITION_OK, "Button", "确定", 209, 224, 22, 14, 0x50010001, 0},
          {IDC_EDITION_CANCEL, "Button", "取消", 248, 223, 17, 14, 0x40010000, 0},
          {IDC_EDITION_LIST, "ComboBox", "", 208, 205, 70, 48, 0x50210102, 0},
          {IDC_EDITION_BROWSER, kBrowserClass, "", 113, 82, 166, 114, 0x50010000, 0},
          {IDC_EDITION_LIST_2, "ComboBox", "", 261, 178, 70, 48, 0x40210102, 0},
          {IDC_FREE_ZONE, "Button", "免费区", 149, 227, 44, 8, 0x50000009, 0},
          {IDC_EDITION_CHOICE_2, "Button", "", 212, 183, 25, 8, 0x40000009, 0}}},
        {"manual download",
         IDD_MANUAL_DOWNLOAD,
         false,
         118,
         67,
         12,
         {{IDC_DOWNLOAD, "Button", "下载", 71, 47, 34, 10, 0x50010000, 0},
          {IDC_DOWNLOAD_CLOSE, "Button", "关闭", 12, 47, 34, 10, 0x50010000, 0},
          {IDC_DOWNLOAD_TEXT, "Static", "", 16, 16, 87, 20, 0x50020000, 0}}},
    };
}

// Reads a dialog template resource, classic or extended, as the system does.
class TemplateReader {
public:
    // The reader holds only a cursor and never checks an end, so every read assumes the template
    // contains the fields the test expects at that point.
    explicit TemplateReader(const uint8_t* data) : p_(data) {}
    uint16_t Word() {
        uint16_t v;
        // memcpy reads the word from a byte pointer that need not be aligned for uint16_t.
        std::memcpy(&v, p_, 2);
        p_ += 2;
        return v;
    }
    uint32_t Dword() {
        uint32_t v;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    uint8_t Byte() { return *p_++; }
    // A string, or an ordinal (0xFFFF then a number), as GBK text; ordinals of
    // the predefined classes come back as their class names.
    std::string TextOrOrdinal() {
        // A first word of 0xFFFF marks an ordinal; any other value is already the first character
        // of a string.
        if (Word() == 0xFFFF) {
            static const char* const kClasses[] = {"Button",  "Edit",      "Static",
                                                   "ListBox", "ScrollBar", "ComboBox"};
            uint16_t ordinal = Word();
            // Ordinals 0x80 to 0x85 map in order onto the predefined control classes; any other,
            // for example 0x86, comes back as "#134".
            return ordinal >= 0x80 && ordinal <= 0x85 ? kClasses[ordinal - 0x80]
                                                      : "#" + std::to_string(ordinal);
        }
        // Steps back over the word just read, so Text starts at the string's first character.
        p_ -= 2;
        return Text();
    }
    std::string Text() {
        std::wstring wide;
        // Collects UTF-16 units up to the terminating zero word, which is consumed as well.
        for (uint16_t c = Word(); c != 0; c = Word()) wide.push_back(static_cast<wchar_t>(c));
        char bytes[256] = {};
        // Code page 936 is GBK, the encoding the expected texts have at run time; the zero-filled
        // buffer keeps the result terminated.
        WideCharToMultiByte(936, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
        return bytes;
    }
    // Dialog items start on 32-bit boundaries counted from the template's first byte, so base must
    // be the start of the resource rather than of the current item.
    void AlignDword(const uint8_t* base) {
        while ((p_ - base) % 4 != 0) ++p_;
    }
    void Skip(size_t bytes) { p_ += bytes; }

private:
    const uint8_t* p_;
};

TEST(DialogTemplatesTest, TemplatesHoldEveryControlAsListed) {
    for (const TemplateCase& t : Templates()) {
        SCOPED_TRACE(t.name);
        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(t.dialog_id),
                                      MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
        ASSERT_NE(found, nullptr);
        const auto* base = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        TemplateReader r(base);
        uint32_t style = 0;
        if (t.extended) {
            // An extended header starts with version 1 and then the 0xFFFF signature; anything
            // else means the classic layout was stored where the extended one was expected.
            ASSERT_EQ(r.Word(), 1);
            ASSERT_EQ(r.Word(), 0xFFFF);
            r.Dword();                 // help id
            EXPECT_EQ(r.Dword(), 0u);  // extended style
            style = r.Dword();
        } else {
            // In the classic header the style comes first and the extended style second, the
            // reverse of the extended layout.
            style = r.Dword();
            EXPECT_EQ(r.Dword(), 0u);
        }
        // Popup, thin border, font in the template; no caption, system menu,
        // minimise or maximise box, children not clipped.
        EXPECT_EQ(style, 0x80800040u);
        // The count is checked against the list before any item is parsed, since a wrong count
        // would mean the items are read against the wrong expectations.
        const uint16_t count = r.Word();
        ASSERT_EQ(count, t.controls.size());
        EXPECT_EQ(r.Word(), 0);  // x, y
        EXPECT_EQ(r.Word(), 0);
        EXPECT_EQ(r.Word(), t.width);
        EXPECT_EQ(r.Word(), t.height);
        EXPECT_EQ(r.TextOrOrdinal(), "");  // no menu
        EXPECT_EQ(r.TextOrOrdinal(), "");  // the dialog class
        EXPECT_EQ(r.Text(), "");           // no title
        // Point size is present because the dialog style carries the font-in-template bit checked
        // above.
        EXPECT_EQ(r.Word(), t.point_size);
        if (t.extended) {
            // Weight, italic and character set exist only in extended templates; classic ones go
            // straight from point size to the face name.
            EXPECT_EQ(r.Word(), 0);  // weight
            EXPECT_EQ(r.Byte(), 0);  // not italic
            EXPECT_EQ(r.Byte(), 1);  // character set
        }
        EXPECT_EQ(r.Text(), "宋体");

        for (const ControlCase& c : t.controls) {
            SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
            // Each item is realigned first, because the previous item's strings and creation data
            // can end on any 16-bit boundary.
            r.AlignDword(base);
            uint32_t ex_style = 0;
            uint32_t control_style = 0;
            int id = 0;
            int16_t rect[4];
            // Extended items read help id, extended style, style, rectangle and a 32-bit id;
            // classic items read style, extended style, rectangle and a 16-bit id.
            if (t.extended) {
                r.Dword();  // help id
                ex_style = r.Dword();
                control_style = r.Dword();
                for (int16_t& v : rect) v = static_cast<int16_t>(r.Word());
                id = static_cast<int>(r.Dword());
            } else {
                control_style = r.Dword();
                ex_style = r.Dword();
                for (int16_t& v : rect) v = static_cast<int16_t>(r.Word());
                // The cast to int16_t makes a stored 0xFFFF compare equal to the -1 in the
                // expected list.
                id = static_cast<int16_t>(r.Word());
            }
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(control_style, c.style);
            EXPECT_EQ(ex_style, c.ex_style);
            EXPECT_EQ(rect[0], c.x);
            EXPECT_EQ(rect[1], c.y);
            EXPECT_EQ(rect[2], c.width);
            EXPECT_EQ(rect[3], c.height);
            EXPECT_STRCASEEQ(r.TextOrOrdinal().c_str(), c.window_class);
            EXPECT_EQ(r.TextOrOrdinal(), c.text);
            // The word gives the length of the creation data, which is skipped so the next aligned
            // read lands on the following item.
            r.Skip(r.Word());  // creation data
        }
    }
}

// Returns TRUE only for WM_INITDIALOG, which lets the system set the default focus, and leaves
// every other message to default handling.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(DialogTemplatesTest, EveryTemplateCreatesWithAllItsControls) {
    // Registration comes first because the main and edition templates name the browser class, and
    // without that class their dialogs would fail to create.
    RegisterBrowserStandIn();
    for (const TemplateCase& t : Templates()) {
        SCOPED_TRACE(t.name);
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(t.dialog_id),
                                         nullptr, PlainProc, 0);
        ASSERT_NE(dialog, nullptr);
        // Controls come in template order, which is also the tab order.
        std::vector<HWND> children;
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            children.push_back(child);
        }
        ASSERT_EQ(children.size(), t.controls.size());
        for (size_t i = 0; i < children.size(); ++i) {
            const ControlCase& c = t.controls[i];
            HWND control = children[i];
            // A classic template keeps ids in 16 bits, so -1 reads back as 0xFFFF there.
            EXPECT_EQ(static_cast<int16_t>(GetDlgCtrlID(control)), c.id);
            // Unnamed statics are skipped here, since GetDlgItem with -1 can return only one of
            // the several controls sharing that id.
            if (c.id != -1) {
                EXPECT_EQ(GetDlgItem(dialog, c.id), control);
            }
            char text[64] = {};
            GetWindowTextA(control, text, sizeof text);
            EXPECT_STREQ(text, c.text) << c.id;
            // Only the visible bit is compared on the live window; the full style words are
            // checked against the template in the test above.
            EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE,
                      static_cast<LONG>(c.style & WS_VISIBLE))
                << c.id;
        }
        DestroyWindow(dialog);
    }
}

// ------------------------------------------------------------ skinned dialogs

struct ButtonSkin {
    // Control id of the button that takes a skin strip.
    int control;
    skin::ButtonStrip strip;
    // Passed to BitmapButton::Setup as it stands: 3 for the large buttons and 0 for the minimise
    // and close buttons.
    int disabled_index;
    int width;  // pixels at 96 per inch, once set up
    int height;
};

// Setup and expectations for one screenshot: which template, which background bitmap, the text
// colours and the skinned buttons.
struct DialogSkin {
    const char* screenshot;
    int dialog_id;
    int background_id;
    // True picks ShapeWindowFromBitmap, which gives the window a region; false only resizes the
    // window to the bitmap, and the test then expects no region.
    bool shaped;
    COLORREF text_colour;
    COLORREF radio_colour;
    std::vector<ButtonSkin> buttons;
    int progress_control;  // 0: none
};

// Same six main dialog buttons in both variants; only the strips and the resulting pixel sizes
// differ, 133 by 50 wide against 63 by 30 narrow.
std::vector<ButtonSkin> MainButtons(bool wide) {
    using namespace mainwin;
    if (wide) {
        return {{IDC_START, kStripStartWide, 3, 133, 50},
                {IDC_GAME_SETTINGS, kStripSettingsWide, 3, 133, 50},
                {IDCANCEL, kStripExitWide, 3, 133, 50},
                {IDC_UPDATE, kStripUpdateWide, 3, 133, 50},
                {IDC_MINIMISE, kStripMinimiseWide, 0, 21, 23},
                {IDC_CLOSE, kStripCloseWide, 0, 21, 23}};
    }
    return {{IDC_START, kStripStartNarrow, 3, 63, 30},
            {IDC_GAME_SETTINGS, kStripSettingsNarrow, 3, 63, 30},
            {IDCANCEL, kStripExitNarrow, 3, 63, 30},
            {IDC_UPDATE, kStripUpdateNarrow, 3, 63, 30},
            {IDC_MINIMISE, kStripMinimiseNarrow, 0, 16, 14},
            {IDC_CLOSE, kStripCloseNarrow, 0, 16, 14}};
}

// The main dialog appears five times: once with the wide buttons and black text, and four times
// with the narrow buttons, blue text and white radio text, differing only in the background
// bitmap.
std::vector<DialogSkin> Skins() {
    using namespace mainwin;
    return {
        {"dialog_main_wide.png", IDD_MAIN, IDB_MAIN_SKIN, true, kMainTextBlack, kMainTextBlack,
         MainButtons(true), IDC_PROGRESS},
        {"dialog_main_narrow_207.png", IDD_MAIN, IDB_MAIN_SKIN, true, kMainTextBlue,
         kMainServerWhite, MainButtons(false), IDC_PROGRESS},
        {"dialog_main_narrow_235.png", IDD_MAIN, IDB_PANEL_SKIN_1, true, kMainTextBlue,
         kMainServerWhite, MainButtons(false), IDC_PROGRESS},
        {"dialog_main_narrow_237.png", IDD_MAIN, IDB_PANEL_SKIN_2, true, kMainTextBlue,
         kMainServerWhite, MainButtons(false), IDC_PROGRESS},
        {"dialog_main_narrow_239.png", IDD_MAIN, IDB_PANEL_SKIN_3, true, kMainTextBlue,
         kMainServerWhite, MainButtons(false), IDC_PROGRESS},
        {"dialog_settings.png",
         IDD_SETTINGS,
         IDB_SETTINGS_SKIN,
         true,
         app::kSettingsText,
         app::kSettingsText,
         {{IDOK, app::kStripSettingsOk, 3, 94, 36},
          {IDCANCEL, app::kStripSettingsCancel, 3, 21, 23},
          {IDC_BROWSE, app::kStripBrowse, 3, 94, 36}},
         0},
        {"dialog_edition.png",
         IDD_EDITION,
         IDB_EDITION_SKIN,
         true,
         app::kEditionText,
         app::kEditionText,
         {{IDC_EDITION_OK, app::kStripEditionOk, 3, 94, 36},
          {IDC_EDITION_CANCEL, app::kStripCancel, 3, 94, 36}},
         0},
        {"dialog_manual_download.png",
         IDD_MANUAL_DOWNLOAD,
         IDB_MANUAL_DOWNLOAD_SKIN,
         false,
         kManualDownloadText,
         kManualDownloadText,
         {{IDC_DOWNLOAD, kStripDownload, 3, 63, 29},
          {IDC_DOWNLOAD_CLOSE, kStripDownloadClose, 3, 63, 29}},
         0},
    };
}

// What a skinned dialog object holds, set up as the dialogs do it.
struct SkinnedDialog {
    // Set by the test before the dialog is created and read in WM_INITDIALOG to pick the buttons,
    // progress bar and background.
    const DialogSkin* skin = nullptr;
    skin::Bitmap background;
    // Each button sits behind its own allocation, so its address stays the same while the vector
    // grows.
    std::vector<std::unique_ptr<skin::BitmapButton>> buttons;
    skin::ProgressBar progress;
};

bool IsRadio(HWND control) {
    char name[16] = {};
    GetClassNameA(control, name, sizeof name);
    // A control counts as a radio button only if its class is Button and its button type equals
    // BS_AUTORADIOBUTTON, which matches the server, mode and resolution choices in the templates.
    return lstrcmpiA(name, "Button") == 0 &&
           (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Sample contents, so the screenshots show texts where the dialogs put them.
void FillSampleContents(HWND dialog, int dialog_id) {
    // Sample texts go in after the skin is set up, so the screenshots show them in the skin's
    // colours.
    if (dialog_id == IDD_MAIN) {
        SetDlgItemTextA(dialog, IDC_SERVER_1, "电信一区");
        SetDlgItemTextA(dialog, IDC_SERVER_2, "网通一区");
        CheckDlgButton(dialog, IDC_SERVER_1, BST_CHECKED);
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "正在下载 data\\update.pak (12/30)");
        // In the main template only the server label carries id -1, so this call reaches that
        // label.
        SetDlgItemTextA(dialog, -1, "请选择更新服务器");
        // Start is disabled so the screenshot shows that button's disabled image.
        EnableWindow(GetDlgItem(dialog, IDC_START), FALSE);
    } else if (dialog_id == IDD_SETTINGS) {
        CheckDlgButton(dialog, IDC_WINDOWED, BST_CHECKED);
        CheckDlgButton(dialog, IDC_RESOLUTION_1024, BST_CHECKED);
        SetDlgItemTextA(dialog, IDC_SCREENSHOT_FOLDER, "D:\\青霄梦录\\截图");
    } else if (dialog_id == IDD_EDITION) {
        HWND list = GetDlgItem(dialog, IDC_EDITION_LIST);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("青霄梦录 正式版"));
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("青霄梦录 怀旧版"));
        SendMessageA(list, CB_SETCURSEL, 0, 0);
    }
}

INT_PTR CALLBACK SkinnedProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Before WM_INITDIALOG the user slot is still empty, so self is only valid from that message
    // on.
    auto* self = reinterpret_cast<SkinnedDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        self = reinterpret_cast<SkinnedDialog*>(lparam);
        // Storing the creation parameter in DWLP_USER is what lets later messages find the same
        // SkinnedDialog.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        const DialogSkin& s = *self->skin;
        for (const ButtonSkin& b : s.buttons) {
            self->buttons.push_back(std::make_unique<skin::BitmapButton>());
            // Each button is set up from its strip before the background is loaded; the sizes the
            // test checks come from this setup.
            self->buttons.back()->Setup(dialog, b.control, b.strip, b.disabled_index);
        }
        if (s.progress_control != 0) {
            self->progress.Attach(GetDlgItem(dialog, s.progress_control));
            self->progress.UpperBound = 30;
            self->progress.Position = 12;
        }
        // The background is loaded before shaping or resizing because both take the window size
        // from this bitmap.
        self->background.Reset(skin::LoadSkinBitmap(s.background_id));
        if (s.shaped) {
            skin::ShapeWindowFromBitmap(dialog, self->background.get());
        } else {
            skin::ResizeWindowToBitmap(dialog, self->background.get());
        }
        // Panel placement comes after the window has its bitmap size; only some background ids
        // wear the panel layout.
        if (skin::WearsPanelLayout(s.background_id)) skin::PlaceOnPanel(dialog);
        FillSampleContents(dialog, s.dialog_id);
        return TRUE;
    }
    case WM_ERASEBKGND:
        // The skin bitmap is painted as the background in place of the dialog's default erase.
        return skin::EraseWithSkin(dialog, reinterpret_cast<HDC>(wparam), self->background.get());
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lparam);
        const bool radio = IsRadio(control);
        // Radio buttons first get the skin behind them painted into their device context; other
        // statics only take the text colour.
        if (radio) skin::PaintSkinBehind(dialog, control, reinterpret_cast<HDC>(wparam));
        return reinterpret_cast<INT_PTR>(
            skin::TransparentStatic(reinterpret_cast<HDC>(wparam),
                                    radio ? self->skin->radio_colour : self->skin->text_colour));
    }
    case WM_CTLCOLORBTN:
        // A null brush keeps buttons from filling their background with a solid colour.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    default:
        return FALSE;
    }
}

int DpiOfScreen() {
    HDC screen = GetDC(nullptr);
    // Reads the screen's logical horizontal pixels per inch.
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

TEST(DialogTemplatesTest, SkinnedDialogsTakeTheirBitmapSizes) {
    RegisterBrowserStandIn();
    // The expected pixel sizes hold only at 96 pixels per inch, so the whole test stops on any
    // other setting.
    ASSERT_EQ(DpiOfScreen(), 96);
    for (const DialogSkin& s : Skins()) {
        SCOPED_TRACE(s.screenshot);
        SkinnedDialog state;
        state.skin = &s;
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(s.dialog_id),
                                         nullptr, SkinnedProc, reinterpret_cast<LPARAM>(&state));
        ASSERT_NE(dialog, nullptr);
        // The dialog is shown topmost at a fixed spot so the screenshot captures it with nothing
        // in front.
        SetWindowPos(dialog, HWND_TOPMOST, 8, 8, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

        BITMAP bitmap;
        ASSERT_NE(GetObjectA(state.background.get(), sizeof bitmap, &bitmap), 0);
        RECT rect;
        GetWindowRect(dialog, &rect);
        EXPECT_EQ(rect.right - rect.left, bitmap.bmWidth);
        EXPECT_EQ(rect.bottom - rect.top, bitmap.bmHeight);
        RECT client;
        GetClientRect(dialog, &client);
        // The client area is two pixels narrower than the bitmap: one pixel of border on each
        // side.
        EXPECT_EQ(client.right, bitmap.bmWidth - 2);  // the one-pixel border

        skin::Region region(CreateRectRgn(0, 0, 0, 0));
        // GetWindowRgn returns ERROR when the window has no region, which is what the unshaped
        // manual download dialog must show.
        EXPECT_EQ(GetWindowRgn(dialog, region.get()) != ERROR, s.shaped);
        // Every visible control sits on the painted shape, corners included
        // (the real main window is checked point by point end to end).
        for (HWND child = GetWindow(dialog, GW_CHILD); s.shaped && child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
            RECT control;
            GetWindowRect(child, &control);
            // Region coordinates are relative to the window's top-left corner, so the control's
            // screen rectangle is moved by the dialog's window origin.
            OffsetRect(&control, -rect.left, -rect.top);
            // RECT right and bottom are exclusive, hence the minus one to test the last pixel of
            // each corner.
            for (POINT p : {POINT{control.left, control.top}, POINT{control.right - 1, control.top},
                            POINT{control.left, control.bottom - 1},
                            POINT{control.right - 1, control.bottom - 1}}) {
                EXPECT_TRUE(PtInRegion(region.get(), p.x, p.y))
                    << "control " << GetDlgCtrlID(child) << " at " << p.x << ", " << p.y;
            }
        }

        for (const ButtonSkin& b : s.buttons) {
            RECT button;
            GetWindowRect(GetDlgItem(dialog, b.control), &button);
            EXPECT_EQ(button.right - button.left, b.width) << "button " << b.control;
            EXPECT_EQ(button.bottom - button.top, b.height) << "button " << b.control;
        }

        // Messages are pumped so painting finishes before the screenshot is taken.
        testsupport::PumpMessages(300);
        EXPECT_TRUE(testsupport::SaveWindowScreenshot(dialog, s.screenshot));
        DestroyWindow(dialog);
        // Pumping after DestroyWindow lets the destroyed dialog's messages be handled before the
        // next one is created.
        testsupport::PumpMessages(50);
    }
}

// At 96 pixels per inch a dialog unit of the 9-point templates is 1.5 pixels
// and of the 12-point one 2 pixels: the skins' plates are painted there.
TEST(DialogTemplatesTest, ControlsLandWhereTheSkinsExpectThem) {
    RegisterBrowserStandIn();
    // Expected rectangles are template positions times the pixels per dialog unit: IDC_PROGRESS at
    // 192,366 sized 178 by 14 gives 288,549 to 555,570 at 1.5, and IDC_UPDATE at 17,157 gives 25.5
    // and 235.5, expected as 26 and 236, so halves land upward. IDC_DOWNLOAD at 71,47 sized 34 by
    // 10 gives 142,94 to 210,114 at 2.
    const struct {
        int dialog_id;
        int control;
        RECT client;  // left, top, right, bottom in the dialog's client area
    } cases[] = {
        {IDD_MAIN, IDC_PROGRESS, {288, 549, 555, 570}},
        {IDD_MAIN, IDC_UPDATE, {26, 236, 74, 284}},
        {IDD_MAIN, IDC_BROWSER, {168, 155, 677, 503}},
        {IDD_SETTINGS, IDOK, {219, 132, 267, 174}},
        {IDD_EDITION, IDC_EDITION_OK, {314, 336, 347, 357}},
        {IDD_MANUAL_DOWNLOAD, IDC_DOWNLOAD, {142, 94, 210, 114}},
        {IDD_MANUAL_DOWNLOAD, IDC_DOWNLOAD_CLOSE, {24, 94, 92, 114}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dialog " + std::to_string(c.dialog_id) + ", control " +
                     std::to_string(c.control));
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.dialog_id),
                                         nullptr, PlainProc, 0);
        ASSERT_NE(dialog, nullptr);
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, c.control), &rect);
        // Converts both corners from screen coordinates into the dialog's client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, c.client.left);
        EXPECT_EQ(rect.top, c.client.top);
        EXPECT_EQ(rect.right, c.client.right);
        EXPECT_EQ(rect.bottom, c.client.bottom);
        DestroyWindow(dialog);
    }
}

}  // namespace
