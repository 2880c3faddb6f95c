// The main window's progress timer: turns the worker's status records into the
// status line, the progress bar, the title and the buttons, restarts failed or
// stalled runs, and reaches the end states (complete, handed over, failures,
// manual download).
//
// The display talks to its window only through ProgressWindow, so the whole
// policy (texts, retries, the 45-second watchdog) runs in tests with a
// recording view, a real StatusChannel and a SettableClock.
//
// Thread contract: everything here runs on the window's thread. The view's
// modal parts (the file-failure box, the manual download dialog) run nested
// message loops in which the timer fires again; OnProgressTimer is safe to
// re-enter because each record is consumed, and the channel's lock released,
// before the window is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/run_supervisor.h"
#include "engine/status_channel.h"
#include "engine/status_records.h"
#include "engine/status_text.h"
#include "platform/clock.h"

namespace mainwin {

// Results of the main dialog (its process's exit code).
constexpr int32_t kResultGameStarted = 0;  // also: the player chose the manual download
constexpr int32_t kResultHandedOver = 1;   // the run started a program that replaces the updater
constexpr int32_t kResultExit = 2;         // exit button, Escape, system close
constexpr int32_t kResultClose = 1022;     // close button

// A stalled download (last record a file progress record) is restarted after
// this long without a record; one policy with update-cli, in the engine.
using engine::kStallRestartMs;

// Window title buffer (status lines: engine::kStatusLineBytes).
constexpr size_t kWindowTitleBytes = 128;

// The worker's values that the window reads without a lock.
struct WorkerView {
    bool exists = false;
    bool stop_flag = false;
    bool server_reached = false;
    int32_t total_bytes = 0;
    int32_t done_bytes = 0;
    uint32_t local_version = 0;
};

// What the progress display does to its window. The main dialog implements it.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual WorkerView Worker() = 0;
    // The channel of the current worker; null without one.
    virtual engine::StatusChannel* Channel() = 0;

    // Sets the status line and repaints only the area under it.
    virtual void SetStatusText(const char* gbk) = 0;
    virtual void SetWindowTitle(const char* gbk) = 0;
    // Sets the bar's bounds and repaints, then its position and repaints.
    virtual void SetProgress(int32_t lower, int32_t upper, int32_t position) = 0;
    virtual void EnableStartButton(bool enabled) = 0;
    virtual void EnableUpdateButton(bool enabled) = 0;
    virtual void EnableServerChoice(bool enabled) = 0;
    virtual void StopProgressTimer() = 0;
    // Sets StopFlag when a worker exists, takes RunLock, ends the dialog with
    // result, releases RunLock.
    virtual void EndDialogUnderRunLock(int32_t result) = 0;
    // Replaces the worker by a new one on the same address; with
    // new_channel, the channel too (what it still held is dropped).
    virtual void RestartWorker(bool new_channel) = 0;
    // The OK box of a file that could not be written; returns when closed.
    virtual void ShowFileFailedBox(uint32_t system_error) = 0;
    // Runs the manual download dialog for address; its result.
    virtual int32_t RunManualDownloadDialog(const char* address) = 0;
};

// "青霄梦录自动升级程序(本地版本a.b.c)".
void FormatVersionTitle(uint32_t version, char (&out)[kWindowTitleBytes]);

class ProgressDisplay {
public:
    ProgressDisplay(ProgressWindow& view, const platform::Clock& clock)
        : view_(view), supervisor_(clock) {}

    // Timer 1, every 100 ms while an update runs.
    void OnProgressTimer();

    // The count of transfer failures: odd ones restart silently, even ones
    // show the failure. Kept across the player's new starts.
    int32_t FailureCount() const { return supervisor_.FailureCount(); }
    int32_t TotalFiles() const { return total_files_; }
    uint8_t LastRecordCode() const { return supervisor_.LastRecordCode(); }

private:
    void Handle(const engine::StatusRecord& record);
    void ShowFailure(const char* text);

    ProgressWindow& view_;
    engine::RunSupervisor supervisor_;
    int32_t total_files_ = 0;
    // The status line of the last refused release signature of this run;
    // empty when none. Shown instead of "no connection" when every address
    // failed, since the servers were reached but could not be trusted.
    char refusal_[engine::kStatusLineBytes] = {};
};

}  // namespace mainwin
