// The progress timer: records to texts and end states, retries and the stall watchdog.
#include "ui/main/progress_display.h"

#include <cstdio>

#include "engine/status_text.h"
#include "engine/version.h"
#include "ui/main/manual_download_dialog.h"

namespace mainwin {

namespace {

int Major(uint32_t v) { return static_cast<int>(engine::VersionMajor(v)); }
int Minor(uint32_t v) { return static_cast<int>(engine::VersionMinor(v)); }
int Patch(uint32_t v) { return static_cast<int>(engine::VersionPatch(v)); }

}  // namespace

void FormatVersionTitle(uint32_t version, char (&out)[kWindowTitleBytes]) {
    std::snprintf(out, sizeof out, "青霄梦录自动升级程序(本地版本%d.%d.%d)", Major(version),
                  Minor(version), Patch(version));
}

void ProgressDisplay::OnProgressTimer() {
    const WorkerView worker = view_.Worker();
    if (!worker.exists) return;
    if (worker.stop_flag) {
        // The run ended itself; what it left in the channel no longer matters.
        view_.StopProgressTimer();
        if (worker.server_reached) {
            view_.EndDialogUnderRunLock(kResultHandedOver);
        } else {
            // The run's last words may still wait in the channel.
            engine::StatusRecord record;
            for (engine::StatusChannel* channel = view_.Channel();
                 channel != nullptr && engine::ReadStatusRecord(*channel, &record);
                 channel = view_.Channel()) {
                if (record.code == engine::RecSignatureRefused) Handle(record);
            }
            view_.SetStatusText(refusal_[0] != '\0' ? refusal_ : engine::kNoConnectionText);
            refusal_[0] = '\0';
            view_.EnableUpdateButton(true);
            view_.EnableServerChoice(true);
        }
        return;
    }
    supervisor_.BeginTick();
    // The channel is looked up for every record: a handler may replace it.
    engine::StatusRecord record;
    for (engine::StatusChannel* channel = view_.Channel();
         channel != nullptr && engine::ReadStatusRecord(*channel, &record);
         channel = view_.Channel()) {
        supervisor_.NoteRecord(record.code);
        Handle(record);
        supervisor_.NoteHandled();
    }
    if (supervisor_.StallRestartDue()) view_.RestartWorker(true);
}

void ProgressDisplay::ShowFailure(const char* text) {
    view_.SetStatusText(text);
    view_.EnableUpdateButton(true);
    view_.EnableServerChoice(true);
}

void ProgressDisplay::Handle(const engine::StatusRecord& record) {
    // The window shows the worker's own totals, which the record's sums only echo.
    const WorkerView worker = view_.Worker();
    if (record.code == engine::RecTotals) {
        total_files_ = static_cast<int32_t>(record.values[0]);
        refusal_[0] = '\0';  // an address delivered a release this run
    }
    const engine::RunFigures figures{total_files_, worker.done_bytes, worker.total_bytes,
                                     worker.local_version};
    char text[engine::kStatusLineBytes];
    engine::FormatStatusLine(record, figures, text);
    switch (record.code) {
    case engine::RecTotals:
    case engine::RecProgress:
    case engine::RecRedownload:
        view_.SetStatusText(text);
        view_.SetProgress(0, worker.total_bytes, worker.done_bytes);
        return;
    case engine::RecMerging:
        view_.SetStatusText(text);
        return;
    case engine::RecSignatureRefused:
        view_.SetStatusText(text);
        std::snprintf(refusal_, sizeof refusal_, "%s", text);
        return;
    case engine::RecDone: {
        view_.SetStatusText(text);
        view_.SetProgress(0, 100, 100);
        char title[kWindowTitleBytes];
        FormatVersionTitle(worker.local_version, title);
        view_.SetWindowTitle(title);
        view_.EnableStartButton(true);
        view_.EnableUpdateButton(false);
        return;
    }
    case engine::RecDownloadFailed:
        if (supervisor_.RestartAfterFailure()) {
            view_.RestartWorker(false);
            return;
        }
        ShowFailure(text);
        view_.StopProgressTimer();
        return;
    case engine::RecMergeFailed:
        ShowFailure(text);
        view_.StopProgressTimer();
        return;
    case engine::RecFileFailed:
        ShowFailure(text);
        view_.ShowFileFailedBox(record.values[0]);
        view_.StopProgressTimer();
        return;
    case engine::RecManualDownload: {
        view_.SetStatusText(text);
        char fallback[config::kManualDownloadAddressBytes];
        config::ReadManualDownloadFallback(fallback);
        // Only "下载" ends the window: "关闭", and a dialog that could not be
        // created, leave it open for another start.
        if (view_.RunManualDownloadDialog(ManualDownloadAddress(record.text, fallback)) ==
            kManualDownloadChosen) {
            view_.EndDialogUnderRunLock(kResultGameStarted);
        } else {
            view_.StopProgressTimer();
            view_.EnableUpdateButton(true);
        }
        return;
    }
    default:
        return;  // consumed; it still disarms the watchdog
    }
}

}  // namespace mainwin
