// update.exe end to end under Wine: a temporary game folder, releases served
// by the test servers, the window driven from outside. Screenshots of every
// skin in the countdown, downloading, complete and failure states, and of the
// manual download dialog, land in the artifacts folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "tests/support/entry_line.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot_win.h"
#include "tests/support/test_servers.h"
#include "tests/support/ui_driver.h"

namespace {

using testsupport::EntryLine;

using testsupport::ChildProcess;
using testsupport::ClickResult;

constexpr DWORD kWaitMs = 20000;
constexpr int kStatus = 1001;
constexpr int kStart = 1010;
constexpr int kExit = 2;
constexpr int kUpdate = 1020;
constexpr int kClose = 1022;
constexpr int kServer1 = 1036;
constexpr int kServer2 = 1037;

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 255);
    return bytes;
}

// Polls until the status line starts with prefix; the text it ends with.
std::string WaitForStatusPrefix(HWND window, const std::string& prefix, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    std::string text;
    do {
        if (testsupport::ControlText(window, kStatus, &text) &&
            text.compare(0, prefix.size(), prefix) == 0) {
            return text;
        }
        testsupport::PumpMessages(20);
    } while (GetTickCount() - start < timeout_ms);
    return text;
}

// The updater paints in its own time: give it a moment after the state changed.
bool Screenshot(HWND window, const std::string& file_name) {
    testsupport::PumpMessages(400);
    return testsupport::SaveWindowScreenshot(window, file_name);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
        ASSERT_FALSE(folder.Path().empty());
        folder.Write("version.ini", "version = 1.0.0\n");
        ASSERT_TRUE(CopyFileA(testsupport::HelperProgram("fake_game.exe").c_str(),
                              folder.PathOf("game.exe").c_str(), FALSE));
    }
    void TearDown() override {
        DWORD code;
        if (updater != nullptr && !updater->WaitExit(0, &code)) updater->Kill();
    }

    // A release in the test's own folder below the servers' root.
    std::string Publish(const std::string& name, size_t big_bytes) {
        const std::string big = Pattern(big_bytes);
        testsupport::WriteServedFile(servers, name + "/big.dat", big);
        testsupport::WriteServedFile(servers, name + "/version.ini",
                                     "version = 1.0.1\n" + EntryLine("big.dat", "Replace", big));
        return name;
    }

    void Configure(int select, int nbgtype, const std::string& address0,
                   const std::string& address1) {
        folder.Write("switch.ini", "[switch]\r\nbUpdateTimeandSelect=" + std::to_string(select) +
                                       "\r\nnbgtype=" + std::to_string(nbgtype) + "\r\n");
        std::string servers_ini =
            "[svrscount]\r\ncount=" + std::string(address1.empty() ? "1" : "2") +
            "\r\ncursel=0\r\n[server0]\r\ntitle=电信一区\r\ncount=1\r\naddress0=" + address0 +
            "\r\n";
        if (!address1.empty()) {
            servers_ini +=
                "[server1]\r\ntitle=网通一区\r\ncount=1\r\naddress0=" + address1 + "\r\n";
        }
        folder.Write("updatecfg.ini", servers_ini);
    }

    HWND Start() {
        const std::string exe = testsupport::WindowsPath(UPDATE_EXE);
        // One process per start: a ChildProcess holds the handle of one program.
        updater.reset(new ChildProcess);
        if (!updater->Start("\"" + exe + "\"", folder.Path())) return nullptr;
        return testsupport::WaitForMainWindow(updater->Pid(), kWaitMs);
    }

    DWORD ExitCode() {
        DWORD code = 0xDEAD;
        EXPECT_TRUE(updater->WaitExit(kWaitMs, &code));
        return code;
    }

    testsupport::TestServers servers;
    testsupport::GameFolder folder;
    std::unique_ptr<ChildProcess> updater;
};

// The points of a control's window rectangle that lie outside its top-level
// window's shape, sampled every few pixels and along all four edges; the first
// one found goes to *first.
// Every few pixels from low to high - 1, the last one included.
std::vector<int> Samples(LONG low, LONG high) {
    std::vector<int> at;
    for (LONG v = low; v < high - 1; v += 3) at.push_back(v);
    if (high > low) at.push_back(high - 1);
    return at;
}

// The points of a control's window rectangle that lie outside its top-level
// window's shape (shape in window coordinates, frame the window's rectangle);
// the first one found goes to *first.
int PointsOffTheShape(HWND control, HRGN shape, const RECT& frame, POINT* first) {
    RECT r;
    GetWindowRect(control, &r);
    int off = 0;
    for (int y : Samples(r.top, r.bottom)) {
        for (int x : Samples(r.left, r.right)) {
            if (PtInRegion(shape, x - frame.left, y - frame.top)) continue;
            if (off++ == 0) *first = POINT{x - frame.left, y - frame.top};
        }
    }
    return off;
}

// Every visible control of the real window lies on the window's shape, for
// every skin: the narrow panels are much smaller than the template's layout.
TEST_F(MainWindowTest, EveryControlLiesOnTheShapeOfEverySkin) {
    for (int nbgtype = -1; nbgtype <= 5; ++nbgtype) {
        SCOPED_TRACE(nbgtype);
        // The countdown shows the most: both server buttons and their label.
        Configure(1, nbgtype, "http://127.0.0.1:1/nothing", "http://127.0.0.1:1/nothing");
        HWND window = Start();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(testsupport::WaitForControlText(
            window, kStatus, "9 秒后自动连接当前选中的服务器进行升级！", kWaitMs));
        RECT frame;
        ASSERT_TRUE(GetWindowRect(window, &frame));
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(window, shape), ERROR) << "every skin shapes the window";
        int visible = 0;
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            ++visible;
            POINT first{};
            EXPECT_EQ(PointsOffTheShape(child, shape, frame, &first), 0)
                << "control " << static_cast<int16_t>(GetDlgCtrlID(child)) << ", first at ("
                << first.x << ", " << first.y << ") of the window";
        }
        DeleteObject(shape);
        EXPECT_EQ(visible, 12) << "every control of the template is shown";
        EXPECT_TRUE(Screenshot(window, "main_shape_nbgtype" + std::to_string(nbgtype) + ".png"));
        ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
        EXPECT_EQ(ExitCode(), 1022u);
    }
}

// Every skin (4 stands for the landscape with the narrow buttons) through
// countdown, download and completion; the first one also starts the game.
TEST_F(MainWindowTest, CountdownDownloadCompleteForEverySkin) {
    for (int nbgtype = 0; nbgtype <= 4; ++nbgtype) {
        SCOPED_TRACE(nbgtype);
        folder.Write("version.ini", "version = 1.0.0\n");
        folder.Remove("big.dat");
        folder.Remove("update\\big.dat");
        const std::string name = Publish("main_window_skin" + std::to_string(nbgtype), 400 * 1024);
        Configure(1, nbgtype, "http://127.0.0.1:1/nothing", servers.fault_base + "/slow/" + name);
        HWND window = Start();
        ASSERT_NE(window, nullptr);
        const std::string suffix = "_nbgtype" + std::to_string(nbgtype) + ".png";

        // The real countdown: 9 after about a second, then down to 1.
        EXPECT_TRUE(testsupport::WaitForControlText(
            window, kStatus, "9 秒后自动连接当前选中的服务器进行升级！", kWaitMs));
        EXPECT_EQ(testsupport::ControlVisible(window, kServer1), 1);
        EXPECT_EQ(testsupport::ControlEnabled(window, kStart), 0);
        // The player picks the second entry during the countdown.
        ASSERT_EQ(testsupport::ClickControl(window, kServer2), ClickResult::kClicked);
        EXPECT_TRUE(testsupport::WaitForControlText(
            window, kStatus, "7 秒后自动连接当前选中的服务器进行升级！", kWaitMs));
        EXPECT_TRUE(Screenshot(window, "main_countdown" + suffix));
        EXPECT_TRUE(testsupport::WaitForControlText(
            window, kStatus, "1 秒后自动连接当前选中的服务器进行升级！", kWaitMs));

        const std::string downloading = WaitForStatusPrefix(window, "下载 big.dat (", kWaitMs);
        EXPECT_EQ(downloading.compare(0, 14, "下载 big.dat ("), 0)
            << testsupport::GbkToUtf8(downloading);
        EXPECT_EQ(testsupport::ControlEnabled(window, kUpdate), 0);
        EXPECT_EQ(testsupport::ControlEnabled(window, kServer1), 0);
        EXPECT_TRUE(Screenshot(window, "main_downloading" + suffix));

        EXPECT_TRUE(
            testsupport::WaitForControlText(window, kStatus, "升级完成(本地版本1.0.1)", 60000));
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kStart, true, kWaitMs));
        EXPECT_EQ(testsupport::WindowTitle(window), "青霄梦录自动升级程序(本地版本1.0.1)");
        EXPECT_EQ(testsupport::ControlEnabled(window, kUpdate), 0);
        EXPECT_TRUE(Screenshot(window, "main_complete" + suffix));
        std::string cursel;
        folder.Read("updatecfg.ini", &cursel);
        EXPECT_NE(cursel.find("cursel=1"), std::string::npos) << "the chosen entry is remembered";

        if (nbgtype == 0) {
            folder.Remove("game.exe.launch.txt");
            ASSERT_EQ(testsupport::ClickControl(window, kStart), ClickResult::kClicked);
            EXPECT_EQ(ExitCode(), 0u);
            std::string launch;
            folder.WaitForLaunchRecord("game.exe.launch.txt", 5000, &launch);
            EXPECT_NE(launch.find("command_line=game.exe\r\n"), std::string::npos) << launch;
        } else {
            ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
            EXPECT_EQ(ExitCode(), 1022u);
        }
    }
}

// No server answers: the worker's error box, then the failure state, for every skin.
TEST_F(MainWindowTest, NoConnectionForEverySkin) {
    for (int nbgtype = 0; nbgtype <= 4; ++nbgtype) {
        SCOPED_TRACE(nbgtype);
        Configure(0, nbgtype, "http://127.0.0.1:1/nothing", "");
        HWND window = Start();
        ASSERT_NE(window, nullptr);
        testsupport::MessageBoxSeen box;
        EXPECT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
        EXPECT_EQ(box.caption, "error");
        EXPECT_TRUE(
            testsupport::WaitForControlText(window, kStatus, "连接升级服务器失败！", kWaitMs));
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kUpdate, true, kWaitMs));
        EXPECT_EQ(testsupport::ControlVisible(window, kServer1), 0);
        EXPECT_TRUE(Screenshot(window, "main_failure_nbgtype" + std::to_string(nbgtype) + ".png"));
        ASSERT_EQ(testsupport::ClickControl(window, kExit), ClickResult::kClicked);
        EXPECT_EQ(ExitCode(), 2u);
    }
}

TEST_F(MainWindowTest, ClosingDuringADownloadWaitsForTheRunAndEnds) {
    const std::string name = Publish("main_window_close", 4 * 1024 * 1024);
    Configure(0, 0, servers.fault_base + "/slow/" + name, "");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    WaitForStatusPrefix(window, "下载 big.dat (", kWaitMs);
    ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 1022u);
}

TEST_F(MainWindowTest, WaitingForThePlayerThenUpdateButton) {
    const std::string name = Publish("main_window_wait", 1000);
    Configure(2, 1, servers.http_base + "/" + name, servers.http_base + "/" + name);
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    testsupport::PumpMessages(1500);
    std::string text;
    testsupport::ControlText(window, kStatus, &text);
    EXPECT_EQ(text, "自动升级当前信息") << "no countdown and no start";
    EXPECT_EQ(testsupport::ControlVisible(window, kServer1), 0);
    ASSERT_EQ(testsupport::ClickControl(window, kUpdate), ClickResult::kClicked);
    EXPECT_TRUE(
        testsupport::WaitForControlText(window, kStatus, "升级完成(本地版本1.0.1)", kWaitMs));
    ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 1022u);
}

TEST_F(MainWindowTest, NoServerList) {
    folder.Write("switch.ini", "[switch]\r\nnbgtype=0\r\n");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(testsupport::WaitForControlText(window, kStatus,
                                                "无法找到升级服务器列表文件，请检查安装", kWaitMs));
    EXPECT_EQ(testsupport::ControlVisible(window, kServer1), 0);
    EXPECT_EQ(testsupport::ControlVisible(window, kServer2), 0);
    ASSERT_EQ(testsupport::ClickControl(window, kUpdate), ClickResult::kClicked);
    testsupport::MessageBoxSeen box;
    EXPECT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
    EXPECT_EQ(box.text, "无效的升级服务器，请重新选择！");
    ASSERT_EQ(testsupport::ClickControl(window, kExit), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 2u);
}

TEST_F(MainWindowTest, FailedLaunchShowsItsBoxAndStillEnds) {
    const std::string name = Publish("main_window_nolaunch", 1000);
    Configure(0, 0, servers.http_base + "/" + name, "");
    folder.Write("updatecfg.ini", [&] {
        std::string text;
        folder.Read("updatecfg.ini", &text);
        return text + "[run]\r\ngame_exe=no_such_game.exe\r\n";
    }());
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testsupport::WaitForControlEnabled(window, kStart, true, kWaitMs));
    ASSERT_EQ(testsupport::ClickControl(window, kStart), ClickResult::kClicked);
    testsupport::MessageBoxSeen box;
    EXPECT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
    EXPECT_EQ(box.text, "启动游戏客户端失败，请检查客户端安装目录下的配置文件！");
    EXPECT_EQ(ExitCode(), 0u);
}

TEST_F(MainWindowTest, ManualDownloadDialog) {
    testsupport::WriteServedFile(
        servers, "main_window_manual/version.ini",
        "version = 1.0.1\nhttp://dl.example.com/client.html = DownLoad(1.0.1, 0, 0, 0)\n");
    for (int nbgtype = 0; nbgtype <= 4; ++nbgtype) {
        SCOPED_TRACE(nbgtype);
        Configure(0, nbgtype, servers.http_base + "/main_window_manual", "");
        folder.Write("version.ini", "version = 1.0.0\n");
        HWND window = Start();
        ASSERT_NE(window, nullptr);
        HWND dialog = testsupport::WaitForWindow(updater->Pid(), "#32770", "", kWaitMs);
        ASSERT_NE(dialog, nullptr);
        testsupport::PumpMessages(300);
        EXPECT_TRUE(
            Screenshot(dialog, "manual_download_nbgtype" + std::to_string(nbgtype) + ".png"));
        EXPECT_TRUE(
            Screenshot(window, "main_manual_download_nbgtype" + std::to_string(nbgtype) + ".png"));
        // Escape does not end it; "关闭" does.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        testsupport::PumpMessages(300);
        EXPECT_TRUE(IsWindowVisible(dialog));
        ASSERT_EQ(testsupport::ClickControl(dialog, 1024), ClickResult::kClicked);
        EXPECT_TRUE(testsupport::WaitForControlText(window, kStatus, "请手动下载更新！", kWaitMs));
        EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kUpdate, true, kWaitMs));
        EXPECT_EQ(testsupport::ControlEnabled(window, kStart), 0);
        ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
        EXPECT_EQ(ExitCode(), 1022u);
    }
}

// A release whose program ends the updater: the window ends with 1 once the
// worker has started it.
TEST_F(MainWindowTest, ProgramThatEndsTheUpdaterHandsOver) {
    std::string program;
    ASSERT_TRUE(folder.Read("game.exe", &program));
    testsupport::WriteServedFile(servers, "main_window_handover/patch.wz", program);
    testsupport::WriteServedFile(
        servers, "main_window_handover/version.ini",
        "version = 1.0.1\n" + EntryLine("patch.wz", "ExecuteExit", program));
    Configure(0, 0, servers.http_base + "/main_window_handover", "");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ExitCode(), 1u);
    std::string launch;
    // The downloaded program runs where it was downloaded.
    folder.WaitForLaunchRecord("update\\patch.wz.launch.txt", 5000, &launch);
    EXPECT_NE(launch.find("patch.wz"), std::string::npos) << "the program ran";
}

// The stand-in game in place of the prefix's iexplore.exe for as long as it
// lives; the original goes back whatever the test meets, so one failed
// assertion cannot leave later tests (and runs) with the recorder.
class IexploreStandIn {
public:
    explicit IexploreStandIn(const std::string& saved) : saved_(saved) {
        char system[MAX_PATH];
        if (GetSystemDirectoryA(system, sizeof system) == 0) return;
        iexplore_ = std::string(system) + "\\iexplore.exe";
        record_ = iexplore_ + ".launch.txt";
        if (!CopyFileA(iexplore_.c_str(), saved_.c_str(), FALSE)) return;
        saved_ok_ = true;
        DeleteFileA(record_.c_str());
        in_place_ = CopyFileA(testsupport::HelperProgram("fake_game.exe").c_str(),
                              iexplore_.c_str(), FALSE) != FALSE;
    }
    ~IexploreStandIn() {
        if (saved_ok_) CopyFileA(saved_.c_str(), iexplore_.c_str(), FALSE);
        DeleteFileA(record_.c_str());
    }
    IexploreStandIn(const IexploreStandIn&) = delete;
    IexploreStandIn& operator=(const IexploreStandIn&) = delete;

    bool InPlace() const { return in_place_; }
    // Whether the stand-in has run by now.
    bool Ran() const { return GetFileAttributesA(record_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // What the stand-in was started with, once it ran; empty when it did not.
    std::string Opened() const {
        for (int i = 0; i < 200; ++i) {
            FILE* file = std::fopen(record_.c_str(), "rb");
            if (file != nullptr) {
                char text[1024] = {};
                std::fread(text, 1, sizeof text - 1, file);
                std::fclose(file);
                return text;
            }
            Sleep(50);
        }
        return "";
    }

private:
    std::string saved_;
    std::string iexplore_;
    std::string record_;
    bool saved_ok_ = false;
    bool in_place_ = false;
};

struct DialogSearch {
    DWORD pid;
    int id;
    HWND found;
};

BOOL CALLBACK VisitForDialog(HWND window, LPARAM lparam) {
    auto* search = reinterpret_cast<DialogSearch*>(lparam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid || !IsWindowVisible(window) ||
        GetDlgItem(window, search->id) == nullptr) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

// A visible top-level dialog of process pid that has a control with this id.
HWND WaitForDialogWith(DWORD pid, int id, DWORD timeout_ms) {
    DialogSearch search{pid, id, nullptr};
    const DWORD start = GetTickCount();
    do {
        EnumWindows(VisitForDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        testsupport::PumpMessages(50);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

// "下载" opens the server's address in iexplore (a recorder stands in for it
// here) and ends the updater with 0.
TEST_F(MainWindowTest, ManualDownloadChosenOpensTheAddress) {
    IexploreStandIn iexplore(folder.PathOf("iexplore.saved"));
    ASSERT_TRUE(iexplore.InPlace());
    testsupport::WriteServedFile(
        servers, "main_window_manual_chosen/version.ini",
        "version = 1.0.1\ndl.example.com/new = DownLoad(1.0.1, 0, 0, 0)\n");
    Configure(0, 2, servers.http_base + "/main_window_manual_chosen", "");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    HWND dialog = WaitForDialogWith(updater->Pid(), 1023, kWaitMs);
    ASSERT_NE(dialog, nullptr);
    // The title shows the version the run started from, not the remote one
    // the worker already merged.
    EXPECT_EQ(testsupport::WindowTitle(window), "青霄梦录自动升级程序(本地版本1.0.0)");
    // At 96 pixels per inch the buttons are one 63 x 29 image each.
    for (int id : {1023, 1024}) {
        RECT r;
        ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, id), &r));
        EXPECT_EQ(r.right - r.left, 63) << id;
        EXPECT_EQ(r.bottom - r.top, 29) << id;
    }
    ASSERT_EQ(testsupport::ClickControl(dialog, 1023), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 0u);
    EXPECT_NE(iexplore.Opened().find("http://dl.example.com/new"), std::string::npos);
}

// A record whose address is too long to keep whole: the deployment's fallback
// from updatecfg.ini is opened instead; without one, "下载" has nothing to open
// and leaves the window as "关闭" does.
TEST_F(MainWindowTest, ManualDownloadFallsBackOnTheDeploymentsAddress) {
    IexploreStandIn iexplore(folder.PathOf("iexplore.saved"));
    ASSERT_TRUE(iexplore.InPlace());
    testsupport::WriteServedFile(servers, "main_window_manual_fallback/version.ini",
                                 "version = 1.0.1\ndl.example.com/" + std::string(130, 'a') +
                                     " = DownLoad(1.0.1, 0, 0, 0)\n");
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "with a fallback" : "without a fallback");
        Configure(0, 0, servers.http_base + "/main_window_manual_fallback", "");
        if (configured) {
            std::string text;
            folder.Read("updatecfg.ini", &text);
            folder.Write("updatecfg.ini",
                         text + "[ManualDownload]\r\naddress=dl.example.com/fallback\r\n");
        }
        folder.Write("version.ini", "version = 1.0.0\n");
        HWND window = Start();
        ASSERT_NE(window, nullptr);
        HWND dialog = WaitForDialogWith(updater->Pid(), 1023, kWaitMs);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(testsupport::ClickControl(dialog, 1023), ClickResult::kClicked);
        if (configured) {
            EXPECT_EQ(ExitCode(), 0u);
            EXPECT_NE(iexplore.Opened().find("http://dl.example.com/fallback"), std::string::npos);
        } else {
            EXPECT_TRUE(testsupport::WaitForControlEnabled(window, kUpdate, true, kWaitMs));
            EXPECT_EQ(testsupport::ControlEnabled(window, kStart), 0);
            EXPECT_FALSE(iexplore.Ran());
            ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
            EXPECT_EQ(ExitCode(), 1022u);
        }
    }
}

// The update starts while the settings dialog is open and ends in the manual
// download dialog, where the player chooses "下载": the window ends with 0
// once the settings dialog is closed, whatever its timers would have said
// meanwhile (the run ended after reaching the server, which alone would end
// it with 1).
TEST_F(MainWindowTest, EndingInsideTheSettingsDialogKeepsItsResult) {
    IexploreStandIn iexplore(folder.PathOf("iexplore.saved"));
    ASSERT_TRUE(iexplore.InPlace());
    testsupport::WriteServedFile(
        servers, "main_window_nested_end/version.ini",
        "version = 1.0.1\ndl.example.com/nested = DownLoad(1.0.1, 0, 0, 0)\n");
    Configure(1, 0, servers.http_base + "/main_window_nested_end",
              servers.http_base + "/main_window_nested_end");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(testsupport::WaitForControlText(
        window, kStatus, "9 秒后自动连接当前选中的服务器进行升级！", kWaitMs));
    ASSERT_EQ(testsupport::ClickControl(window, 1013), ClickResult::kClicked);
    HWND settings = WaitForDialogWith(updater->Pid(), 1019, kWaitMs);  // its browse button
    ASSERT_NE(settings, nullptr);
    // The countdown runs on inside the settings dialog and starts the update.
    HWND download = WaitForDialogWith(updater->Pid(), 1023, 30000);
    ASSERT_NE(download, nullptr);
    ASSERT_EQ(testsupport::ClickControl(download, 1023), ClickResult::kClicked);
    EXPECT_NE(iexplore.Opened().find("http://dl.example.com/nested"), std::string::npos);
    // Several progress ticks inside the settings dialog's loop.
    testsupport::PumpMessages(1000);
    ASSERT_TRUE(IsWindow(settings));
    ASSERT_EQ(testsupport::ClickControl(settings, IDCANCEL), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 0u);
}

// A server button without an entry is hidden, the label and the entry's
// button are shown; without entries neither button is.
TEST_F(MainWindowTest, ServerButtonsWithoutEntriesAreHidden) {
    Configure(1, 0, "http://127.0.0.1:1/nothing", "");
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    testsupport::MessageBoxSeen box;
    EXPECT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
    EXPECT_TRUE(testsupport::WaitForControlText(window, kStatus, "连接升级服务器失败！", kWaitMs));
    EXPECT_EQ(testsupport::ControlVisible(window, kServer1), 1);
    EXPECT_EQ(testsupport::ControlVisible(window, kServer2), 0);
    std::string label;
    EXPECT_TRUE(testsupport::ControlText(window, -1, &label));
    EXPECT_EQ(label, "请选择更新服务器");
    ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
    EXPECT_EQ(ExitCode(), 1022u);
}

}  // namespace
