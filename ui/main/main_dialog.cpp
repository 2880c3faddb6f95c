// The main window: opening sequence, countdown, update start, commands, painting.
#include "ui/main/main_dialog.h"

#include <cstdio>

#include "config/sign_keys.h"
#include "engine/release_keys.h"
#include "engine/status_text.h"
#include "engine/worker_thread.h"
#include "platform/lock.h"
#include "ui/main/main_skin.h"
#include "ui/main/manual_download_dialog.h"
#include "ui/skin/atl_browser.h"
#include "ui/skin/control_host.h"
#include "ui/skin/dialog_layout.h"
#include "ui/skin/panel_layout.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace mainwin {

// The worker reads the window's backup block slot by slot: one slot size, one limit.
static_assert(config::kBackupAddressBytes == engine::kMaxAddressBytes,
              "the window's backup address slots must be the worker's");
// Same count of slots, so the worker, reading from BackupList[0] through BackupCount, stays inside
// the window's block.
static_assert(config::kMaxBackupAddresses == engine::kMaxBackupAddresses,
              "the window and the worker keep the same number of backup addresses");

namespace {

constexpr char kTitle[] = "青霄梦录自动升级程序";
constexpr char kInvalidServer[] = "无效的升级服务器，请重新选择！";

// One row per bitmap button: its control id, the image strip for the wide and for the narrow skin,
// and the strip index shown when disabled (or kNormalWhenDisabled).
struct ButtonPlan {
    int id;
    skin::ButtonStrip wide;
    skin::ButtonStrip narrow;
    int disabled_index;
};

}  // namespace

// servers_ is allocated here and stays non-null for the dialog's life, so every method
// dereferences it freely. progress_ gets this dialog as its ProgressWindow and the same clock.
MainDialog::MainDialog(const platform::Clock& clock)
    : clock_(clock), servers_(new config::ServerList), progress_(*this, clock) {}

// DiscardWorker comes first: it waits on RunLock, so any run has ended before the worker, and
// after it the channel, are destroyed. The icons loaded in Open are freed here.
MainDialog::~MainDialog() {
    DiscardWorker();
    if (big_icon_ != nullptr) DestroyIcon(big_icon_);
    if (small_icon_ != nullptr) DestroyIcon(small_icon_);
}

int32_t MainDialog::Run(HWND owner) {
    // A vector of 32-bit words keeps the template DWORD-aligned, as DLGTEMPLATE requires. An empty
    // vector means the template could not be loaded, and Run returns -1.
    const std::vector<uint32_t> dialog_template = skin::LoadHostedDialogTemplate(IDD_MAIN);
    if (dialog_template.empty()) return -1;
    return RunFromTemplate(owner, reinterpret_cast<const DLGTEMPLATE*>(dialog_template.data()));
}

INT_PTR MainDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        Open();
        return TRUE;
    case WM_DESTROY:
        // Takes off the marker property that Open set, before the window goes.
        RemovePropA(dialog_, kWindowProperty);
        return FALSE;
    case WM_ERASEBKGND:
        return skin::AnswerEraseWithSkin(dialog_, wparam, Background.get());
    case WM_TIMER:
        // All three timers arrive as WM_TIMER and are told apart by their id in wparam.
        if (wparam == kProgressTimer) progress_.OnProgressTimer();
        if (wparam == kCountdownTimer) OnCountdownTick();
        if (wparam == kPageCheckTimer) OnPageCheckTick();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return OnStaticColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CTLCOLORBTN:
        // A null brush lets the skin behind the buttons show through.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_LBUTTONDOWN:
        skin::DragWindow(dialog_);
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return TRUE;
    default:
        return FALSE;
    }
}

void MainDialog::Open() {
    // Marks the window with kWindowProperty. Only the property's presence matters; the value just
    // has to be non-null.
    SetPropA(dialog_, kWindowProperty, reinterpret_cast<HANDLE>(1));
    skin::CentreOverParent(dialog_);
    SetWindowTextA(dialog_, kTitle);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    big_icon_ =
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_UPDATE), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    small_icon_ = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_UPDATE), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageA(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
    SendMessageA(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

    // The order matters: the switches come first because nbgtype picks the skin, and the skin
    // comes before the buttons because it picks wide or narrow strips.
    switches_ = config::LoadSwitches();
    skin_ = SkinFor(switches_.nbgtype);
    SetUpButtons();

    Browser = GetDlgItem(dialog_, IDC_BROWSER);
    Progress.Attach(GetDlgItem(dialog_, IDC_PROGRESS));
    StatusText = GetDlgItem(dialog_, IDC_STATUS_TEXT);
    // The label has no id of its own; -1 finds the template's control with that id.
    ServerLabel = GetDlgItem(dialog_, -1);
    SetWindowTextA(ServerLabel, ServerLabelText(switches_.bUpdateTimeandSelect));

    Background.Reset(skin::LoadSkinBitmap(skin_.background_bitmap));
    skin::ShapeWindowFromBitmap(dialog_, Background.get());

    page_browser_.reset(new skin::AtlBrowser(Browser));
    announcement_.reset(new Announcement(*page_browser_, skin_.announce_section));
    // The page check timer starts only when navigation began, so without it there is no check and
    // no fallback page.
    if (announcement_->Show()) SetTimer(dialog_, kPageCheckTimer, kPageCheckPeriodMs, nullptr);

    // Must run before ChooseUpdateStart, since LoadServerList fills the ServerCount it reads.
    SetUpServerButtons();
    const UpdateStart start =
        ChooseUpdateStart(switches_.bUpdateTimeandSelect, servers_->ServerCount);
    // Without a server list only a status line is shown. Any start choice other than the three
    // here starts nothing until the update button is pressed.
    if (start == UpdateStart::kNoServerList) {
        SetStatusText("无法找到升级服务器列表文件，请检查安装");
    } else if (start == UpdateStart::kAtOnce) {
        StartUpdate();
    } else if (start == UpdateStart::kCountdown) {
        SetTimer(dialog_, kCountdownTimer, kCountdownPeriodMs, nullptr);
    }
    // Comes last, after the server buttons were placed, so the rescale works on their final
    // layout.
    RescaleControls();
}

void MainDialog::SetUpButtons() {
    static const ButtonPlan kPlan[] = {
        {IDC_START, kStripStartWide, kStripStartNarrow, 3},
        {IDC_GAME_SETTINGS, kStripSettingsWide, kStripSettingsNarrow, 3},
        {IDCANCEL, kStripExitWide, kStripExitNarrow, 3},
        {IDC_UPDATE, kStripUpdateWide, kStripUpdateNarrow, 3},
        {IDC_MINIMISE, kStripMinimiseWide, kStripMinimiseNarrow, skin::kNormalWhenDisabled},
        {IDC_CLOSE, kStripCloseWide, kStripCloseNarrow, skin::kNormalWhenDisabled},
    };
    skin::BitmapButton* buttons[] = {&start_button_,  &settings_button_, &exit_button_,
                                     &update_button_, &minimise_button_, &close_button_};
    const bool wide = skin_.buttons == ButtonSet::kWide;
    // kPlan and buttons match by index: row i sets up buttons[i].
    for (size_t i = 0; i < sizeof kPlan / sizeof kPlan[0]; ++i) {
        buttons[i]->Setup(dialog_, kPlan[i].id, wide ? kPlan[i].wide : kPlan[i].narrow,
                          kPlan[i].disabled_index);
    }
    // Start stays disabled until the progress display enables it.
    EnableStartButton(false);
}

void MainDialog::SetUpServerButtons() {
    ServerButtons[0] = GetDlgItem(dialog_, IDC_SERVER_1);
    ServerButtons[1] = GetDlgItem(dialog_, IDC_SERVER_2);
    config::LoadServerList(servers_.get());
    const int show = ShowsServerChoice(switches_.bUpdateTimeandSelect) ? SW_SHOW : SW_HIDE;
    // A button without an entry would be an empty choice that chooses nothing.
    for (int32_t i = servers_->ServerCount; i < config::kMaxServerEntries; ++i) {
        ShowWindow(ServerButtons[i], SW_HIDE);
    }
    for (int32_t i = 0; i < servers_->ServerCount; ++i) {
        SetWindowTextA(ServerButtons[i], servers_->Titles[i]);
        // Each button after the first moves to the right edge of the one before it, at that
        // button's size, so the two sit side by side.
        if (i > 0) {
            RECT r;
            GetWindowRect(ServerButtons[i - 1], &r);
            // Screen coordinates to dialog client coordinates; the RECT passes as its two corner
            // points.
            MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
            SetWindowPos(ServerButtons[i], nullptr, r.right, r.top, r.right - r.left,
                         r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ShowWindow(ServerButtons[i], show);
    }
    if (servers_->ServerCount > 0) {
        // Checks the saved selection cursel within the two-button radio group.
        CheckRadioButton(dialog_, IDC_SERVER_1, IDC_SERVER_2, IDC_SERVER_1 + servers_->cursel);
    }
}

void MainDialog::RescaleControls() {
    const skin::Dpi dpi = skin::ReadDpi(dialog_, true);
    static const int kOrder[] = {IDCANCEL,     IDC_UPDATE, IDC_GAME_SETTINGS, IDC_START,
                                 IDC_MINIMISE, IDC_CLOSE,  IDC_PROGRESS,      IDC_STATUS_TEXT};
    for (int id : kOrder) skin::RescaleControl(dialog_, GetDlgItem(dialog_, id), dpi);
    skin::RescaleControl(dialog_, ServerLabel, dpi);
    // Only the first server button is rescaled; the second is placed against it at the same size,
    // so they stay side by side.
    const RECT first = skin::RescaleControl(dialog_, ServerButtons[0], dpi);
    SetWindowPos(ServerButtons[1], nullptr, first.right, first.top, first.right - first.left,
                 first.bottom - first.top, SWP_NOZORDER | SWP_NOACTIVATE);
    skin::RescaleControl(dialog_, Browser, dpi);
    // The narrow panels are too small for the template's places.
    if (skin::WearsPanelLayout(skin_.background_bitmap)) skin::PlaceOnPanel(dialog_);
}

INT_PTR MainDialog::OnStaticColour(HDC dc, HWND control) {
    const bool server_button = control == ServerButtons[0] || control == ServerButtons[1];
    // Server buttons get the skin painted behind them before the transparent text; every other
    // static just gets the text colour.
    if (server_button) skin::PaintSkinBehind(dialog_, control, dc);
    const COLORREF colour = server_button ? skin_.server_button_colour : skin_.text_colour;
    return reinterpret_cast<INT_PTR>(skin::TransparentStatic(dc, colour));
}

void MainDialog::OnCommand(int id) {
    switch (id) {
    case IDC_START:
        // LaunchGame's result is not used: the dialog ends with kResultGameStarted whether or not
        // the game started, and LaunchGame already showed any failure.
        LaunchGame(dialog_, GameTakesAccount, Account, Password);
        EndUnderRunLock(kResultGameStarted);
        return;
    case IDC_GAME_SETTINGS:
        if (settings_hook_ != nullptr) settings_hook_(dialog_);
        return;
    case IDC_UPDATE:
        // Whether the countdown stops here depends on the switches. Without this, a running
        // countdown would start the update again when it reaches its end.
        if (UpdateButtonStopsCountdown(switches_.bUpdateTimeandSelect))
            KillTimer(dialog_, kCountdownTimer);
        StartUpdate();
        return;
    case IDC_MINIMISE:
        ShowWindow(dialog_, SW_SHOWMINNOACTIVE);
        return;
    case IDCANCEL:
        EndUnderRunLock(kResultExit);
        return;
    case IDC_CLOSE:
        EndUnderRunLock(kResultClose);
        return;
    default:
        return;
    }
}

void MainDialog::OnCountdownTick() {
    // Example: the first tick shows 9 seconds and the ninth shows 1. On the tenth tick
    // CountdownTicks is 9, so the timer stops and the update starts.
    if (CountdownTicks < kCountdownTicks) {
        char text[engine::kStatusLineBytes];
        std::snprintf(text, sizeof text, "%d 秒后自动连接当前选中的服务器进行升级！",
                      static_cast<int>(kCountdownTicks - CountdownTicks));
        SetStatusText(text);
        ++CountdownTicks;
        return;
    }
    KillTimer(dialog_, kCountdownTimer);
    StartUpdate();
}

void MainDialog::OnPageCheckTick() {
    if (announcement_ != nullptr && announcement_->Check()) KillTimer(dialog_, kPageCheckTimer);
}

// The first checked server button wins; with none checked, entry 0 is used.
int32_t MainDialog::SelectedEntry() const {
    for (int32_t i = 0; i < servers_->ServerCount; ++i) {
        if (SendMessageA(ServerButtons[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
    }
    return 0;
}

void MainDialog::StartUpdate() {
    const int32_t entry = SelectedEntry();
    // An entry without any address is as unusable as no entry at all.
    const int32_t slot = entry < servers_->ServerCount
                             ? config::ChooseAddress(*servers_, entry, clock_.NowSeconds())
                             : config::kNoAddress;
    if (slot == config::kNoAddress) {
        // The box leaves the window as it was: no worker, timers unchanged, buttons still enabled.
        MessageBoxA(dialog_, kInvalidServer, "", MB_OK);
        return;
    }
    // The entry is saved before the run begins.
    config::SaveCurrentSelection(entry);
    // The old worker is stopped and freed before the channel it writes to is replaced.
    DiscardWorker();
    channel_.reset(new engine::StatusChannel(engine::kInitialChannelCapacity));
    // Must be set before CreateWorker, which indexes AddressTable with it.
    SelectedAddress = slot;
    CreateWorker();
    // The title first: once the run is under way the worker's version becomes
    // the remote one before anything is installed.
    char title[kWindowTitleBytes];
    FormatVersionTitle(worker_->LocalVersion.load(), title);
    SetWindowTitle(title);
    StartWorker();
    SetStatusText("下载版本信息文件");
    // The update button and the server choice stay disabled during the run; the progress timer
    // then polls the worker every 100 ms.
    EnableUpdateButton(false);
    EnableServerChoice(false);
    SetTimer(dialog_, kProgressTimer, kProgressPeriodMs, nullptr);
}

void MainDialog::CreateWorker() {
    worker_.reset(new engine::UpdateWorker(servers_->AddressTable[SelectedAddress], *channel_,
                                           servers_->BackupList[0], servers_->BackupCount,
                                           messages_));
    // Read at every start, like every setting: a key added while the window
    // is open takes effect with the next attempt.
    const config::SignKeyTexts keys = config::ReadSignKeyTexts();
    engine::TrustedKeys trusted;
    // Each key text from the configuration is offered to the worker's trusted set.
    for (const char* text : keys.Key) engine::AddTrustedKey(&trusted, text);
    worker_->SetTrustedKeys(trusted);
}

void MainDialog::StartWorker() {
    // A non-zero result means no thread was started.
    if (worker_->Start() != 0) {
        // No thread: the progress timer sees a run that ended without reaching a server.
        worker_->StopFlag = 1;
    }
}

void MainDialog::DiscardWorker() {
    if (worker_ == nullptr) return;
    // The flag is set before the lock is taken: taking RunLock waits until a running worker lets
    // go of it, which it does once it sees the flag.
    worker_->StopFlag = 1;
    platform::LockGuard wait(engine::RunLock());
    worker_.reset();
}

void MainDialog::RestartWorker(bool new_channel) {
    DiscardWorker();
    // With new_channel false the old channel, and anything still queued in it, carries on into the
    // new run.
    if (new_channel) channel_.reset(new engine::StatusChannel(engine::kInitialChannelCapacity));
    CreateWorker();
    StartWorker();
}

void MainDialog::EndUnderRunLock(int32_t result) {
    // The dialog may be ending from inside a nested modal loop (the settings
    // dialog, the manual download dialog), where the timers keep firing until
    // that loop returns: a later tick would end it again with another result.
    KillTimer(dialog_, kProgressTimer);
    KillTimer(dialog_, kCountdownTimer);
    KillTimer(dialog_, kPageCheckTimer);
    // Same stop-then-lock order as DiscardWorker, so EndDialog runs only after any run has
    // finished.
    if (worker_ != nullptr) worker_->StopFlag = 1;
    platform::LockGuard wait(engine::RunLock());
    EndDialog(dialog_, result);
}

void MainDialog::RepaintUnderStatus() {
    RECT r;
    GetWindowRect(StatusText, &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    // The skin first, then the text on it: the transparent static alone would
    // draw the new text over the old one.
    RedrawWindow(dialog_, &r, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

WorkerView MainDialog::Worker() {
    // A snapshot of the worker's atomic fields, each read once. exists stays false, and the other
    // fields keep their defaults, while there is no worker.
    WorkerView view;
    if (worker_ == nullptr) return view;
    view.exists = true;
    view.stop_flag = worker_->StopFlag.load() != 0;
    view.server_reached = worker_->ServerReached.load() != 0;
    view.total_bytes = worker_->TotalBytes.load();
    view.done_bytes = worker_->DoneBytes.load();
    view.local_version = worker_->LocalVersion.load();
    return view;
}

void MainDialog::SetStatusText(const char* gbk) {
    SetWindowTextA(StatusText, gbk);
    // Repaints the area under the text so the new text does not draw over the old one.
    RepaintUnderStatus();
}

void MainDialog::SetWindowTitle(const char* gbk) { SetWindowTextA(dialog_, gbk); }

void MainDialog::SetProgress(int32_t lower, int32_t upper, int32_t position) {
    Progress.LowerBound = lower;
    Progress.UpperBound = upper;
    Progress.Repaint();
    Progress.Position = position;
    Progress.Repaint();
}

void MainDialog::EnableStartButton(bool enabled) {
    EnableWindow(GetDlgItem(dialog_, IDC_START), enabled);
}

void MainDialog::EnableUpdateButton(bool enabled) {
    EnableWindow(GetDlgItem(dialog_, IDC_UPDATE), enabled);
}

void MainDialog::EnableServerChoice(bool enabled) {
    // Only buttons that have an entry are touched; hidden ones stay as they are.
    for (int32_t i = 0; i < servers_->ServerCount; ++i) EnableWindow(ServerButtons[i], enabled);
}

void MainDialog::StopProgressTimer() { KillTimer(dialog_, kProgressTimer); }

void MainDialog::ShowBeforeNestedLoop() {
    // The dialog's own loop shows the window only once it first finds its
    // queue empty; a progress tick that comes first would otherwise run this
    // nested loop over a window the player has not seen yet.
    if (!IsWindowVisible(dialog_)) ShowWindow(dialog_, SW_SHOWNORMAL);
}

void MainDialog::ShowFileFailedBox(uint32_t system_error) {
    ShowBeforeNestedLoop();
    char caption[engine::kFileFailedCaptionBytes];
    engine::FormatFileFailedCaption(system_error, caption);
    MessageBoxA(dialog_, engine::kFileFailedBoxText, caption, MB_OK);
}

int32_t MainDialog::RunManualDownloadDialog(const char* address) {
    ShowBeforeNestedLoop();
    // The box is owned by the window active now, which inside a nested loop may be a dialog other
    // than this one.
    return mainwin::RunManualDownloadDialog(GetActiveWindow(), address);
}

}  // namespace mainwin
