// The start-up sequence of update.exe and what it holds until the process ends.
#include "app/startup.h"

#include <windows.h>
#include <commctrl.h>
#include <direct.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>

#include "app/command_line.h"
#include "app/dump/dump_exports.h"
#include "app/edition_dialog.h"
#include "app/settings_dialog.h"
#include "config/client_config.h"
#include "config/crash_report_address.h"
#include "config/current_directory.h"
#include "config/edition_config.h"
#include "platform/clock.h"
#include "ui/main/main_dialog.h"
#include "ui/skin/control_host.h"

namespace app {

namespace {

constexpr char kGameRunsText[] = "程序检测到游戏正在运行，请退出游戏，然后重新运行自动升级程序！";
constexpr char kGameRunsTitle[] = "青霄梦录自动升级程序";
constexpr char kIncompleteEditionText[] =
    "您所选的更新项资源不完整！请重新安装客户端或选择其它的更新项。";
constexpr char kUsageText[] = "Usage: XX.exe Account password";
constexpr char kErrorTitle[] = "Error";

// The crash reporter may keep this pointer: it lives as long as the process.
char CrashReportAddress[config::kCrashReportAddressBytes];

bool GameRuns() {
    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, kGameSemaphore);
    if (semaphore == nullptr) return false;
    CloseHandle(semaphore);
    return true;
}

// The first top-level window, in Z order, that carries the main window's
// property: restored when minimised and brought to the front.
bool BringOtherInstanceToFront() {
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); IsWindow(window);
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetPropA(window, mainwin::kWindowProperty) == nullptr) continue;
        if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        return true;
    }
    return false;
}

// What the start-up obtained, given back by Release in the fixed order.
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Release(); }

    void StartCrashReporter() {
        config::ReadCrashReportAddress(CrashReportAddress);
        crash_reporter_ = LoadLibraryA(dump::kLibraryName);
        if (crash_reporter_ == nullptr) return;
        auto set_address = reinterpret_cast<dump::SetPostServerAddressFn>(reinterpret_cast<void*>(
            GetProcAddress(crash_reporter_, dump::kSetPostServerAddressName)));
        if (set_address != nullptr) set_address(CrashReportAddress);
        auto open_dump = reinterpret_cast<dump::OpenQuorvaneDumpFn>(
            reinterpret_cast<void*>(GetProcAddress(crash_reporter_, dump::kOpenQuorvaneDumpName)));
        if (open_dump != nullptr) open_dump();
    }

    // False when another updater already runs; this process then holds no marker.
    bool TakeInstanceMarker() {
        HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, kInstanceSemaphore);
        if (semaphore != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(semaphore);
            return false;
        }
        // Without a semaphore the process runs on as the only instance.
        instance_marker_ = semaphore;
        return true;
    }

    void SetUpWindowThread() {
        com_ = SUCCEEDED(CoInitialize(nullptr));
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        skin::InitControlHost();
    }

    void Release() {
        // COM only when it was set up here: an unbalanced CoUninitialize would
        // take it away from whoever set it up.
        if (com_) CoUninitialize();
        com_ = false;
        if (instance_marker_ != nullptr) {
            ReleaseSemaphore(instance_marker_, 1, nullptr);
            CloseHandle(instance_marker_);
            instance_marker_ = nullptr;
        }
        if (crash_reporter_ != nullptr) FreeLibrary(crash_reporter_);
        crash_reporter_ = nullptr;
    }

private:
    HMODULE crash_reporter_ = nullptr;
    HANDLE instance_marker_ = nullptr;
    bool com_ = false;
};

int32_t HandOff(int32_t edition, Held* held) {
    const config::EditionEntry entry = config::ReadEditionEntry(edition);
    const char* dir = entry.Dir;
    char client[config::kClientPathBytes];
    if (!config::FormClientPath(dir, client) || !config::PathPresent(client)) {
        MessageBoxA(nullptr, kIncompleteEditionText, kErrorTitle, MB_OK);
        held->Release();
        return edition;
    }
    held->Release();
    // Started by its full path in the new directory: a bare name could be
    // found beside update.exe first, which is this directory's own client.
    char program[MAX_PATH];
    if (_chdir(dir) != 0) return kExitHandedOver;
    if (!config::FormCurrentDirPath(config::kEditionClientProgram, program, sizeof program))
        return kExitHandedOver;
    ShellExecuteA(nullptr, "open", program, nullptr, nullptr, SW_SHOWNORMAL);
    return kExitHandedOver;
}

}  // namespace

int32_t RunUpdater(const char* arguments) {
    if (GameRuns()) {
        MessageBoxA(nullptr, kGameRunsText, kGameRunsTitle, MB_OK);
        return kExitGameRuns;
    }
    Held held;
    held.StartCrashReporter();
    if (!held.TakeInstanceMarker() && BringOtherInstanceToFront()) {
        held.Release();
        return kExitOtherInstance;
    }
    held.SetUpWindowThread();

    if (config::ReadEditionCount() > 0) {
        int32_t edition;
        {
            EditionDialog dialog;
            edition = dialog.Run(GetActiveWindow());
        }
        if (edition == kEditionDialogCancelled) {
            held.Release();
            return kExitEditionCancelled;
        }
        if (edition > 0) return HandOff(edition, &held);
    }

    // On the heap: a crash report holds the stacks, and the dialog keeps the
    // account and password for the whole run.
    platform::SystemClock clock;
    std::unique_ptr<mainwin::MainDialog> dialog(new mainwin::MainDialog(clock));
    dialog->GameTakesAccount = config::GameTakesAccount();
    if (dialog->GameTakesAccount &&
        TakeAccountArguments(arguments, dialog->Account, sizeof dialog->Account, dialog->Password,
                             sizeof dialog->Password) != AccountArguments::kTaken) {
        MessageBoxA(nullptr, kUsageText, kErrorTitle, MB_OK);
        held.Release();
        dialog.reset();
        return kExitUsage;
    }
    dialog->SetSettingsHook(OpenSettingsDialog);
    const int32_t result = dialog->Run(GetActiveWindow());
    dialog.reset();
    held.Release();
    return result;
}

}  // namespace app
