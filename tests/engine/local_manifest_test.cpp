// The local manifest is replaced whole, never left half written.
#include "engine/local_manifest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "platform/file_attributes.h"
#include "platform/random_access_file.h"
#include "tests/engine/run_folder.h"

namespace {

std::unique_ptr<engine::WorkList> OneEntry(int32_t done) {
    std::unique_ptr<engine::WorkList> list(new engine::WorkList);
    list->version = 0x010203;
    list->count = 1;
    engine::ManifestEntry& entry = list->entries[0];
    entry = engine::ManifestEntry{};
    entry.action = engine::ActionKind::Replace;
    entry.version = 0x010203;
    entry.size = 100;
    entry.done = done;
    std::strcpy(entry.name, "a.dat");
    return list;
}

TEST(LocalManifestTest, ReplacesTheFileWhole) {
    runtest::RunFolder folder("local-manifest");
    ASSERT_TRUE(runtest::WriteBytes("version.ini", "version = 0.0.1\n"));
    std::filesystem::permissions("version.ini", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_TRUE(engine::SaveManifest(*OneEntry(40), "version.ini", nullptr));
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.2.3\na.dat = Replace(1.2.3, 100, 40, 0)\n");
    EXPECT_FALSE(runtest::Exists("version.ini.new"));

    // A folder that does not exist: nothing is written, the old file stays.
    EXPECT_FALSE(engine::SaveManifest(*OneEntry(50), "missing/version.ini", nullptr));
    EXPECT_FALSE(runtest::Exists("missing"));

    // A run whose transfer a stop aborted writes nothing more, and says so.
    std::atomic<bool> stopped{true};
    EXPECT_TRUE(engine::SaveManifest(*OneEntry(60), "version.ini", &stopped));
    EXPECT_TRUE(engine::SaveManifest(*OneEntry(60), "missing/version.ini", &stopped));
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.2.3\na.dat = Replace(1.2.3, 100, 40, 0)\n");
}

}  // namespace

// Antivirus programs and indexers hold a file for a moment; on Windows the
// replace then meets a sharing violation and is tried again.
TEST(LocalManifestTest, AReplaceWaitsForAFileHeldBriefly) {
    runtest::RunFolder folder("local-manifest-held");
    ASSERT_TRUE(runtest::WriteBytes("version.ini", "version = 0.0.1\n"));
    platform::RandomAccessFile held;  // shares reading only
    ASSERT_TRUE(held.Open("version.ini", platform::FileAccess::kRead));
    std::thread scanner([&held] {
        platform::SleepMs(200);
        held.Close();
    });
    EXPECT_TRUE(engine::SaveManifest(*OneEntry(40), "version.ini", nullptr));
    scanner.join();
    EXPECT_EQ(runtest::ReadText("version.ini"),
              "version = 1.2.3\na.dat = Replace(1.2.3, 100, 40, 0)\n");
}
