/*
 * Drives MergeDownloadedPack, which merges a pack from the update folder into the archive at
 * kUpdatePackPath through a working copy at kTempPackPath. It reports progress as StatusRecords on
 * a channel. Each test switches the working directory to a fresh scratch folder holding empty data
 * and update folders, builds archives, and merges. It then checks the records drained from
 * channel_, the archive read back by Contents, whether the working copy remains, and the boxes
 * caught in sink_. Failure cases require the archive in use to stay byte for byte as before.
 */
#include "engine/pack_merge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/pack_file.h"
#include "engine/status_records.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "tests/support/file_helpers.h"
#include "tests/support/recording_message_sink.h"

namespace engine {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// An archive of one file, written byte by byte so that the name may be one
// add_data refuses.
std::string OneFileArchive(const std::string& name, const std::string& data) {
    // Writes value little-endian into four bytes that must already exist.
    auto put = [](std::string& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    // The index starts right after the data, and the names after its single 16-byte record.
    const uint32_t index = static_cast<uint32_t>(32 + data.size());
    std::string bytes(32, '\0');
    bytes.replace(0, 4, "PACK");
    put(bytes, 4, 1);
    put(bytes, 8, index);
    put(bytes, 12, 32);
    put(bytes, 20, index + 16);
    bytes += data;
    std::string record(16, '\0');
    put(record, 0, PackNameHash(name.c_str()));
    put(record, 4, 32);
    put(record, 12, static_cast<uint32_t>(data.size()));
    bytes += record;
    // Longer names are cut to 80 bytes and shorter ones padded with zeros; only nonzero bytes are
    // scrambled, so the terminator stays zero.
    std::string stored = name;
    stored.resize(80, '\0');
    for (char& c : stored) {
        if (c != 0) c = static_cast<char>(static_cast<uint8_t>(c) ^ kPackNameKey);
    }
    return bytes + stored;
}

// Each test runs in an empty game directory of its own.
class PackMergeTest : public ::testing::Test {
protected:
    // Remembers the old working directory so TearDown can return to it before the scratch folder
    // goes. Relative engine paths such as update/patch.pak then resolve inside the scratch folder.
    void SetUp() override {
        char previous[1024];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        previous_ = previous;
        scratch_ = std::make_unique<testsupport::ScratchFolder>("pack-merge-test");
        folder_ = scratch_->Path().string();
        // CreateParentFolders makes the folders above the trailing x, so only data and update are
        // created.
        ASSERT_TRUE(platform::CreateParentFolders((folder_ + "/data/x").c_str()));
        ASSERT_TRUE(platform::CreateParentFolders((folder_ + "/update/x").c_str()));
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        scratch_.reset();
    }

    // The engine's '\' paths for the C library, which takes '/' everywhere.
    static std::string NativePath(const char* path) {
        std::string native = path;
        for (char& c : native) {
            if (c == '\\') c = '/';
        }
        return native;
    }

    // Builds through PackFile with a sink of its own, so boxes from building never reach sink_.
    void MakeArchive(const char* path, const Files& files) {
        std::remove(NativePath(path).c_str());
        testsupport::RecordingMessageSink quiet;
        PackFile pack(quiet);
        ASSERT_TRUE(pack.Open(path));
        for (const auto& file : files) {
            ASSERT_TRUE(pack.add_data(file.first.c_str(), file.second.data(),
                                      static_cast<uint32_t>(file.second.size()), 0,
                                      static_cast<uint32_t>(file.second.size())));
        }
        ASSERT_TRUE(pack.Close());
    }

    // Every file of the archive at path, in index order.
    Files Contents(const char* path) {
        testsupport::RecordingMessageSink quiet;
        PackFile pack(quiet);
        Files files;
        // A sentinel entry makes any comparison fail visibly. OpenForReading keeps a missing
        // archive from being created by the check itself.
        if (!pack.OpenForReading(path)) return {{"<unopenable>", ""}};
        for (const PackEntry& entry : pack.Entries()) {
            std::string data(PackEntryLength(entry), '\0');
            pack.ReadEntry(entry, reinterpret_cast<uint8_t*>(&data[0]));
            files.emplace_back(entry.name, data);
        }
        return files;
    }

    // Drains every record written to channel_ so far, so a later call returns only newer ones.
    std::vector<StatusRecord> Records() {
        std::vector<StatusRecord> records;
        StatusRecord record;
        while (ReadStatusRecord(channel_, &record)) records.push_back(record);
        return records;
    }

    bool Merge(const char* name) { return MergeDownloadedPack(name, channel_, sink_); }

    std::string previous_;
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string folder_;
    StatusChannel channel_;
    testsupport::RecordingMessageSink sink_;
};

TEST_F(PackMergeTest, MergesThroughTheWorkingCopy) {
    MakeArchive(kUpdatePackPath, {{"keep.txt", "kept"}, {"same.txt", "old"}});
    MakeArchive("update/patch.pak", {{"same.txt", "new"}, {"added.bmp", "bitmap"}});
    ASSERT_TRUE(Merge("patch.pak"));

    std::vector<StatusRecord> records = Records();
    // One RecMerging record naming the pack is all a clean merge writes.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, RecMerging);
    EXPECT_STREQ(records[0].text, "patch.pak");
    Files merged = Contents(kUpdatePackPath);
    // Sorted by name because the archive's own order follows the hash.
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (Files{{"added.bmp", "bitmap"}, {"keep.txt", "kept"}, {"same.txt", "new"}}));
    // The working copy was renamed onto the archive, so none is left.
    EXPECT_EQ(platform::QueryPathType(kTempPackPath), platform::PathType::Missing);
    EXPECT_TRUE(sink_.Shown().empty());
}

TEST_F(PackMergeTest, WithoutAnArchiveInUseTheWorkingCopyBecomesIt) {
    // Left by an earlier run whose final rename failed: completed, not discarded.
    MakeArchive(kTempPackPath, {{"earlier.txt", "1"}});
    MakeArchive("update/patch.pak", {{"now.txt", "2"}});
    ASSERT_TRUE(Merge("patch.pak"));
    Files merged = Contents(kUpdatePackPath);
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (Files{{"earlier.txt", "1"}, {"now.txt", "2"}}));

    // With neither, the archive is created.
    std::remove(NativePath(kUpdatePackPath).c_str());
    ASSERT_TRUE(Merge("patch.pak"));
    EXPECT_EQ(Contents(kUpdatePackPath), (Files{{"now.txt", "2"}}));
}

TEST_F(PackMergeTest, AClientWithoutADataFolderGetsOneWithItsFirstArchive) {
    // Only works because SetUp left data empty.
    ASSERT_TRUE(platform::RemoveEmptyDirectory("data"));
    MakeArchive("update/patch.pak", {{"first.txt", "1"}});
    ASSERT_TRUE(Merge("patch.pak"));
    EXPECT_EQ(Contents(kUpdatePackPath), (Files{{"first.txt", "1"}}));
    EXPECT_EQ(platform::QueryPathType(kTempPackPath), platform::PathType::Missing);
}

// A kill after the merged archive took the old one's place, before the
// manifest said so, merges the same pack again on the next start: that must
// leave the archive byte for byte as it was.
TEST_F(PackMergeTest, MergingTheSamePackAgainChangesNothing) {
    MakeArchive(kUpdatePackPath, {{"keep.txt", "kept"}, {"same.txt", "old"}});
    MakeArchive("update/patch.pak", {{"same.txt", "new"}, {"added.bmp", "bitmap"}, {"e", ""}});
    ASSERT_TRUE(Merge("patch.pak"));
    // The second merge finds the same names and data and must add nothing, not even dead space.
    const std::string once = ReadFileBytes(NativePath(kUpdatePackPath).c_str());
    ASSERT_TRUE(Merge("patch.pak"));
    EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), once);
    // A changed file is still stored anew.
    MakeArchive("update/patch.pak", {{"same.txt", "newer"}});
    ASSERT_TRUE(Merge("patch.pak"));
    Files merged = Contents(kUpdatePackPath);
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(
        merged,
        (Files{{"added.bmp", "bitmap"}, {"e", ""}, {"keep.txt", "kept"}, {"same.txt", "newer"}}));
}

TEST_F(PackMergeTest, AnEmptyPackLeavesTheArchiveAsItWasAMissingOneFails) {
    MakeArchive(kUpdatePackPath, {{"a", "1"}});
    const std::string before = ReadFileBytes(NativePath(kUpdatePackPath).c_str());
    MakeArchive("update/empty.pak", {});
    ASSERT_TRUE(Merge("empty.pak"));
    EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), before);
    EXPECT_EQ(platform::QueryPathType(kTempPackPath),
              platform::PathType::Missing);  // the rename still happened

    // A missing pack fails without being created and leaves the archive alone.
    EXPECT_FALSE(Merge("missing.pak"));
    EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), before);
    EXPECT_EQ(platform::QueryPathType("update/missing.pak"), platform::PathType::Missing);
    std::vector<StatusRecord> records = Records();
    // records[0] is the RecMerging from empty.pak; the missing pack adds its own RecMerging and
    // then RecFileFailed naming its path.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].code, RecMerging);
    EXPECT_EQ(records[2].code, RecFileFailed);
    EXPECT_STREQ(records[2].text, "update/missing.pak");
}

TEST_F(PackMergeTest, FailuresEndTheRunWithTheirRecordAndKeepTheArchive) {
    struct Case {
        const char* what;
        bool hostile_update_pak;  // data\update.pak itself is malformed
        bool temp_is_folder;      // data\temp.pak cannot be created
        bool update_is_folder;    // data\update.pak exists but cannot be read
        const char* pack;         // bytes of update/bad.pak, or null for a good pack
        const char* path;         // path of the RecFileFailed record
        uint32_t error;           // its error code, when known
    };
    const uint32_t corrupt = platform::CorruptFileError();
    const Case cases[] = {
        {"hostile downloaded pack", false, false, false, "PACK\xFF\xFF\xFF\x7F", "update/bad.pak",
         corrupt},
        {"truncated downloaded pack", false, false, false, "PAC", "update/bad.pak", corrupt},
        {"hostile archive in use", true, false, false, nullptr, kTempPackPath, corrupt},
        {"working copy cannot be created", false, true, false, nullptr, kTempPackPath, 0},
        // Not replaced by whatever an old working copy holds.
        {"archive in use cannot be read", false, false, true, nullptr, kUpdatePackPath, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(NativePath(kUpdatePackPath).c_str());
        if (c.hostile_update_pak) {
            ASSERT_TRUE(
                WriteFileBytes(NativePath(kUpdatePackPath).c_str(), "PACK\x01\x00\x00\x00 junk"));
        } else if (c.update_is_folder) {
            ASSERT_TRUE(platform::CreateParentFolders("data\\update.pak\\x"));
            MakeArchive(kTempPackPath, {{"stale", "0"}});
        } else {
            MakeArchive(kUpdatePackPath, {{"a", "1"}});
        }
        if (c.pack != nullptr) {
            ASSERT_TRUE(WriteFileBytes("update/bad.pak", c.pack));
        } else {
            MakeArchive("update/bad.pak", {{"b", "2"}});
        }
        // The stale working copy stays only for the case that checks it is not put in place of an
        // unreadable archive.
        if (!c.update_is_folder) std::remove(NativePath(kTempPackPath).c_str());
        if (c.temp_is_folder) {
            ASSERT_TRUE(platform::CreateParentFolders("data\\temp.pak\\x"));
        }
        // Snapshot compared after the failed merge; the archive in use must not change.
        const std::string before = ReadFileBytes(NativePath(kUpdatePackPath).c_str());

        EXPECT_FALSE(Merge("bad.pak"));
        std::vector<StatusRecord> records = Records();
        // Records drained each round, so these two belong to this case alone.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].code, RecMerging);
        EXPECT_EQ(records[1].code, RecFileFailed);
        EXPECT_STREQ(records[1].text, c.path);
        if (c.error != 0) {
            EXPECT_EQ(records[1].values[0], c.error);
        }
        // Even where the exact code is not known, the failure record must carry a nonzero error.
        EXPECT_NE(records[1].values[0], 0u);
        EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), before);
        // Folders made for a case are removed so that later cases can create files at those paths.
        if (c.temp_is_folder) rmdir(NativePath(kTempPackPath).c_str());
        if (c.update_is_folder) {
            // The old working copy was left as a file rather than moved to kUpdatePackPath.
            EXPECT_EQ(platform::QueryPathType(kTempPackPath), platform::PathType::File);
            rmdir(NativePath(kUpdatePackPath).c_str());
        }
    }
}

TEST_F(PackMergeTest, AMergeThatKeepsFailingIsTriedThreeTimes) {
    MakeArchive(kUpdatePackPath, {{"a", "1"}});
    const std::string before = ReadFileBytes(NativePath(kUpdatePackPath).c_str());
    // A 79-character name fits the source's 80 bytes but add_data refuses it.
    const std::string long_name(79, 'n');
    ASSERT_TRUE(WriteFileBytes("update/long.pak", OneFileArchive(long_name, "x")));

    // Each of the kMaxMergeAttempts tries shows the same refusal box; then one RecMergeFailed
    // record ends the run, and the archive stays unchanged.
    EXPECT_FALSE(Merge("long.pak"));
    std::vector<StatusRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].code, RecMergeFailed);
    std::vector<testsupport::ShownMessage> shown = sink_.Shown();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kMaxMergeAttempts));
    for (const testsupport::ShownMessage& message : shown) {
        EXPECT_EQ(message.text, "FileName Too Long\n" + long_name);
        EXPECT_EQ(message.caption, "add_data Failed");
    }
    EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), before);
}

// Ends the process on the first message box without any cleanup, as if it
// were killed there.
class KillingSink : public MessageSink {
public:
    // std::_Exit skips destructors, atexit handlers and stream flushing, so the files stay exactly
    // as they were when the box came up.
    void Show(const char*, const char*) override { std::_Exit(kKilledExitCode); }
    static constexpr int kKilledExitCode = 9;
};

TEST_F(PackMergeTest, AMergeKilledWhileSavingLeavesTheArchiveAndTheNextRunCompletesIt) {
    // The archive in use holds a 79-character name, which Save reports in a
    // box after every file has been added to the working copy and before its
    // index is written: the process dies at the worst moment.
    const std::string long_name(79, 'q');
    ASSERT_TRUE(
        WriteFileBytes(NativePath(kUpdatePackPath).c_str(), OneFileArchive(long_name, "old")));
    Files patch;
    // 300 files of 1000 bytes, each filled with one letter, so the size of the working copy can be
    // checked exactly.
    for (int i = 0; i < 300; ++i)
        patch.emplace_back("file" + std::to_string(i), std::string(1000, 'a' + i % 26));
    MakeArchive("update/patch.pak", patch);
    const std::string before = ReadFileBytes(NativePath(kUpdatePackPath).c_str());

    KillingSink killing;
    // EXPECT_EXIT runs the merge in a child process; the checks after it see the files that child
    // left.
    EXPECT_EXIT(MergeDownloadedPack("patch.pak", channel_, killing),
                ::testing::ExitedWithCode(KillingSink::kKilledExitCode), "");
    EXPECT_EQ(ReadFileBytes(NativePath(kUpdatePackPath).c_str()), before);
    // The working copy was left with the added data but not its index.
    EXPECT_EQ(ReadFileBytes(NativePath(kTempPackPath).c_str()).size(),
              kPackHeaderBytes + 3 + 300 * 1000);

    // A normal run afterwards completes the merge: all 301 files, the long name included, end up
    // in the archive.
    ASSERT_TRUE(Merge("patch.pak"));
    Files merged = Contents(kUpdatePackPath);
    ASSERT_EQ(merged.size(), patch.size() + 1);
    std::sort(merged.begin(), merged.end());
    std::sort(patch.begin(), patch.end());
    EXPECT_NE(
        std::find(merged.begin(), merged.end(), std::make_pair(long_name, std::string("old"))),
        merged.end());
    for (const auto& file : patch) {
        EXPECT_NE(std::find(merged.begin(), merged.end(), file), merged.end()) << file.first;
    }
}

TEST_F(PackMergeTest, AReadOnlyArchiveInUseIsReplaced) {
    MakeArchive(kUpdatePackPath, {{"a", "1"}});
    MakeArchive("update/patch.pak", {{"b", "2"}});
    // 0444 makes the archive read-only for everyone; the merge still replaces it with the merged
    // copy holding both files.
    ASSERT_EQ(chmod(NativePath(kUpdatePackPath).c_str(), 0444), 0);
    ASSERT_TRUE(Merge("patch.pak"));
    EXPECT_EQ(Contents(kUpdatePackPath).size(), 2u);
}

}  // namespace
}  // namespace engine
