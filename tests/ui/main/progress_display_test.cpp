// The progress timer against a recording window: texts of every record, the
// retry policy, the stall watchdog and the end states.
#include "ui/main/progress_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/status_records.h"
#include "tests/support/game_folder.h"
#include "tests/support/settable_clock.h"
#include "ui/main/manual_download_dialog.h"

namespace {

using mainwin::ProgressDisplay;
using mainwin::WorkerView;

// Records what the display does to its window, in order.
class RecordingView : public mainwin::ProgressWindow {
public:
    // The channel is owned here so RestartWorker can replace it; worker.exists starts true so the
    // display acts on records unless a test says otherwise.
    RecordingView() : channel(new engine::StatusChannel) { worker.exists = true; }

    WorkerView Worker() override { return worker; }
    engine::StatusChannel* Channel() override { return channel.get(); }
    void SetStatusText(const char* gbk) override { status = gbk; }
    void SetWindowTitle(const char* gbk) override { title = gbk; }
    void SetProgress(int32_t lower, int32_t upper, int32_t position) override {
        bar = {lower, upper, position};
    }
    void EnableStartButton(bool enabled) override { start_enabled = enabled; }
    void EnableUpdateButton(bool enabled) override { update_enabled = enabled; }
    void EnableServerChoice(bool enabled) override { servers_enabled = enabled; }
    void StopProgressTimer() override { timer_running = false; }
    void EndDialogUnderRunLock(int32_t result) override { ended_with = result; }
    // A restart with new_channel true drops every waiting record and any failed state along with
    // the old channel; false keeps the same channel. The bools are kept in order for the tests to
    // compare.
    void RestartWorker(bool new_channel) override {
        restarts.push_back(new_channel);
        if (new_channel) channel.reset(new engine::StatusChannel);
    }
    void ShowFileFailedBox(uint32_t system_error) override { file_box_error = system_error; }
    int32_t RunManualDownloadDialog(const char* address) override {
        manual_address = address;
        return manual_result;
    }

    WorkerView worker;
    std::unique_ptr<engine::StatusChannel> channel;
    // Each field starts at a value no display call would set (placeholder status text, -1 for the
    // enable flags and the box error, -100 for the dialog result). This lets a test tell whether a
    // method was called at all.
    std::string status = "自动升级当前信息";
    std::string title;
    std::vector<int32_t> bar;
    int start_enabled = -1;
    int update_enabled = -1;
    int servers_enabled = -1;
    bool timer_running = true;
    int32_t ended_with = -100;
    std::vector<bool> restarts;
    int64_t file_box_error = -1;
    int32_t manual_result = mainwin::kManualDownloadClosed;
    std::string manual_address;
};

class ProgressDisplayTest : public ::testing::Test {
protected:
    RecordingView view;
    testsupport::SettableClock clock;
    // Members are constructed in declaration order, so view and clock exist before display takes
    // them.
    ProgressDisplay display{view, clock};
};

// Sizes are shown in KB rounded up: 9000 bytes shows 9 KB, 5000 shows 5, 1000 shows 1 and 1025
// shows 2. The bar takes the worker's byte totals as {0, total, done}, and file texts are prefixed
// to the totals summary.
TEST_F(ProgressDisplayTest, EachRecordShowsItsText) {
    view.worker.total_bytes = 9000;
    view.worker.done_bytes = 5000;
    engine::WriteTotals(*view.channel, 3, 1, 2);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "总共 3 个文件(5 KB/9 KB)");
    EXPECT_EQ(view.bar, (std::vector<int32_t>{0, 9000, 5000}));

    engine::WriteProgress(*view.channel, "data/a.pak", 2048, 1000);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "下载 data/a.pak (1 KB/2 KB)，总共 3 个文件(5 KB/9 KB)");

    engine::WriteRedownload(*view.channel, "data/b.dat", 1025, 0);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "data/b.dat校验失败，重新下载(0 KB/2 KB)，总共 3 个文件(5 KB/9 KB)");

    // The bar is cleared first so the test can tell that the merging record left it untouched.
    view.bar.clear();
    engine::WriteMerging(*view.channel, "data/a.pak");
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "下载完成，正在合并 data/a.pak");
    EXPECT_TRUE(view.bar.empty()) << "merging does not touch the bar";
    EXPECT_TRUE(view.timer_running);
}

// One tick drains every waiting record, so the last one sets the text; the file count from the
// first record is kept, and the channel ends empty.
TEST_F(ProgressDisplayTest, AllWaitingRecordsAreReadInOneTick) {
    engine::WriteTotals(*view.channel, 2, 0, 0);
    engine::WriteProgress(*view.channel, "a", 10, 10);
    engine::WriteMerging(*view.channel, "b");
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "下载完成，正在合并 b");
    EXPECT_EQ(display.TotalFiles(), 2);
    EXPECT_EQ(view.channel->Used(), 0);
}

// With nothing to download, the bar's range collapses to 0..0 rather than being left unset.
TEST_F(ProgressDisplayTest, TotalsWithNothingToDownloadShowAnEmptyBar) {
    engine::WriteTotals(*view.channel, 0, 0, 0);
    display.OnProgressTimer();
    EXPECT_EQ(view.bar, (std::vector<int32_t>{0, 0, 0}));
}

// local_version packs major, minor and patch as major<<16 | minor<<8 | patch, so 1, 2 and 3 show
// as "1.2.3". The timer keeps running, and a later tick with no record leaves the completion text
// alone.
TEST_F(ProgressDisplayTest, CompletionEnablesStartAndShowsTheNewVersion) {
    view.worker.local_version = (1u << 16) | (2u << 8) | 3u;
    engine::WriteDone(*view.channel);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "升级完成(本地版本1.2.3)");
    EXPECT_EQ(view.title, "青霄梦录自动升级程序(本地版本1.2.3)");
    EXPECT_EQ(view.bar, (std::vector<int32_t>{0, 100, 100}));
    EXPECT_EQ(view.start_enabled, 1);
    EXPECT_EQ(view.update_enabled, 0);
    EXPECT_EQ(view.servers_enabled, -1) << "server buttons stay disabled";
    EXPECT_TRUE(view.timer_running);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "升级完成(本地版本1.2.3)");
}

// The first transfer failure restarts the worker on the same channel and leaves the text
// untouched. A second consecutive failure shows its error code, enables the update and server
// controls, stops the timer and resets FailureCount to 0.
TEST_F(ProgressDisplayTest, TransferFailuresRestartSilentlyThenShowThenRestartAgain) {
    engine::WriteDownloadFailed(*view.channel, 7);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts, std::vector<bool>{false});
    EXPECT_EQ(view.status, "自动升级当前信息");
    EXPECT_TRUE(view.timer_running);

    engine::WriteDownloadFailed(*view.channel, 28);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts.size(), 1u);
    EXPECT_EQ(view.status, "更新失败,请尝试其他升级服务器,错误代码(28)");
    EXPECT_EQ(view.update_enabled, 1);
    EXPECT_EQ(view.servers_enabled, 1);
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(display.FailureCount(), 0);

    // The player starts again: the next failure is silent once more.
    view.timer_running = true;
    view.status = "下载版本信息文件";
    engine::WriteDownloadFailed(*view.channel, 6);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts, (std::vector<bool>{false, false}));
    EXPECT_EQ(view.status, "下载版本信息文件");
}

// Merge and file failures both stop the timer, enable the update and server controls and keep the
// dialog open. Only a file failure shows the box, with its system error; -1 means no box was
// shown.
TEST_F(ProgressDisplayTest, FailureEndStates) {
    const struct {
        const char* name;
        bool (*write)(engine::StatusChannel&);
        const char* text;
        int64_t box_error;
    } cases[] = {
        {"merge", [](engine::StatusChannel& c) { return engine::WriteMergeFailed(c, 5); },
         "更新失败，请尝试重新运行升级程序！", -1},
        {"file", [](engine::StatusChannel& c) { return engine::WriteFileFailed(c, "a.dll", 32); },
         "更新失败，请尝试重新运行更新程序。", 32},
    };
    for (const auto& c : cases) {
        // A fresh window and display for each case keep the failure count and end state of one
        // case out of the next; only the clock is shared.
        RecordingView v;
        ProgressDisplay d(v, clock);
        ASSERT_TRUE(c.write(*v.channel));
        d.OnProgressTimer();
        EXPECT_EQ(v.status, c.text) << c.name;
        EXPECT_EQ(v.update_enabled, 1) << c.name;
        EXPECT_EQ(v.servers_enabled, 1) << c.name;
        EXPECT_FALSE(v.timer_running) << c.name;
        EXPECT_EQ(v.file_box_error, c.box_error) << c.name;
        EXPECT_EQ(v.ended_with, -100) << c.name;
    }
}

// Once stop_flag is set, a reached server ends the dialog with 1. An unreached one shows the
// connection failure and enables the update and server controls, leaving the dialog open.
TEST_F(ProgressDisplayTest, WorkerThatEndedItself) {
    // Records still waiting are not read once the worker has stopped itself.
    engine::WriteDone(*view.channel);
    view.worker.stop_flag = true;
    view.worker.server_reached = true;
    display.OnProgressTimer();
    EXPECT_EQ(view.ended_with, 1);
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(view.status, "自动升级当前信息");

    RecordingView unreachable;
    ProgressDisplay other(unreachable, clock);
    unreachable.worker.stop_flag = true;
    other.OnProgressTimer();
    EXPECT_EQ(unreachable.status, "连接升级服务器失败！");
    EXPECT_EQ(unreachable.update_enabled, 1);
    EXPECT_EQ(unreachable.servers_enabled, 1);
    EXPECT_EQ(unreachable.ended_with, -100);
}

// Without a worker the tick does nothing, even with a record waiting.
TEST_F(ProgressDisplayTest, NoWorkerNoAction) {
    view.worker.exists = false;
    engine::WriteDone(*view.channel);
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "自动升级当前信息");
}

// A manual download record stops the timer, enables only the update button and shows the dialog
// with the record's address. The dialog result decides the end: kManualDownloadClosed keeps the
// main dialog, kManualDownloadChosen ends it with 0.
TEST_F(ProgressDisplayTest, ManualDownloadClosedOrChosen) {
    engine::WriteManualDownload(*view.channel, "http://dl.example.com/client");
    display.OnProgressTimer();
    EXPECT_EQ(view.status, "请手动下载更新！");
    EXPECT_EQ(view.manual_address, "http://dl.example.com/client");
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(view.update_enabled, 1);
    EXPECT_EQ(view.servers_enabled, -1) << "server buttons stay disabled";
    EXPECT_EQ(view.ended_with, -100);

    // A record without an address: the deployment's fallback from updatecfg.ini.
    testsupport::GameFolder folder;
    ASSERT_TRUE(folder.Enter());
    ASSERT_TRUE(
        folder.Write("updatecfg.ini", "[ManualDownload]\r\naddress=dl.example.com/fallback\r\n"));
    RecordingView chosen;
    chosen.manual_result = mainwin::kManualDownloadChosen;
    ProgressDisplay other(chosen, clock);
    engine::WriteManualDownload(*chosen.channel, "");
    other.OnProgressTimer();
    EXPECT_EQ(chosen.manual_address, "dl.example.com/fallback");
    EXPECT_EQ(chosen.ended_with, 0);
}

// A dialog that could not be created leaves the window as "关闭" does, not as
// if the player had gone to download.
TEST_F(ProgressDisplayTest, ManualDownloadDialogThatFailsToOpen) {
    // -1 here is the dialog result for a dialog that could not be created.
    view.manual_result = -1;
    engine::WriteManualDownload(*view.channel, "http://dl.example.com/client");
    display.OnProgressTimer();
    EXPECT_EQ(view.ended_with, -100);
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(view.update_enabled, 1);
}

// A record holding only an unknown code byte is skipped but still becomes LastRecordCode. The
// watchdog is armed only while the last record is file progress, so 100 s pass with no restart.
TEST_F(ProgressDisplayTest, UnknownCodeIsSkippedAndDisarmsTheWatchdog) {
    engine::WriteProgress(*view.channel, "a", 10, 1);
    view.channel->BeginRecord();
    const uint8_t code = 7;
    view.channel->Append(&code, 1);
    view.channel->EndRecord();
    display.OnProgressTimer();
    EXPECT_EQ(display.LastRecordCode(), 7);
    EXPECT_EQ(view.status, "下载 a (1 KB/1 KB)，总共 0 个文件(0 KB/0 KB)");
    clock.AdvanceMs(100000);
    display.OnProgressTimer();
    EXPECT_TRUE(view.restarts.empty());
}

TEST_F(ProgressDisplayTest, WatchdogRestartsAStalledDownloadOnce) {
    // The start is 4096 ms before the 32-bit tick counter wraps, so the stall must still be
    // measured correctly across the wrap.
    clock.SetTicks(0xFFFFF000u);  // the tick counter wraps during the wait
    engine::WriteProgress(*view.channel, "a", 100, 50);
    display.OnProgressTimer();
    // One millisecond short of kStallRestartMs nothing happens; reaching it exactly restarts with
    // a new channel and resets LastRecordCode to 0, which disarms the watchdog.
    clock.AdvanceMs(mainwin::kStallRestartMs - 1);
    display.OnProgressTimer();
    EXPECT_TRUE(view.restarts.empty());
    clock.AdvanceMs(1);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts, std::vector<bool>{true});
    EXPECT_EQ(display.LastRecordCode(), 0);
    // Disarmed until the next file progress record.
    clock.AdvanceMs(100000);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts.size(), 1u);
    // A new progress record re-arms the watchdog, which then counts from the tick that read it.
    engine::WriteProgress(*view.channel, "a", 100, 60);
    display.OnProgressTimer();
    clock.AdvanceMs(mainwin::kStallRestartMs);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts.size(), 2u);
}

// A merge may run long, and a merging record does not arm the watchdog however much time passes.
TEST_F(ProgressDisplayTest, NoWatchdogDuringAMerge) {
    engine::WriteMerging(*view.channel, "a.pak");
    display.OnProgressTimer();
    clock.AdvanceMs(10 * mainwin::kStallRestartMs);
    display.OnProgressTimer();
    EXPECT_TRUE(view.restarts.empty());
}

// A totals record with no fields fails the channel, and nothing after it is read, not even Done.
// The watchdog armed by the earlier progress still fires, and the restart's new channel clears the
// failure.
TEST_F(ProgressDisplayTest, AShortRecordFailsTheChannelButTheWatchdogStillFires) {
    engine::WriteProgress(*view.channel, "a", 100, 50);
    view.channel->BeginRecord();
    const uint8_t code = engine::RecTotals;  // and no fields
    view.channel->Append(&code, 1);
    view.channel->EndRecord();
    display.OnProgressTimer();
    EXPECT_TRUE(view.channel->Failed());
    engine::WriteDone(*view.channel);
    display.OnProgressTimer();
    EXPECT_NE(view.start_enabled, 1) << "a failed channel yields nothing more";
    clock.AdvanceMs(mainwin::kStallRestartMs);
    display.OnProgressTimer();
    EXPECT_EQ(view.restarts, std::vector<bool>{true});
    EXPECT_FALSE(view.channel->Failed()) << "the restart brought a new channel";
}

}  // namespace
