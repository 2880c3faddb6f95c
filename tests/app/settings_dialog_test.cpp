// The game settings dialog behind the main window's settings button: the
// folder box's text, then end to end in update.exe under Wine: what it shows
// for config.ini [Client], what OK writes, that Cancel writes nothing, and the
// folder browser's start. A screenshot of the dialog lands in the artifacts
// folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "app/settings_dialog.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot_win.h"
#include "tests/support/ui_driver.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ClickResult;

TEST(FolderBoxText, DrivePathsAsTheyAreOthersUnderTheCurrentDirectory) {
    struct Case {
        std::string cap_path;
        std::string directory;
        std::string text;
    };
    const std::string deep(290, 'd');
    const Case cases[] = {
        {"DURed", "C:\\Game", "C:\\Game\\DURed"},
        {"D:\\Shots", "C:\\Game", "D:\\Shots"},
        {"\\Shots", "C:\\Game", "C:\\Game\\Shots"},
        {"sub\\dir", "C:\\Game", "C:\\Game\\sub\\dir"},
        {"", "C:\\Game", "C:\\Game\\"},
        // 298 bytes still fit what OK writes back; 299 would be cut, so the
        // value stays relative.
        {"1234", "C:\\" + deep, "C:\\" + deep + "\\1234"},
        {"12345", "C:\\" + deep, "12345"},
        {"DURed", "", "DURed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap_path);
        char text[config::kCapPathBytes];
        app::FormFolderBoxText(c.cap_path.c_str(), c.directory.c_str(), text);
        EXPECT_EQ(std::string(text), c.text);
    }
}

constexpr DWORD kWaitMs = 20000;
constexpr int kSettingsButton = 1013;
constexpr int kClose = 1022;
constexpr int kResolution800 = 1014;
constexpr int kResolution1024 = 1015;
constexpr int kWindowed = 1016;
constexpr int kFullScreen = 1017;
constexpr int kFolderBox = 1018;
constexpr int kBrowse = 1019;

struct NewWindowSearch {
    DWORD pid;
    HWND known[2];
    HWND found;
};

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<NewWindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
    if (window == search->known[0] || window == search->known[1]) return TRUE;
    search->found = window;
    return FALSE;
}

// A visible top-level window of process pid other than the known ones: the
// settings dialog over the main window, the folder browser over both.
HWND WaitForNewWindow(DWORD pid, HWND known1, HWND known2, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    do {
        NewWindowSearch search{pid, {known1, known2}, nullptr};
        EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        testsupport::PumpMessages(20);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    void TearDown() override {
        DWORD code;
        if (updater != nullptr && !updater->WaitExit(0, &code)) updater->Kill();
    }

    // Starts update.exe (no server list: the window waits) and opens the settings dialog.
    HWND OpenSettings() {
        updater.reset(new ChildProcess);
        if (!updater->Start("\"" + testsupport::WindowsPath(UPDATE_EXE) + "\"", folder.Path()))
            return nullptr;
        window = testsupport::WaitForMainWindow(updater->Pid(), kWaitMs);
        if (window == nullptr ||
            testsupport::ClickControl(window, kSettingsButton) != ClickResult::kClicked) {
            return nullptr;
        }
        HWND dialog = WaitForNewWindow(updater->Pid(), window, nullptr, kWaitMs);
        testsupport::PumpMessages(200);
        return dialog;
    }
    void CloseMainWindow() {
        ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
        DWORD code = 0;
        EXPECT_TRUE(updater->WaitExit(kWaitMs, &code));
        EXPECT_EQ(code, 1022u);
    }
    std::string Key(const char* key) {
        char value[512];
        GetPrivateProfileStringA("Client", key, "<missing>", value, sizeof value,
                                 folder.PathOf("config.ini").c_str());
        return value;
    }
    // An edit box keeps its text to itself: GetWindowText from another
    // process sees none, so ask the box, in UTF-16 as Wine hands texts across
    // processes, and turn it back into GBK.
    std::string Text(HWND dialog, int id) {
        wchar_t text[512] = {};
        SendMessageW(GetDlgItem(dialog, id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        char gbk[1024] = {};
        WideCharToMultiByte(936, 0, text, -1, gbk, sizeof gbk, nullptr, nullptr);
        return gbk;
    }

    testsupport::GameFolder folder;
    std::unique_ptr<ChildProcess> updater;
    HWND window = nullptr;
};

struct ShownCase {
    const char* name;
    const char* config;  // config.ini, nullptr for none
    int mode;            // the radio button selected at opening
    int resolution;
    std::string folder_box;  // after the game folder's path; a drive path as it is
    bool relative;           // folder_box follows the game folder's path
    std::string full_screen_written;
    std::string high_resolution_written;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class SettingsShownTest : public SettingsTest, public ::testing::WithParamInterface<ShownCase> {};

// Opens with config.ini's values and writes them back unchanged on OK, the
// folder as shown in the box.
TEST_P(SettingsShownTest, OpenThenOk) {
    const ShownCase& c = GetParam();
    if (c.config != nullptr) folder.Write("config.ini", c.config);
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(testsupport::ControlChecked(dialog, c.mode), 1);
    EXPECT_EQ(testsupport::ControlChecked(dialog, c.mode == kWindowed ? kFullScreen : kWindowed),
              0);
    EXPECT_EQ(testsupport::ControlChecked(dialog, c.resolution), 1);
    const std::string box = c.relative ? folder.Path() + c.folder_box : c.folder_box;
    EXPECT_EQ(Text(dialog, kFolderBox), box);
    if (std::string(c.name) == "Fresh") {
        EXPECT_TRUE(testsupport::SaveWindowScreenshot(dialog, "settings_dialog.png"));
    }

    ASSERT_EQ(testsupport::ClickControl(dialog, IDOK), ClickResult::kClicked);
    for (int i = 0; i < 200 && IsWindow(dialog); ++i) testsupport::PumpMessages(20);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Key("FullScreen"), c.full_screen_written);
    EXPECT_EQ(Key("HighResolution"), c.high_resolution_written);
    EXPECT_EQ(Key("CapPath"), box);
    EXPECT_EQ(Key("RunType"), "<missing>");
    CloseMainWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsShownTest,
    ::testing::Values(ShownCase{"Fresh", nullptr, kWindowed, kResolution800, "\\DURed", true, "0",
                                "0"},
                      ShownCase{"NoClientSection", "[Other]\r\nkey=1\r\n", kWindowed,
                                kResolution800, "\\DURed", true, "0", "0"},
                      ShownCase{"DrivePath", "[Client]\r\nCapPath=D:\\Shots\r\n", kWindowed,
                                kResolution800, "D:\\Shots", false, "0", "0"},
                      ShownCase{"LeadingBackslash", "[Client]\r\nCapPath=\\Shots\r\n", kWindowed,
                                kResolution800, "\\Shots", true, "0", "0"},
                      ShownCase{"FullScreenTwo",
                                "[Client]\r\nFullScreen=2\r\nHighResolution=5\r\nCapPath=截图\r\n",
                                kFullScreen, kResolution1024, "\\截图", true, "1", "1"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, CancelAfterChangesWritesNothing) {
    const std::string config = "[Client]\r\nFullScreen=0\r\nHighResolution=0\r\nCapPath=DURed\r\n";
    folder.Write("config.ini", config);
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(testsupport::ClickControl(dialog, kFullScreen), ClickResult::kClicked);
    ASSERT_EQ(testsupport::ClickControl(dialog, kResolution1024), ClickResult::kClicked);
    for (int i = 0; i < 100 && testsupport::ControlChecked(dialog, kFullScreen) != 1; ++i) {
        testsupport::PumpMessages(20);
    }
    EXPECT_EQ(testsupport::ControlChecked(dialog, kFullScreen), 1);
    ASSERT_EQ(testsupport::ClickControl(dialog, IDCANCEL), ClickResult::kClicked);
    for (int i = 0; i < 200 && IsWindow(dialog); ++i) testsupport::PumpMessages(20);
    EXPECT_FALSE(IsWindow(dialog));
    std::string after;
    ASSERT_TRUE(folder.Read("config.ini", &after));
    EXPECT_EQ(after, config);
    CloseMainWindow();
}

// The box names a folder that does not exist yet in one that does: browsing
// creates it, and cancelling the browser keeps both the folder and the text.
TEST_F(SettingsTest, BrowseCreatesTheFolderAndCancelKeepsTheText) {
    folder.Write("config.ini", "[Client]\r\nCapPath=NewShots\r\n");
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    const std::string box = folder.PathOf("NewShots");
    ASSERT_EQ(Text(dialog, kFolderBox), box);
    ASSERT_EQ(testsupport::ClickControl(dialog, kBrowse), ClickResult::kClicked);
    HWND browser = WaitForNewWindow(updater->Pid(), window, dialog, kWaitMs);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(GetFileAttributesA(box.c_str()), INVALID_FILE_ATTRIBUTES);
    testsupport::PumpMessages(1000);
    EXPECT_TRUE(testsupport::SaveWindowScreenshot(browser, "settings_folder_browser.png"));
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 200 && IsWindow(browser); ++i) testsupport::PumpMessages(20);
    EXPECT_FALSE(IsWindow(browser));
    EXPECT_EQ(Text(dialog, kFolderBox), box);
    ASSERT_EQ(testsupport::ClickControl(dialog, IDCANCEL), ClickResult::kClicked);
    for (int i = 0; i < 200 && IsWindow(dialog); ++i) testsupport::PumpMessages(20);
    EXPECT_NE(GetFileAttributesA(box.c_str()), INVALID_FILE_ATTRIBUTES);
    CloseMainWindow();
}

}  // namespace
