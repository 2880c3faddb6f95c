// MainDialog: the updater's one window (template 129). It reads the switches
// and the server list, wears the skin chosen by nbgtype, shows the
// announcement page, starts an update at once, after the ten-second
// countdown or on the update button, shows its progress (ProgressDisplay),
// and launches the game once the update is complete.
//
//   platform::SystemClock clock;
//   mainwin::MainDialog dialog(clock);
//   // when the game takes the account, the start-up sets GameTakesAccount
//   // and fills dialog.Account and dialog.Password
//   int32_t exit_code = dialog.Run(GetActiveWindow());
//
// Results: 0 game started (or manual download chosen), 1 the run handed over
// to a program it started, 2 exit button / Escape / system close, 1022 close
// button; -1 when the window could not be created.
//
// Thread contract: construction, Run and destruction on one thread, the
// window's, with COM initialised and InitControlHost called. The dialog owns
// the worker and its channel; it ends, and discards a worker, only while
// holding RunLock after setting the worker's StopFlag, so a run never
// outlives the window and two runs never overlap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "config/server_list.h"
#include "config/switches.h"
#include "engine/message_sink.h"
#include "engine/status_channel.h"
#include "engine/update_worker.h"
#include "platform/clock.h"
#include "ui/main/announcement.h"
#include "ui/main/launch_game.h"
#include "ui/main/progress_display.h"
#include "ui/main/switches.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/modal_dialog.h"
#include "ui/skin/progress_bar.h"

namespace mainwin {

// Timers of the window.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT_PTR kCountdownTimer = 2;
constexpr UINT_PTR kPageCheckTimer = 3;
constexpr UINT kProgressPeriodMs = 100;
constexpr UINT kCountdownPeriodMs = 1000;
constexpr UINT kPageCheckPeriodMs = 200;

// The countdown shows 9 down to 1 and starts the update on the tenth tick.
constexpr int32_t kCountdownTicks = 9;

// The window property that marks an updater's main window.
constexpr char kWindowProperty[] = "ZELMORIA";

// What the settings button (1013) runs: the game settings dialog, owned by the
// main window. The process entry sets it; without one the button does nothing.
using SettingsHook = void (*)(HWND owner);

class MainDialog : public skin::ModalDialog, private ProgressWindow {
public:
    explicit MainDialog(const platform::Clock& clock);
    ~MainDialog() override;

    int32_t Run(HWND owner);

    void SetSettingsHook(SettingsHook hook) { settings_hook_ = hook; }

    // Whether the start button passes account and password to the game.
    bool GameTakesAccount = false;
    char Account[kAccountBytes] = {};    // from the command line when the game takes it
    char Password[kPasswordBytes] = {};  // likewise

private:
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;

    void Open();
    void SetUpButtons();
    void SetUpServerButtons();
    void RescaleControls();
    void OnCommand(int id);
    void OnCountdownTick();
    void OnPageCheckTick();
    INT_PTR OnStaticColour(HDC dc, HWND control);

    void StartUpdate();
    void DiscardWorker();
    void CreateWorker();
    void StartWorker();
    int32_t SelectedEntry() const;
    void RepaintUnderStatus();
    void EndUnderRunLock(int32_t result);
    void ShowBeforeNestedLoop();

    // ProgressWindow
    WorkerView Worker() override;
    engine::StatusChannel* Channel() override { return channel_.get(); }
    void SetStatusText(const char* gbk) override;
    void SetWindowTitle(const char* gbk) override;
    void SetProgress(int32_t lower, int32_t upper, int32_t position) override;
    void EnableStartButton(bool enabled) override;
    void EnableUpdateButton(bool enabled) override;
    void EnableServerChoice(bool enabled) override;
    void StopProgressTimer() override;
    void EndDialogUnderRunLock(int32_t result) override { EndUnderRunLock(result); }
    void RestartWorker(bool new_channel) override;
    void ShowFileFailedBox(uint32_t system_error) override;
    int32_t RunManualDownloadDialog(const char* address) override;

    const platform::Clock& clock_;
    config::Switches switches_;
    SkinChoice skin_{};
    std::unique_ptr<config::ServerList> servers_;  // about 50 KB, so on the heap
    int32_t SelectedAddress = config::kNoAddress;
    int32_t CountdownTicks = 0;

    HWND StatusText = nullptr;
    HWND ServerLabel = nullptr;
    HWND Browser = nullptr;
    HWND ServerButtons[config::kMaxServerEntries] = {};
    skin::ProgressBar Progress;
    skin::BitmapButton start_button_;
    skin::BitmapButton settings_button_;
    skin::BitmapButton exit_button_;
    skin::BitmapButton update_button_;
    skin::BitmapButton minimise_button_;
    skin::BitmapButton close_button_;
    skin::Bitmap Background;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;

    std::unique_ptr<skin::PageBrowser> page_browser_;
    std::unique_ptr<Announcement> announcement_;
    ProgressDisplay progress_;
    engine::SystemMessageSink messages_;
    // The channel outlives its worker: declared first, destroyed last.
    std::unique_ptr<engine::StatusChannel> channel_;
    std::unique_ptr<engine::UpdateWorker> worker_;
    SettingsHook settings_hook_ = nullptr;
};

}  // namespace mainwin
