// The file-system, error and process services, on the build's own system.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/process.h"
#include "platform/system_error.h"
#include "tests/engine/run_folder.h"

namespace {

TEST(FileSystemTest, KindsDirectoriesAndMoves) {
    runtest::RunFolder folder("platform-fs");
    EXPECT_EQ(platform::QueryPathType("nothing"), platform::PathType::Missing);
    EXPECT_TRUE(platform::MakeDirectory("dir"));
    EXPECT_TRUE(platform::MakeDirectory("dir"));  // an existing one is fine
    EXPECT_EQ(platform::QueryPathType("dir"), platform::PathType::Directory);
    ASSERT_TRUE(runtest::WriteBytes("dir/a.txt", "12345"));
    // Written with a forward slash and queried with a backslash, so both separators must name the
    // same file.
    EXPECT_EQ(platform::QueryPathType("dir\\a.txt"), platform::PathType::File);
    // Fails when a file already holds the name.
    EXPECT_FALSE(platform::MakeDirectory("dir/a.txt"));
    EXPECT_EQ(platform::FileLength("dir\\a.txt"), 5);
    // A directory has no length here; the result is -1.
    EXPECT_EQ(platform::FileLength("dir"), -1);

    ASSERT_TRUE(runtest::WriteBytes("b.txt", "b"));
    EXPECT_FALSE(platform::MovePath("b.txt", "dir\\a.txt"));  // never replaces
    // The refused move must leave the target's five bytes untouched.
    EXPECT_EQ(runtest::ReadBytes("dir/a.txt"), "12345");
    EXPECT_TRUE(platform::MovePath("b.txt", "dir\\c.txt"));
    EXPECT_EQ(runtest::ReadBytes("dir/c.txt"), "b");

    EXPECT_TRUE(platform::TruncateFile("dir\\a.txt", 2));
    EXPECT_EQ(runtest::ReadBytes("dir/a.txt"), "12");
    EXPECT_TRUE(platform::TruncateFile("dir\\a.txt", 10));  // never extends
    EXPECT_EQ(runtest::ReadBytes("dir/a.txt"), "12");

    // Refused while the directory still holds files; after both deletes below it succeeds.
    EXPECT_FALSE(platform::RemoveEmptyDirectory("dir"));
    EXPECT_TRUE(platform::DeleteFileAt("dir\\a.txt"));
    EXPECT_TRUE(platform::DeleteFileAt("dir/c.txt"));
    // A second delete of the same file fails.
    EXPECT_FALSE(platform::DeleteFileAt("dir/c.txt"));
    EXPECT_TRUE(platform::RemoveEmptyDirectory("dir"));
}

TEST(FileSystemTest, WalkReportsEntriesAndReadOnly) {
    runtest::RunFolder folder("platform-walk");
    ASSERT_TRUE(runtest::WriteBytes("top/a.txt", "a"));
    ASSERT_TRUE(runtest::WriteBytes("top/sub/b.txt", "b"));
    // Clearing the owner's write bit is what the walk must report as read_only.
    std::filesystem::permissions("top/a.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::set<std::string> seen;
    // The callback is a captureless lambda passed as a function pointer, so the set reaches it
    // only through this void* context.
    struct Context {
        std::set<std::string>* seen;
    } context{&seen};
    ASSERT_TRUE(platform::WalkDirectory(
        "top",
        [](void* raw, const platform::DirectoryEntry& entry) {
            std::string tag = std::string(entry.name) + (entry.is_directory ? "/" : "") +
                              (entry.read_only ? " ro" : "");
            static_cast<Context*>(raw)->seen->insert(tag);
        },
        &context));
    // Only direct children are listed: sub/b.txt is absent, and a directory is marked by the
    // trailing slash.
    EXPECT_EQ(seen, (std::set<std::string>{"a.txt ro", "sub/"}));
    // Expected to succeed on the read-only file.
    EXPECT_TRUE(platform::SetArchiveOnly("top/a.txt"));
    // A missing directory makes the walk fail; the null callback is never called.
    EXPECT_FALSE(platform::WalkDirectory("missing", nullptr, nullptr));
}

TEST(FileSystemTest, TooLongPathFails) {
    // kMaxPathBytes characters plus a NUL overflow the native buffer, while one character fewer
    // fits exactly. An overlong path queries as Missing rather than as an error.
    std::string longest(platform::kMaxPathBytes, 'x');
    char native[platform::kMaxPathBytes];
    EXPECT_FALSE(platform::NativePath(longest.c_str(), native));
    EXPECT_TRUE(platform::NativePath(longest.substr(1).c_str(), native));
    EXPECT_EQ(platform::QueryPathType(longest.c_str()), platform::PathType::Missing);
}

TEST(SystemErrorTest, CodesRoundTripAndHaveText) {
    platform::SetLastErrorCode(2);
    EXPECT_EQ(platform::LastErrorCode(), 2u);
    char text[128];
    // The text for code 2 must be non-empty and carry no trailing newline.
    platform::SystemErrorText(2, text, sizeof(text));
    EXPECT_GT(std::string(text).size(), 0u);
    EXPECT_NE(std::string(text).back(), '\n');
    char tiny[4];
    platform::SystemErrorText(2, tiny, sizeof(tiny));
    // With a four-byte buffer the text is cut to fit with its terminator.
    EXPECT_LT(std::string(tiny).size(), sizeof(tiny));
}

TEST(ProcessTest, MissingProgramDoesNotStart) {
    runtest::RunFolder folder("platform-process");
    // A program that does not exist must report failure rather than a start.
    EXPECT_FALSE(platform::StartProgramHidden("no-such-program.exe", nullptr));
}

}  // namespace
