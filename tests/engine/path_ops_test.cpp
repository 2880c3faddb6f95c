// Installed names, path kinds, the recursive delete and the upself.bat text.
#include "engine/path_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/self_replace_script.h"
#include "platform/file_attributes.h"
#include "tests/engine/run_folder.h"

namespace {

// Only a name ending in exactly lowercase ".wz" is renamed: "WZ", "wzx" and a bare "wz" with no
// dot keep their names, while ".wz" alone still becomes ".exe".
TEST(InstalledNameTest, OnlyExactWzBecomesExe) {
    struct Case {
        const char* name;
        const char* installed;  // nullptr: installed under its own name
    } cases[] = {
        {"bin\\game.wz", "bin\\game.exe"},
        {"update.wz", "update.exe"},
        {".wz", ".exe"},
        {"readme.txt", nullptr},
        {"game.WZ", nullptr},
        {"game.wzx", nullptr},
        {"wz", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char out[256];
        // The output is compared only when a rename is reported, so nothing is expected of it
        // otherwise.
        bool renamed = engine::InstalledName(c.name, out, sizeof(out));
        EXPECT_EQ(renamed, c.installed != nullptr) << c.name;
        if (renamed && c.installed != nullptr) {
            EXPECT_STREQ(out, c.installed);
        }
    }
    // The call must refuse a buffer too small for the result and its terminator rather than write
    // a cut name.
    char tiny[6];
    EXPECT_FALSE(engine::InstalledName("abc.wz", tiny, sizeof(tiny)));  // "abc.exe" needs 8
}

// PathKind gives 0 for nothing there, 1 for a folder and 2 for a file; one trailing '/' or '\' is
// dropped, and both separators work inside a path.
TEST(PathOpsTest, PathKindIgnoresOneTrailingSeparator) {
    runtest::RunFolder folder("pathkind");
    ASSERT_TRUE(runtest::WriteBytes("dir/file.txt", "x"));
    EXPECT_EQ(engine::PathKind("dir"), 1);
    EXPECT_EQ(engine::PathKind("dir/"), 1);
    EXPECT_EQ(engine::PathKind("dir\\"), 1);
    EXPECT_EQ(engine::PathKind("dir\\file.txt"), 2);
    EXPECT_EQ(engine::PathKind("dir/file.txt"), 2);
    EXPECT_EQ(engine::PathKind("missing"), 0);
    // An empty path counts as missing, not as the current folder.
    EXPECT_EQ(engine::PathKind(""), 0);
}

// Read-only files at top level and two levels down check that DeletePath deletes them without
// help; keep.txt beside the tree shows the delete stays inside the named path.
TEST(PathOpsTest, DeletePathRemovesReadOnlyTree) {
    runtest::RunFolder folder("deletetree");
    ASSERT_TRUE(runtest::WriteBytes("old/a.txt", "a"));
    ASSERT_TRUE(runtest::WriteBytes("old/sub/deeper/b.txt", "b"));
    ASSERT_TRUE(runtest::WriteBytes("old/sub/c.txt", "c"));
    ASSERT_TRUE(runtest::WriteBytes("keep.txt", "k"));
    // Removing owner_write makes the file read-only; the assertion after confirms the platform
    // layer sees it so before the delete is tested.
    std::filesystem::permissions("old/sub/deeper/b.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::permissions("old/a.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_TRUE(platform::IsReadOnly("old/a.txt"));

    // The trailing backslash is accepted as in PathKind, and the whole tree still goes.
    engine::DeletePath("old\\");
    EXPECT_FALSE(runtest::Exists("old"));
    EXPECT_TRUE(runtest::Exists("keep.txt"));

    ASSERT_TRUE(runtest::WriteBytes("single.txt", "s"));
    std::filesystem::permissions("single.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    engine::DeletePath("single.txt");
    EXPECT_FALSE(runtest::Exists("single.txt"));

    engine::DeletePath("missing");  // nothing to do, nothing reported
    // keep.txt surviving shows the empty path was not taken to mean the current folder.
    engine::DeletePath("");
    EXPECT_TRUE(runtest::Exists("keep.txt"));
}

TEST(PathOpsTest, CreateParentDirectoriesMakesEveryPrefix) {
    runtest::RunFolder folder("parents");
    // Both separators split components: a, a/b and a/b/c are made, but the last component is a
    // file name and is not created.
    engine::CreateParentDirectories("a\\b/c\\file.exe");
    EXPECT_EQ(engine::PathKind("a/b/c"), 1);
    EXPECT_EQ(engine::PathKind("a/b/c/file.exe"), 0);
}

// The script deletes the old updater again until the delete holds, copies the new one from the
// update folder, starts it and deletes itself; lines end in CR LF and the last has none.
TEST(SelfReplaceScriptTest, ExactText) {
    char script[engine::kMaxSelfReplaceScriptBytes];
    size_t length =
        engine::BuildSelfReplaceScript("update.exe", "update.wz", script, sizeof(script));
    const std::string expected =
        "@echo off\r\n"
        ":selfkill\r\n"
        "attrib -a -r -s -h \"update.exe\"\r\n"
        "del \"update.exe\"\r\n"
        "if exist \"update.exe\" goto selfkill\r\n"
        "copy update\\update.wz update.exe\r\n"
        "update.exe\r\n"
        "del \"upself.bat\"";
    EXPECT_EQ(std::string(script, length), expected);

    char small[64];
    // 64 bytes cannot hold the script, so the builder returns 0 rather than a cut text.
    EXPECT_EQ(engine::BuildSelfReplaceScript("update.exe", "update.wz", small, sizeof(small)), 0u);
}

#ifndef _WIN32
// A folder a player moved elsewhere and linked back (mklink /J on Windows, a
// symbolic link here): Remove takes the link away and leaves its target.
TEST(DeletePathTest, LinksAreRemovedNeverFollowed) {
    runtest::RunFolder folder("delete-links");
    ASSERT_TRUE(runtest::WriteBytes("outside/keep/a.txt", "a"));
    ASSERT_TRUE(runtest::WriteBytes("outside/b.txt", "b"));
    std::filesystem::create_directories("game/tree");
    // Link targets resolve from the link's own folder, hence one "../" for game/linked and two for
    // the links inside game/tree.
    std::filesystem::create_directory_symlink("../outside/keep", "game/linked");
    std::filesystem::create_directory_symlink("../../outside/keep", "game/tree/inner");
    std::filesystem::create_symlink("../../outside/b.txt", "game/tree/b.txt");
    ASSERT_TRUE(runtest::WriteBytes("game/tree/own.txt", "own"));
    // The target is made read-only so the final check can show whether deleting through a link
    // touched its attributes.
    std::filesystem::permissions("outside/keep/a.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);

    engine::DeletePath("game\\linked");  // the link itself
    engine::DeletePath("game/tree");     // a tree holding links
    // symlink_status looks at the link itself, so a link left behind counts even when its target
    // exists.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("game/linked")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("game/tree")));
    EXPECT_EQ(runtest::ReadBytes("outside/keep/a.txt"), "a");
    EXPECT_EQ(runtest::ReadBytes("outside/b.txt"), "b");
    // The target's attributes stay as they were, too.
    EXPECT_EQ(std::filesystem::status("outside/keep/a.txt").permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}
#endif

}  // namespace
