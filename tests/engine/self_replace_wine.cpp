// The real upself.bat under Wine's command interpreter: a run that meets a
// ReplaceSelf entry writes the script and starts it; the script waits for the
// old updater to let go of its file, replaces it, starts the new one, and
// deletes itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/crc32.h"
#include "engine/update_worker.h"
#include "platform/clock.h"
#include "tests/engine/run_folder.h"
#include "tests/support/recording_message_sink.h"
#include "tests/support/test_servers.h"

namespace {

std::string CrcHex(const std::string& bytes) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", engine::Crc32(0, bytes.data(), bytes.size()));
    return text;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
    for (int i = 0; i < 600 && !condition(); ++i) platform::SleepMs(50);
    return condition();
}

TEST(SelfReplaceWineTest, ScriptReplacesTheUpdaterStartsItAndRemovesItself) {
    testsupport::TestServers servers;
    std::string error;
    ASSERT_TRUE(testsupport::LoadTestServers(&servers, &error)) << error;
    runtest::RunFolder folder("wine-selfreplace");

    const std::string old_self = runtest::ReadBytes(std::string("Z:") + RUN_MARKER_EXE);
    ASSERT_GT(old_self.size(), 1000u);
    // Bytes after the image do not change what runs, only the file's size,
    // which the marker reports: that tells the new updater from the old.
    const std::string new_self = old_self + std::string(4096, 'N');
    const std::string rest = "pending for the new updater";
    ASSERT_TRUE(testsupport::WriteServedFile(
        servers, "wine/selfreplace/version.ini",
        "version = 2.0.0\nnewself.wz = ReplaceSelf(2.0.0, " + std::to_string(new_self.size()) +
            ", 0, " + CrcHex(new_self) + ")\nrest.dat = Replace(2.0.0, " +
            std::to_string(rest.size()) + ", 0, " + CrcHex(rest) + ")\n"));
    ASSERT_TRUE(testsupport::WriteServedFile(servers, "wine/selfreplace/newself.wz", new_self));
    ASSERT_TRUE(testsupport::WriteServedFile(servers, "wine/selfreplace/rest.dat", rest));

    // The old updater is running from newself.exe when the run starts. It
    // is not read-only here: Wine 8's attrib ignores quoted names and
    // several flags at once, so the script's attrib line clears nothing
    // under Wine and the script would wait for ever (Windows' attrib does).
    ASSERT_TRUE(runtest::WriteBytes("newself.exe", old_self));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    char command[] = "newself.exe --hold";
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    // Nothing holds on to the old updater's process, as in the field.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string old_line = "started " + std::to_string(old_self.size()) + "\n";
    ASSERT_TRUE(WaitUntil([&] { return runtest::ReadBytes("marker.log") == old_line; }));

    engine::StatusChannel channel;
    testsupport::RecordingMessageSink boxes;
    std::unique_ptr<engine::UpdateWorker> worker(new engine::UpdateWorker(
        (servers.http_base + "/wine/selfreplace").c_str(), channel, nullptr, 0, boxes));
    ASSERT_EQ(worker->Start(), 0);
    {
        platform::LockGuard wait(engine::RunLock());
        EXPECT_EQ(worker->StopFlag.load(), 1);
        EXPECT_EQ(worker->ServerReached.load(), 1);
        worker.reset();
    }

    const std::string both = old_line + "started " + std::to_string(new_self.size()) + "\n";
    EXPECT_TRUE(WaitUntil([&] { return runtest::ReadBytes("marker.log") == both; }))
        << runtest::ReadBytes("marker.log");
    EXPECT_TRUE(WaitUntil([] { return !runtest::Exists("upself.bat"); }));
    EXPECT_EQ(runtest::ReadBytes("newself.exe"), new_self);
    EXPECT_EQ(runtest::ReadText("version.ini"), "version = 2.0.0\nrest.dat = Replace(2.0.0, " +
                                                    std::to_string(rest.size()) + ", 0, " +
                                                    CrcHex(rest) + ")\n");
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
