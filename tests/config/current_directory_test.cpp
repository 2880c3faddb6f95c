// The one rule for paths in the game directory: "<current directory>\<name>",
// and no path at all when it does not fit.
#include <gtest/gtest.h>

#include <string>

#include "config/current_directory.h"
#include "tests/support/game_folder.h"

namespace {

class CurrentDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    testsupport::GameFolder folder_;
};

TEST_F(CurrentDirectoryTest, PathIsTheCurrentDirectoryAndTheName) {
    char directory[config::kMaxConfigPathBytes];
    ASSERT_TRUE(config::ReadCurrentDirectory(directory));
    EXPECT_EQ(std::string(directory), folder_.Path());
    char path[config::kMaxConfigPathBytes];
    ASSERT_TRUE(config::FormCurrentDirPath("updatecfg.ini", path, sizeof path));
    EXPECT_EQ(std::string(path), folder_.Path() + "\\updatecfg.ini");
}

TEST_F(CurrentDirectoryTest, PathThatDoesNotFitIsRefusedNotCut) {
    // "<folder>\<name>" with its terminator needs 301 bytes.
    std::string name(299 - folder_.Path().size(), 'n');
    char path[config::kMaxConfigPathBytes];
    EXPECT_FALSE(config::FormCurrentDirPath(name.c_str(), path, sizeof path));
    EXPECT_STREQ(path, "");
    // A smaller buffer refuses sooner.
    char small[16];
    EXPECT_FALSE(config::FormCurrentDirPath("updatecfg.ini", small, sizeof small));
    EXPECT_STREQ(small, "");

    // One byte shorter fits exactly: 299 characters and the terminator.
    name.pop_back();
    EXPECT_TRUE(config::FormCurrentDirPath(name.c_str(), path, sizeof path));
}

}  // namespace
