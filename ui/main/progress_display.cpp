// The progress timer: records to texts and end states, retries and the stall watchdog.
#include "ui/main/progress_display.h"

#include <cstdio>

#include "ui/skin/manual_download_dialog.h"

namespace mainwin {

namespace {

constexpr int kMajorShift = 16;
constexpr int kMinorShift = 8;

int Major(uint32_t v) { return static_cast<int>((v >> kMajorShift) & 255); }
int Minor(uint32_t v) { return static_cast<int>((v >> kMinorShift) & 255); }
int Patch(uint32_t v) { return static_cast<int>(v & 255); }

}  // namespace

int32_t SizeKb(int64_t bytes) { return static_cast<int32_t>((bytes + 1023) / 1024); }

void FormatCompleteText(uint32_t version, char (&out)[kStatusLineBytes]) {
    std::snprintf(out, sizeof out, "升级完成(本地版本%d.%d.%d)", Major(version), Minor(version),
                  Patch(version));
}

void FormatVersionTitle(uint32_t version, char (&out)[kWindowTitleBytes]) {
    std::snprintf(out, sizeof out, "青霄梦录自动升级程序(本地版本%d.%d.%d)", Major(version),
                  Minor(version), Patch(version));
}

bool FormatRecordText(const engine::StatusRecord& record, int32_t total_files,
                      const WorkerView& worker, char (&out)[kStatusLineBytes]) {
    const int32_t done_kb = SizeKb(worker.done_bytes);
    const int32_t total_kb = SizeKb(worker.total_bytes);
    const int32_t file_kb = SizeKb(record.values[0]);
    const int32_t received_kb = SizeKb(record.values[1]);
    out[0] = '\0';
    switch (record.code) {
    case engine::RecTotals:
        std::snprintf(out, sizeof out, "总共 %d 个文件(%d KB/%d KB)", total_files, done_kb, total_kb);
        return true;
    case engine::RecProgress:
        std::snprintf(out, sizeof out, "下载 %s (%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)",
                      record.text, received_kb, file_kb, total_files, done_kb, total_kb);
        return true;
    case engine::RecMerging:
        std::snprintf(out, sizeof out, "下载完成，正在合并 %s", record.text);
        return true;
    case engine::RecRedownload:
        std::snprintf(out, sizeof out, "%s校验失败，重新下载(%d KB/%d KB)，总共 %d 个文件(%d KB/%d KB)",
                      record.text, received_kb, file_kb, total_files, done_kb, total_kb);
        return true;
    default:
        return false;
    }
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
            view_.SetStatusText("连接升级服务器失败！");
            view_.EnableUpdateButton(true);
            view_.EnableServerChoice(true);
        }
        return;
    }
    if (!read_before_) {
        read_before_ = true;
        last_record_time_ = clock_.TickMs();
    }
    // The channel is looked up for every record: a handler may replace it.
    engine::StatusRecord record;
    for (engine::StatusChannel* channel = view_.Channel();
         channel != nullptr && engine::ReadStatusRecord(*channel, &record);
         channel = view_.Channel()) {
        last_record_code_ = record.code;
        Handle(record);
        last_record_time_ = clock_.TickMs();
    }
    if (last_record_code_ == engine::RecProgress &&
        clock_.TickMs() - last_record_time_ >= kStallRestartMs) {
        view_.RestartWorker(true);
        last_record_time_ = clock_.TickMs();
        last_record_code_ = 0;
    }
}

void ProgressDisplay::ShowFailure(const char* text) {
    view_.SetStatusText(text);
    view_.EnableUpdateButton(true);
    view_.EnableServerChoice(true);
}

void ProgressDisplay::Handle(const engine::StatusRecord& record) {
    // The window shows the worker's own totals, which the record's sums only echo.
    const WorkerView worker = view_.Worker();
    char text[kStatusLineBytes];
    switch (record.code) {
    case engine::RecTotals:
        total_files_ = static_cast<int32_t>(record.values[0]);
        [[fallthrough]];
    case engine::RecProgress:
    case engine::RecRedownload:
        FormatRecordText(record, total_files_, worker, text);
        view_.SetStatusText(text);
        view_.SetProgress(0, worker.total_bytes, worker.done_bytes);
        return;
    case engine::RecMerging:
        FormatRecordText(record, total_files_, worker, text);
        view_.SetStatusText(text);
        return;
    case engine::RecDone: {
        FormatCompleteText(worker.local_version, text);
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
        ++failure_count_;
        if (failure_count_ % 2 == 1) {
            view_.RestartWorker(false);
            return;
        }
        std::snprintf(text, sizeof text, "更新失败,请尝试其他升级服务器,错误代码(%d)",
                      static_cast<int>(record.values[0]));
        ShowFailure(text);
        failure_count_ = 0;
        view_.StopProgressTimer();
        return;
    case engine::RecMergeFailed:
        ShowFailure("更新失败，请尝试重新运行升级程序！");
        view_.StopProgressTimer();
        return;
    case engine::RecFileFailed:
        ShowFailure("更新失败，请尝试重新运行更新程序。");
        view_.ShowFileFailedBox(record.values[0]);
        view_.StopProgressTimer();
        return;
    case engine::RecManualDownload:
        skin::SetManualDownloadAddress(record.text);
        view_.SetStatusText("请手动下载更新！");
        if (view_.RunManualDownloadDialog() == skin::kManualDownloadClosed) {
            view_.StopProgressTimer();
            view_.EnableUpdateButton(true);
        } else {
            view_.EndDialogUnderRunLock(kResultGameStarted);
        }
        return;
    default:
        return;  // consumed; it still disarms the watchdog
    }
}

}  // namespace mainwin
