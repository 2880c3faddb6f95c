// The path rule every configuration file follows, "<current directory>\<name>",
// and the refusal of a path that does not fit.
#include <gtest/gtest.h>

#include <string>

#include "config/ini_file.h"
#include "tests/support/game_folder.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    testsupport::GameFolder folder_;
};

TEST_F(IniFileTest, PathIsTheCurrentDirectoryAndTheName) {
    char path[config::kMaxConfigPathBytes];
    ASSERT_TRUE(config::FormCurrentDirPath("updatecfg.ini", path, sizeof path));
    EXPECT_EQ(std::string(path), folder_.Path() + "\\updatecfg.ini");
}

TEST_F(IniFileTest, PathThatDoesNotFitIsRefused) {
    // "<folder>\<name>" with its terminator needs 301 bytes; nothing may be
    // written under such a name, nor found.
    std::string name(299 - folder_.Path().size(), 'n');
    char path[config::kMaxConfigPathBytes];
    EXPECT_FALSE(config::FormCurrentDirPath(name.c_str(), path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(config::WriteConfigString(name.c_str(), "s", "k", "7"));
    EXPECT_EQ(config::ReadConfigInt(name.c_str(), "s", "k", 3), 3);
    char text[8];
    config::ReadConfigString(name.c_str(), "s", "k", "default-cut", text, sizeof text);
    EXPECT_STREQ(text, "default");

    // One byte shorter fits exactly: 299 characters and the terminator.
    name.pop_back();
    EXPECT_TRUE(config::FormCurrentDirPath(name.c_str(), path, sizeof path));
}

}  // namespace
