// update.exe end to end under Wine, driven from outside: the game check, the
// single instance, the edition question and hand-off, the account and
// password of the command line, and the game settings dialog. Screenshots of
// the edition and settings dialogs land in the artifacts folder.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tests/support/screenshot_win.h"
#include "tests/support/test_servers.h"
#include "tests/support/ui_driver.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ClickResult;

constexpr DWORD kWaitMs = 20000;
constexpr char kUpdaterTitle[] = "青霄梦录自动升级程序";
constexpr char kEditionTitle[] = "青霄梦录通用升级程序";
constexpr char kGameSemaphore[] = "ZELMORIA{B732B570-F9D9-4669-8D2D-7A7DFCBC4EAD}";
constexpr int kMinimise = 1021;
constexpr int kClose = 1022;
constexpr int kStart = 1010;
constexpr int kSettingsButton = 1013;
constexpr int kEditionOk = 1030;
constexpr int kList1 = 1009;
constexpr int kList2 = 1010;
constexpr int kFreeZone = 1034;
constexpr int kSecondKind = 1035;

// 1 when process pid has loaded module_name, 0 when not, -1 when its modules cannot be listed.
int LoadedModule(DWORD pid, const char* module_name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    int found = -1;
    for (BOOL more = Module32First(snapshot, &module); more;
         more = Module32Next(snapshot, &module)) {
        found = lstrcmpiA(module.szModule, module_name) == 0 ? 1 : 0;
        if (found == 1) break;
    }
    CloseHandle(snapshot);
    return found;
}

// The file process pid loaded module_name from; empty when it did not.
std::string ModulePath(DWORD pid, const char* module_name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return "";
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    std::string path;
    for (BOOL more = Module32First(snapshot, &module); more && path.empty();
         more = Module32Next(snapshot, &module)) {
        if (lstrcmpiA(module.szModule, module_name) == 0) path = module.szExePath;
    }
    CloseHandle(snapshot);
    return path;
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
    std::vector<std::string> items;
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Across processes Wine hands list texts over as UTF-16 whatever the
        // caller asked for, so read them so and turn them back into GBK.
        wchar_t text[256] = {};
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) >= 256) continue;
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        char gbk[512] = {};
        WideCharToMultiByte(936, 0, text, -1, gbk, sizeof gbk, nullptr, nullptr);
        items.push_back(gbk);
    }
    return items;
}

int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    void TearDown() override {
        for (auto& process : processes) {
            DWORD code;
            if (!process->WaitExit(0, &code)) process->Kill();
        }
    }

    ChildProcess* Start(const std::string& command_line) {
        processes.emplace_back(new ChildProcess);
        EXPECT_TRUE(processes.back()->Start(command_line, folder.Path()));
        return processes.back().get();
    }
    ChildProcess* StartUpdater(const std::string& arguments = "") {
        return Start("\"" + testsupport::WindowsPath(UPDATE_EXE) + "\"" +
                     (arguments.empty() ? "" : " " + arguments));
    }
    DWORD ExitCode(ChildProcess* process) {
        DWORD code = 0xDEAD;
        EXPECT_TRUE(process->WaitExit(kWaitMs, &code));
        return code;
    }
    // Closes the main window with the close button; its result is the exit code.
    void CloseMainWindow(ChildProcess* updater, HWND window) {
        ASSERT_EQ(testsupport::ClickControl(window, kClose), ClickResult::kClicked);
        EXPECT_EQ(ExitCode(updater), 1022u);
    }
    void PlaceClient(const std::string& dir) {
        ASSERT_TRUE(folder.Write(dir + "\\keep.txt", ""));
        ASSERT_TRUE(CopyFileA(testsupport::HelperProgram("fake_game.exe").c_str(),
                              folder.PathOf(dir + "\\Zelmoria.exe").c_str(), FALSE));
    }
    std::string Ini(const std::string& file, const char* section, const char* key) {
        char value[512];
        GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value,
                                 folder.PathOf(file).c_str());
        return value;
    }

    testsupport::GameFolder folder;
    std::vector<std::unique_ptr<ChildProcess>> processes;
};

// The game folder is filled by the server and by other programs: a library
// put there under the name of a system library the updater loads is never
// loaded, even with update.exe itself in that folder, as it is installed.
TEST_F(StartupTest, SystemLibrariesComeFromTheSystemFolder) {
    const std::string exe = testsupport::WindowsPath(UPDATE_EXE);
    ASSERT_TRUE(CopyFileA(exe.c_str(), folder.PathOf("update.exe").c_str(), FALSE));
    // Any library will do as the impostor: the crash reporter built beside update.exe.
    const std::string impostor = exe.substr(0, exe.find_last_of('\\') + 1) + "dump.dll";
    ASSERT_TRUE(CopyFileA(impostor.c_str(), folder.PathOf("atl.dll").c_str(), FALSE));
    ChildProcess* updater = Start("\"" + folder.PathOf("update.exe") + "\"");
    HWND window = testsupport::WaitForMainWindow(updater->Pid(), kWaitMs);
    ASSERT_NE(window, nullptr);
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    const std::string atl = ModulePath(updater->Pid(), "atl.dll");
    EXPECT_EQ(lstrcmpiA(atl.c_str(), (std::string(system) + "\\atl.dll").c_str()), 0) << atl;
    CloseMainWindow(updater, window);
}

// With the game running, nothing starts: not even the crash reporter, and not
// even when another updater runs.
TEST_F(StartupTest, GameRunningShowsTheMessageAndExitsWithZero) {
    ChildProcess* first = StartUpdater();
    HWND window = testsupport::WaitForMainWindow(first->Pid(), kWaitMs);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LoadedModule(first->Pid(), "dump.dll"), 1)
        << "the check below could not see the library";

    ChildProcess* game = Start("\"" + testsupport::HelperProgram("hold_semaphore.exe") + "\" 0");
    ASSERT_TRUE(testsupport::WaitForSemaphore(kGameSemaphore, kWaitMs));
    ChildProcess* second = StartUpdater();
    ASSERT_NE(testsupport::WaitForWindow(second->Pid(), "#32770", kUpdaterTitle, kWaitMs), nullptr);
    EXPECT_EQ(LoadedModule(second->Pid(), "dump.dll"), 0);
    testsupport::MessageBoxSeen box;
    ASSERT_TRUE(testsupport::AnswerMessageBox(second->Pid(), kWaitMs, &box));
    EXPECT_EQ(box.caption, kUpdaterTitle);
    EXPECT_EQ(box.text, "程序检测到游戏正在运行，请退出游戏，然后重新运行自动升级程序！");
    EXPECT_EQ(ExitCode(second), 0u);
    game->Kill();
    CloseMainWindow(first, window);
}

TEST_F(StartupTest, SecondInstanceRestoresTheFirstAndExits) {
    ChildProcess* first = StartUpdater();
    HWND window = testsupport::WaitForMainWindow(first->Pid(), kWaitMs);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(testsupport::ClickControl(window, kMinimise), ClickResult::kClicked);
    for (int i = 0; i < 200 && !IsIconic(window); ++i) testsupport::PumpMessages(20);
    ASSERT_TRUE(IsIconic(window));

    ChildProcess* second = StartUpdater();
    EXPECT_EQ(ExitCode(second), 0u);
    for (int i = 0; i < 200 && IsIconic(window); ++i) testsupport::PumpMessages(20);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    CloseMainWindow(first, window);
}

constexpr int kEndsWhileOpening = -2;
constexpr int kClearSelection = -3;

// The edition question, case by case: what the dialog lists and remembers,
// and how the process ends after OK.
struct EditionCase {
    const char* name;
    const char* server_type;           // the [ServerType] section's lines, "" for none
    std::vector<std::string> clients;  // directories that get a Zelmoria.exe
    bool dialog;
    std::vector<std::string> list1;
    std::vector<std::string> list2;
    int checked;              // kFreeZone or kSecondKind
    int selection;            // the active list's position at opening, -1 for none
    int choose;               // the position put into the active list before OK, -1: leave it,
                              // kClearSelection: no position (as after typing into the box),
                              // kEndsWhileOpening: a message box ends the dialog before it shows
    DWORD exit_code;          // 1022: the main window opened (and was closed)
    const char* box_caption;  // a message box before the end, or nullptr
    const char* box_text;
    const char* written;    // "LastSelType,LastSel" after the run
    const char* handed_to;  // the edition directory whose client was started, or nullptr
};

void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.name; }

class EditionTest : public StartupTest, public ::testing::WithParamInterface<EditionCase> {};

TEST_P(EditionTest, Run) {
    const EditionCase& c = GetParam();
    for (const std::string& dir : c.clients) PlaceClient(dir);
    folder.Write("updatecfg.ini", std::string(c.server_type));
    ChildProcess* updater = StartUpdater();

    if (!c.dialog) {
        HWND window = testsupport::WaitForMainWindow(updater->Pid(), kWaitMs);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(testsupport::WaitForWindow(updater->Pid(), "#32770", kEditionTitle, 0), nullptr);
        CloseMainWindow(updater, window);
        return;
    }
    if (c.choose == kEndsWhileOpening) {
        testsupport::MessageBoxSeen box;
        ASSERT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
        EXPECT_EQ(box.caption, c.box_caption);
        EXPECT_EQ(box.text, c.box_text);
        EXPECT_EQ(ExitCode(updater), c.exit_code);
        return;
    }
    HWND dialog = testsupport::WaitForWindow(updater->Pid(), "#32770", kEditionTitle, kWaitMs);
    ASSERT_NE(dialog, nullptr);
    testsupport::PumpMessages(300);
    EXPECT_EQ(ComboItems(dialog, kList1), c.list1);
    EXPECT_EQ(ComboItems(dialog, kList2), c.list2);
    EXPECT_EQ(testsupport::ControlEnabled(dialog, kList1), c.list1.empty() ? 0 : 1);
    EXPECT_EQ(testsupport::ControlEnabled(dialog, kList2), c.list2.empty() ? 0 : 1);
    EXPECT_EQ(testsupport::ControlChecked(dialog, c.checked), 1);
    const int active = c.checked == kFreeZone ? kList1 : kList2;
    EXPECT_EQ(ComboSelection(dialog, active), c.selection);

    // Escape and the system's close leave the dialog open.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    testsupport::PumpMessages(300);
    ASSERT_TRUE(IsWindowVisible(dialog));

    if (c.choose >= 0 || c.choose == kClearSelection) {
        SendMessageA(GetDlgItem(dialog, active), CB_SETCURSEL,
                     static_cast<WPARAM>(c.choose >= 0 ? c.choose : -1), 0);
    }
    ASSERT_EQ(testsupport::ClickControl(dialog, kEditionOk), ClickResult::kClicked);
    if (c.box_caption != nullptr) {
        testsupport::MessageBoxSeen box;
        ASSERT_TRUE(testsupport::AnswerMessageBox(updater->Pid(), kWaitMs, &box));
        EXPECT_EQ(box.caption, c.box_caption);
        EXPECT_EQ(box.text, c.box_text);
    }
    if (c.exit_code == 1022u) {
        HWND window = testsupport::WaitForMainWindow(updater->Pid(), kWaitMs);
        ASSERT_NE(window, nullptr);
        CloseMainWindow(updater, window);
    } else {
        EXPECT_EQ(ExitCode(updater), c.exit_code);
    }
    EXPECT_EQ(Ini("updatecfg.ini", "ServerType", "LastSelType") + "," +
                  Ini("updatecfg.ini", "ServerType", "LastSel"),
              c.written);
    if (c.handed_to != nullptr) {
        const std::string record = std::string(c.handed_to) + "\\Zelmoria.exe.launch.txt";
        std::string launch;
        folder.WaitForLaunchRecord(record, 10000, &launch);
        EXPECT_NE(launch.find("current_directory=" + folder.PathOf(c.handed_to) + "\r\n"),
                  std::string::npos)
            << launch;
    }
}

const char kTwoEditions[] =
    "[ServerType]\r\nCount=2\r\nServerName0=本区\r\nServerType0=0\r\nDirName0=\r\n"
    "ServerName1=一区\r\nServerType1=0\r\nDirName1=ed1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Editions, EditionTest,
    ::testing::Values(
        EditionCase{"CountAbsent",
                    "[svrscount]\r\ncount=0\r\n",
                    {},
                    false,
                    {},
                    {},
                    0,
                    0,
                    0,
                    1022u,
                    nullptr,
                    nullptr,
                    "<missing>,<missing>",
                    nullptr},
        EditionCase{"CountZero",
                    "[ServerType]\r\nCount=0\r\nServerName0=本区\r\n",
                    {},
                    false,
                    {},
                    {},
                    0,
                    0,
                    0,
                    1022u,
                    nullptr,
                    nullptr,
                    "<missing>,<missing>",
                    nullptr},
        EditionCase{"CountNegative",
                    "[ServerType]\r\nCount=-3\r\nServerName0=本区\r\n",
                    {},
                    false,
                    {},
                    {},
                    0,
                    0,
                    0,
                    1022u,
                    nullptr,
                    nullptr,
                    "<missing>,<missing>",
                    nullptr},
        EditionCase{"ThisDirectorysEdition",
                    kTwoEditions,
                    {"ed1"},
                    true,
                    {"本区", "一区"},
                    {},
                    kFreeZone,
                    0,
                    0,
                    1022u,
                    nullptr,
                    nullptr,
                    "0,0",
                    nullptr},
        EditionCase{"HandOff",
                    kTwoEditions,
                    {"ed1"},
                    true,
                    {"本区", "一区"},
                    {},
                    kFreeZone,
                    0,
                    1,
                    1u,
                    nullptr,
                    nullptr,
                    "0,1",
                    "ed1"},
        EditionCase{"HandOffToTheSecondKind",
                    "[ServerType]\r\nCount=2\r\nServerName0=本区\r\nServerType0=0\r\n"
                    "ServerName1=收费区\r\nServerType1=1\r\nDirName1=paid\\\r\nLastSelType=1\r\n",
                    {"paid"},
                    true,
                    {"本区"},
                    {"收费区"},
                    kSecondKind,
                    0,
                    -1,
                    1u,
                    nullptr,
                    nullptr,
                    "1,0",
                    "paid"},
        EditionCase{
            "IncompleteEdition",
            "[ServerType]\r\nCount=3\r\nServerName0=本区\r\nServerName1=一区\r\nDirName1=ed1\r\n"
            "ServerName2=二区\r\nDirName2=\r\n",
            {"ed1"},
            true,
            {"本区", "一区", "二区"},
            {},
            kFreeZone,
            0,
            2,
            2u,
            "Error",
            "您所选的更新项资源不完整！请重新安装客户端或选择其它的更新项。",
            "0,2",
            nullptr},
        EditionCase{
            "BadKind",
            "[ServerType]\r\nCount=3\r\nServerName0=本区\r\nServerName1=坏区\r\nServerType1=5\r\n"
            "ServerName2=二区\r\n",
            {},
            true,
            {},
            {},
            kFreeZone,
            0,
            kEndsWhileOpening,
            0xFFFFFFFFu,
            "error",
            "server type error",
            "<missing>,<missing>",
            nullptr},
        // The same bad kind without its client is merely left out.
        EditionCase{
            "BadKindWithoutClient",
            "[ServerType]\r\nCount=2\r\nServerName0=本区\r\nServerName1=坏区\r\nServerType1=5\r\n"
            "DirName1=gone\r\n",
            {},
            true,
            {"本区"},
            {},
            kFreeZone,
            0,
            -1,
            1022u,
            nullptr,
            nullptr,
            "0,0",
            nullptr},
        EditionCase{
            "RememberedChoiceGoneIsReset",
            "[ServerType]\r\nCount=2\r\nServerName0=本区\r\nServerName1=一区\r\nDirName1=ed1\r\n"
            "LastSelType=0\r\nLastSel=1\r\nurl1=http://www.example.com/one\r\n",
            {},
            true,
            {"本区"},
            {},
            kFreeZone,
            0,
            -1,
            1022u,
            nullptr,
            nullptr,
            "0,0",
            nullptr},
        // Entry 2's client is missing, but LastSel 0 is not its index: no reset,
        // and OK on the empty second list says so and starts nothing.
        EditionCase{
            "RememberedChoiceOfAnotherIndexStays",
            "[ServerType]\r\nCount=3\r\nServerName0=本区\r\nServerName1=一区\r\nDirName1=ed1\r\n"
            "ServerName2=收费区\r\nServerType2=1\r\nDirName2=paid\r\nLastSelType=1\r\nLastSel="
            "0\r\n",
            {"ed1"},
            true,
            {"本区", "一区"},
            {},
            kSecondKind,
            -1,
            -1,
            0xFFFFFFFFu,
            "Error",
            "所选区域中没有可用的客户端版本。",
            "1,0",
            nullptr},
        // A listed edition's client was removed: the remembered position lies
        // past the list, the first entry is selected, and OK goes on with it.
        EditionCase{"RememberedPositionPastTheEnd",
                    "[ServerType]\r\nCount=1\r\nServerName0=本区\r\nLastSel=5\r\n",
                    {},
                    true,
                    {"本区"},
                    {},
                    kFreeZone,
                    0,
                    -1,
                    1022u,
                    nullptr,
                    nullptr,
                    "0,0",
                    nullptr},
        // No current position at OK: the first entry, written back.
        EditionCase{"NoPositionAtOkTakesTheFirst",
                    "[ServerType]\r\nCount=2\r\nServerName0=本区\r\nServerName1=一区\r\n"
                    "DirName1=ed1\r\nLastSel=1\r\n",
                    {"ed1"},
                    true,
                    {"本区", "一区"},
                    {},
                    kFreeZone,
                    1,
                    kClearSelection,
                    1022u,
                    nullptr,
                    nullptr,
                    "0,0",
                    nullptr}),
    [](const ::testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, EditionDialogScreenshot) {
    PlaceClient("ed1");
    PlaceClient("ed2");
    folder.Write("updatecfg.ini",
                 "[ServerType]\r\nCount=3\r\nServerName0=青霄梦录（本区）\r\n"
                 "ServerName1=青霄梦录免费一区\r\nDirName1=ed1\r\n"
                 "ServerName2=青霄梦录免费二区\r\nDirName2=ed2\r\nLastSel=1\r\n");
    ChildProcess* updater = StartUpdater();
    HWND dialog = testsupport::WaitForWindow(updater->Pid(), "#32770", kEditionTitle, kWaitMs);
    ASSERT_NE(dialog, nullptr);
    testsupport::PumpMessages(500);
    EXPECT_TRUE(testsupport::SaveWindowScreenshot(dialog, "edition_dialog.png"));
    SendMessageA(GetDlgItem(dialog, kList1), CB_SHOWDROPDOWN, TRUE, 0);
    testsupport::PumpMessages(300);
    EXPECT_TRUE(testsupport::SaveWindowScreenshot(dialog, "edition_dialog_open_list.png"));
    SendMessageA(GetDlgItem(dialog, kList1), CB_SHOWDROPDOWN, FALSE, 0);
    updater->Kill();
}

}  // namespace
