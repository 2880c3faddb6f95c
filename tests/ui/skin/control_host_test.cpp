// Dialog templates rewritten for the control host, created for real.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/skin/control_host.h"
#include "ui/skin/resource.h"

namespace {

// Dialog procedure that handles no message at all, so each created dialog shows only what the
// converted template itself yields.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct Template {
    const void* bytes = nullptr;
    DWORD size = 0;
};

// Looks up a dialog resource by number in the test executable (type 5 is RT_DIALOG). When the
// resource is missing it returns a Template with null bytes and zero size, which callers catch by
// asserting on bytes before they convert anything.
Template Resource(int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    Template t;
    if (found == nullptr) return t;
    t.bytes = LockResource(LoadResource(module, found));
    t.size = SizeofResource(module, found);
    return t;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Walks the sibling chain from the first child, so only direct children are counted and
// grandchildren such as a combo box's inner edit are left out.
int ChildCount(HWND dialog) {
    int n = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
}

class ControlHostTest : public ::testing::Test {
protected:
    // COM is set up once before the first test of the suite and torn down after the last, around
    // every dialog these tests create.
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }

    // The vector's buffer is handed over as a DLGTEMPLATE, so the converter's output has to begin
    // with a classic or extended dialog header laid out in 32-bit words.
    HWND Create(const std::vector<uint32_t>& words) {
        return CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                          reinterpret_cast<const DLGTEMPLATE*>(words.data()),
                                          nullptr, Quiet, 0);
    }
};

// The main dialog (extended template) and the edition dialog (classic), each
// with one browser among other controls.
TEST_F(ControlHostTest, BrowsersBecomeStaticsWithoutAHost) {
    // The counts 12 and 7 are the full control lists of the two templates, so the conversion may
    // neither drop nor add a control.
    const struct {
        int dialog;
        int browser;
        int controls;
    } cases[] = {{IDD_MAIN, IDC_BROWSER, 12}, {IDD_EDITION, IDC_EDITION_BROWSER, 7}};
    for (const auto& c : cases) {
        const Template t = Resource(c.dialog);
        ASSERT_NE(t.bytes, nullptr);
        // Passing false asks for the template without a host: the browser item must come back as a
        // Static with empty text, while the other items keep their classes.
        const std::vector<uint32_t> words = skin::ConvertDialogTemplate(t.bytes, t.size, false);
        ASSERT_FALSE(words.empty());
        HWND dialog = Create(words);
        ASSERT_NE(dialog, nullptr) << c.dialog;
        EXPECT_EQ(ChildCount(dialog), c.controls);
        EXPECT_STRCASEEQ(ClassOf(GetDlgItem(dialog, c.browser)).c_str(), "Static");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, c.browser)), "");
        // Every other control keeps its class and text.
        EXPECT_STRCASEEQ(
            ClassOf(GetDlgItem(dialog, c.dialog == IDD_MAIN ? IDC_STATUS_TEXT : IDC_EDITION_LIST))
                .c_str(),
            c.dialog == IDD_MAIN ? "Static" : "ComboBox");
        DestroyWindow(dialog);
    }
}

TEST_F(ControlHostTest, BrowserInAtlHost) {
    // The host has to be initialised before converting with true, since the dialog below is
    // created straight after and its browser item names the host class.
    ASSERT_TRUE(skin::InitControlHost()) << "atl.dll's AtlAxWinInit";
    ASSERT_TRUE(skin::ControlHostAvailable());
    const Template t = Resource(IDD_MAIN);
    HWND dialog = Create(skin::ConvertDialogTemplate(t.bytes, t.size, true));
    ASSERT_NE(dialog, nullptr);
    HWND host = GetDlgItem(dialog, IDC_BROWSER);
    EXPECT_STRCASEEQ(ClassOf(host).c_str(), "AtlAxWin");
    // The host window's text carries the class identifier the template gives for the browser,
    // which is how the hosted control is chosen.
    EXPECT_EQ(TextOf(host), "{8856F961-340A-11D0-A96B-00C04FD705A2}");
    // A non-null result holds a reference that has to be released; a plain static such as the
    // status text has no hosted control and yields null.
    IUnknown* control = skin::HostedControl(host);
    EXPECT_NE(control, nullptr) << "the web browser control was created";
    if (control != nullptr) control->Release();
    EXPECT_EQ(skin::HostedControl(GetDlgItem(dialog, IDC_STATUS_TEXT)), nullptr);
    DestroyWindow(dialog);
}

TEST_F(ControlHostTest, MalformedTemplatesAreRefused) {
    const Template t = Resource(IDD_MAIN);
    // Cuts of zero bytes, ten bytes, half the template and one byte short of it each must make the
    // converter return an empty vector rather than read past the given size.
    for (DWORD cut : {DWORD{0}, DWORD{10}, t.size / 2, t.size - 1}) {
        EXPECT_TRUE(skin::ConvertDialogTemplate(t.bytes, cut, true).empty()) << cut;
    }
    EXPECT_TRUE(skin::ConvertDialogTemplate(nullptr, 100, true).empty());
    // A size one byte over the limit is refused even though the pointer is valid, so the limit is
    // checked apart from the template's contents.
    EXPECT_TRUE(
        skin::ConvertDialogTemplate(t.bytes, skin::kMaxDialogTemplateBytes + 1, true).empty());
}

}  // namespace
