// The applying actions on a scratch game folder.
#include "engine/apply_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/crc32.h"
#include "engine/entry_name.h"
#include "engine/pack_file.h"
#include "engine/version.h"
#include "platform/clock.h"
#include "tests/engine/run_folder.h"
#include "tests/support/recording_message_sink.h"

namespace {

using engine::ActionKind;

class ApplyEntryTest : public ::testing::Test {
protected:
    // Each test gets a folder named after it, so leftovers from one test never meet another.
    // Entries copy version 1.2.3, which the version.ini checks expect.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_.reset(new runtest::RunFolder("apply-" + name));
        list_.reset(new engine::WorkList);
        list_->version = engine::PackVersion(1, 2, 3);
    }

    // Each call appends at count and raises it; size and done are both 1. Tests that reuse slot 0
    // set count back to 0 first.
    engine::ManifestEntry& Add(ActionKind action, const char* name, uint32_t crc = 0) {
        engine::ManifestEntry& entry = list_->entries[list_->count++];
        entry = engine::ManifestEntry{};
        entry.action = action;
        entry.version = list_->version;
        entry.size = 1;
        entry.done = 1;
        entry.crc = crc;
        std::strcpy(entry.name, name);
        return entry;
    }

    // The context points at the fixture's own list, channel, message sink, stop flag and block
    // buffer, so the results of a call are read back from those members.
    engine::ApplyOutcome Apply(int32_t index) {
        engine::ApplyContext context{list_.get(), &channel_, &messages_,
                                     &stop_,      block_,    sizeof(block_)};
        return engine::ApplyEntry(context, index);
    }

    std::unique_ptr<runtest::RunFolder> folder_;
    std::unique_ptr<engine::WorkList> list_;
    engine::StatusChannel channel_;
    testsupport::RecordingMessageSink messages_;
    std::atomic<uint8_t> stop_{0};
    uint8_t block_[1000];  // smaller than the files, so copies take several blocks
};

TEST_F(ApplyEntryTest, ReplaceInstallsUnderTheInstalledName) {
    const std::string payload(2500, 'p');
    // Downloads sit under update/ with forward slashes on disk, while the entry keeps the manifest
    // name. The cases show that a lowercase .wz ending installs as .exe, while an upper-case .WZ
    // keeps its name.
    struct Case {
        const char* name;
        const char* installed;
    } cases[] = {
        {"a/b\\c/tool.wz", "a/b/c/tool.exe"},  // nested new folders
        {"readme.txt", "readme.txt"},
        {"game.WZ", "game.WZ"},
    };
    for (const Case& c : cases) {
        std::string source = std::string("update/") + c.name;
        std::replace(source.begin(), source.end(), '\\', '/');
        ASSERT_TRUE(runtest::WriteBytes(source, payload + c.name));
        Add(ActionKind::Replace, c.name);
    }
    // The old readme.txt is longer than its replacement, so an exact match afterwards shows the
    // old file was cut to the new length, not overwritten in part.
    ASSERT_TRUE(runtest::WriteBytes("readme.txt",
                                    "old and longer than the new one" + std::string(3000, 'o')));
    for (int32_t i = 0; i < list_->count; ++i) EXPECT_EQ(Apply(i), engine::ApplyOutcome::Continue);
    for (const Case& c : cases)
        EXPECT_EQ(runtest::ReadBytes(c.installed), payload + c.name) << c.name;
    // version.ini lists only entries that are still pending, so with all three done only the
    // version line remains.
    EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.2.3\n");
    EXPECT_TRUE(runtest::DrainRecords(channel_).empty());
}

TEST_F(ApplyEntryTest, ReplaceWithoutDownloadEndsTheRun) {
    Add(ActionKind::Replace, "missing.dat");
    // Without update/missing.dat the run ends with one RecFileFailed record that names the source
    // path and carries a nonzero error value, and version.ini is never written.
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
    auto records = runtest::DrainRecords(channel_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, engine::RecFileFailed);
    EXPECT_STREQ(records[0].text, "update/missing.dat");
    EXPECT_NE(records[0].values[0], 0u);
    EXPECT_EQ(list_->entries[0].action, ActionKind::Replace);  // stays pending
    EXPECT_FALSE(runtest::Exists("version.ini"));
}

TEST_F(ApplyEntryTest, RemoveDeletesTreesAndMissingPaths) {
    ASSERT_TRUE(runtest::WriteBytes("old/x/ro.txt", "r"));
    ASSERT_TRUE(runtest::WriteBytes("old/y.txt", "y"));
    // Taking write permission from a file inside the tree shows that removal still deletes a
    // folder whose files are read-only.
    std::filesystem::permissions("old/x/ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Add(ActionKind::Remove, "old");
    Add(ActionKind::Remove, "never-there");
    // Removing a path that never existed, and a CheckCRC entry whose file is absent, both still
    // return Continue.
    Add(ActionKind::CheckCRC, "checked.dat");
    Add(ActionKind::Execute, "tool.exe");
    // Each pending line in version.ini reads name = Action(version, size, done, crc), which here
    // is 1.2.3, 1, 1 and 0.
    for (int32_t i = 0; i < list_->count; ++i) EXPECT_EQ(Apply(i), engine::ApplyOutcome::Continue);
    EXPECT_FALSE(runtest::Exists("old"));
    // Execute stays pending for ever; the others are done.
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.2.3\ntool.exe = Execute(1.2.3, 1, 1, 0)\n");
}

TEST_F(ApplyEntryTest, DownLoadAsksForTheManualDownload) {
    // A DownLoad entry names a page rather than a file. Applying it ends the run with
    // RecManualDownload carrying that text, and the stop flag stays 0.
    Add(ActionKind::DownLoad, "http://www.example.com/client.html");
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
    auto records = runtest::DrainRecords(channel_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, engine::RecManualDownload);
    EXPECT_STREQ(records[0].text, "http://www.example.com/client.html");
    EXPECT_EQ(stop_.load(), 0);
}

TEST_F(ApplyEntryTest, ProgramsRunOnlyWhenTheirCrcMatches) {
    ASSERT_TRUE(runtest::WriteBytes("update/tool.exe", "program"));
    // This is the CRC the entry would need to pass. The cases use 0, and that value with its
    // lowest bit flipped, so none of them match.
    uint32_t crc = engine::Crc32(0, "program", 7);
    struct Case {
        ActionKind action;
        uint32_t crc;
    } cases[] = {
        {ActionKind::ExecuteExit, 0},
        {ActionKind::ExecuteExit, crc ^ 1},
        {ActionKind::ReplaceSelf, 0},
        {ActionKind::ReplaceSelf, crc ^ 1},
    };
    // On a CRC mismatch, both program kinds end the run with kUnverifiedProgramError, leave stop
    // at 0 and write no upself.bat. Each refusal is also appended to update_error.log.
    for (const Case& c : cases) {
        list_->count = 0;
        Add(c.action, "tool.exe", c.crc);
        EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
        auto records = runtest::DrainRecords(channel_);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, engine::RecFileFailed);
        EXPECT_STREQ(records[0].text, "update/tool.exe");
        EXPECT_EQ(records[0].values[0], engine::kUnverifiedProgramError);
        EXPECT_EQ(stop_.load(), 0);
        EXPECT_FALSE(runtest::Exists("upself.bat"));
    }
    EXPECT_NE(
        runtest::ReadText("update_error.log").find("拒绝处理tool.exe文件:程序未通过CRC校验\n"),
        std::string::npos);
}

// A program the test can watch start: it creates the file "started".
#ifdef _WIN32
constexpr char kProgramName[] = "starter.bat";
constexpr char kProgram[] = "@echo started> started\r\n";
#else
constexpr char kProgramName[] = "starter.sh";
constexpr char kProgram[] = "#!/bin/sh\necho started > started\n";
#endif

// This polls up to 200 times at 50 ms, about ten seconds, because the started program runs apart
// from the test; the final check reports whether the file appeared.
bool WaitFor(const char* path) {
    for (int i = 0; i < 200 && !runtest::Exists(path); ++i) platform::SleepMs(50);
    return runtest::Exists(path);
}

TEST_F(ApplyEntryTest, ExecuteExitStartsTheProgramAndEndsTheUpdater) {
    std::string path = std::string("update/") + kProgramName;
    ASSERT_TRUE(runtest::WriteBytes(path, kProgram));
    // On POSIX a file without execute permission cannot be started, so the bit is added before the
    // entry is applied.
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    Add(ActionKind::ExecuteExit, kProgramName, engine::Crc32(0, kProgram, std::strlen(kProgram)));
    Add(ActionKind::Replace, "later.dat");
    // ExecuteExit sets stop to 1 and ends the run without a record. version.ini is not written at
    // all, even though later.dat is still pending.
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
    EXPECT_EQ(stop_.load(), 1);
    EXPECT_TRUE(runtest::DrainRecords(channel_).empty());
    EXPECT_EQ(list_->entries[0].action, ActionKind::ExecuteExit);  // stays pending
    EXPECT_FALSE(runtest::Exists("version.ini"));
    EXPECT_TRUE(WaitFor("started"));
}

#ifdef _WIN32
TEST_F(ApplyEntryTest, ReplaceSelfWritesTheScriptAndCompletesTheEntry) {
    ASSERT_TRUE(runtest::WriteBytes("update/newself.wz", "new updater"));
    // Afterwards version.ini lists only later.dat, so the ReplaceSelf entry already counts as done
    // when the run ends, before the script has run.
    Add(ActionKind::ReplaceSelf, "newself.wz", engine::Crc32(0, "new updater", 11));
    Add(ActionKind::Replace, "later.dat");
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
    EXPECT_EQ(stop_.load(), 1);
    EXPECT_TRUE(runtest::DrainRecords(channel_).empty());
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.2.3\nlater.dat = Replace(1.2.3, 1, 1, 0)\n");
    // Wine's command interpreter runs the script: the copy lands, the
    // script removes itself (the copied "program" is text and fails to run).
    EXPECT_TRUE(WaitFor("newself.exe"));
    // The script deletes itself after it runs, which happens apart from the test, so its removal
    // is awaited with the same ten-second poll.
    for (int i = 0; i < 200 && runtest::Exists("upself.bat"); ++i) platform::SleepMs(50);
    EXPECT_FALSE(runtest::Exists("upself.bat"));
    EXPECT_EQ(runtest::ReadBytes("newself.exe"), "new updater");
}
#else
// No command interpreter runs upself.bat here: posix_spawn refuses a file
// without execute permission, as Windows would refuse a start it cannot
// make. Leaving then would be a silent exit whose next start finds the entry
// complete and keeps the old updater for good: the entry goes back to
// pending, the window shows why, and no script is left behind.
TEST_F(ApplyEntryTest, ReplaceSelfWhoseScriptCannotStartStaysPending) {
    ASSERT_TRUE(runtest::WriteBytes("update/newself.wz", "new updater"));
    const uint32_t crc = engine::Crc32(0, "new updater", 11);
    Add(ActionKind::ReplaceSelf, "newself.wz", crc);
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun);
    EXPECT_EQ(stop_.load(), 0);
    auto records = runtest::DrainRecords(channel_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, engine::RecFileFailed);
    EXPECT_STREQ(records[0].text, "upself.bat");
    // The error value is the errno of the refused start: EACCES for a file without execute
    // permission.
    EXPECT_EQ(records[0].values[0], static_cast<uint32_t>(EACCES));
    EXPECT_EQ(list_->entries[0].action, ActionKind::ReplaceSelf);
    char line[128];
    // The line is built with %x because version.ini stores the crc of a pending entry in hex.
    std::snprintf(line, sizeof line, "newself.wz = ReplaceSelf(1.2.3, 1, 1, %x)\n", crc);
    EXPECT_EQ(runtest::ReadText("version.ini"), std::string("version = 1.2.3\n") + line);
    EXPECT_FALSE(runtest::Exists("upself.bat"));
}
#endif

TEST_F(ApplyEntryTest, MergeAddsThePackAndCompletes) {
    {
        std::filesystem::create_directories("update");
        std::filesystem::create_directories("data");  // a client always has it
        engine::PackFile pack(messages_);
        ASSERT_TRUE(pack.Open("update/patch.pak"));
        ASSERT_TRUE(pack.add_data("maps\\a.map", "map data", 8, 0, 8));
        ASSERT_TRUE(pack.Close());
    }
    Add(ActionKind::Merge, "patch.pak");
    // Merge continues the run after one RecMerging record, completes the entry so that only the
    // version line remains, and shows no messages.
    EXPECT_EQ(Apply(0), engine::ApplyOutcome::Continue);
    auto records = runtest::DrainRecords(channel_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, engine::RecMerging);
    EXPECT_EQ(runtest::ReadText("version.ini"), "version = 1.2.3\n");
    engine::PackFile merged(messages_);
    ASSERT_TRUE(merged.OpenForReading("data\\update.pak"));
    EXPECT_NE(merged.Find("maps\\a.map"), nullptr);
    merged.Close();
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(ApplyEntryTest, UnsafeNamesNeverReachTheDisk) {
    // Something outside the game folder that a hostile name aims at.
    ASSERT_TRUE(runtest::WriteBytes("../apply-victim.txt", "keep"));
    ASSERT_TRUE(runtest::WriteBytes("update/x.exe", "x"));
    // The cases cover names that climb out with .., drive and share paths, absolute paths, and &
    // or % that a command line would interpret. Each is refused with kRefusedNameError and logged
    // as an unsafe name.
    struct Case {
        ActionKind action;
        const char* name;
    } cases[] = {
        {ActionKind::Remove, "..\\apply-victim.txt"},
        {ActionKind::Remove, "../apply-victim.txt"},
        {ActionKind::Replace, "..\\apply-victim.txt"},
        {ActionKind::Merge, "..\\..\\x.pak"},
        {ActionKind::Replace, "C:\\x.dll"},
        {ActionKind::Remove, "\\\\server\\share"},
        {ActionKind::Remove, "/tmp"},
        {ActionKind::ExecuteExit, "..\\x.exe"},
        {ActionKind::ReplaceSelf, "x.exe&calc.exe"},
        {ActionKind::ReplaceSelf, "%COMSPEC%.exe"},
    };
    for (const Case& c : cases) {
        list_->count = 0;
        Add(c.action, c.name, 0x1234);
        // Every case expects kRefusedNameError rather than a CRC or missing-file error, so the
        // name is checked before either of those.
        EXPECT_EQ(Apply(0), engine::ApplyOutcome::EndRun) << c.name;
        auto records = runtest::DrainRecords(channel_);
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].code, engine::RecFileFailed);
        EXPECT_STREQ(records[0].text, c.name);
        EXPECT_EQ(records[0].values[0], engine::kRefusedNameError);
        EXPECT_NE(runtest::ReadText("update_error.log")
                      .find(std::string("拒绝处理") + c.name + "文件:文件名不安全\n"),
                  std::string::npos)
            << c.name;
    }
    EXPECT_EQ(runtest::ReadBytes("../apply-victim.txt"), "keep");
    EXPECT_FALSE(runtest::Exists("upself.bat"));
    EXPECT_EQ(stop_.load(), 0);
    // The victim is removed at the end because it lies outside the test's own folder.
    std::filesystem::remove("../apply-victim.txt");
}

}  // namespace
