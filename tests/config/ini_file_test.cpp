// One key at a time through the private-profile services: values, defaults,
// cut strings, and nothing read or written where the path does not fit.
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

TEST_F(IniFileTest, WrittenValuesReadBackAndMissingOnesGiveDefaults) {
    ASSERT_TRUE(config::WriteConfigString("t.ini", "s", "n", "-12"));
    ASSERT_TRUE(config::WriteConfigString("t.ini", "s", "text", "abcdefghij"));
    EXPECT_EQ(config::ReadConfigInt("t.ini", "s", "n", 5), -12);
    EXPECT_EQ(config::ReadConfigInt("t.ini", "s", "missing", 5), 5);
    EXPECT_EQ(config::ReadConfigInt("none.ini", "s", "n", 7), 7);
    char text[8];
    config::ReadConfigString("t.ini", "s", "text", "d", text, sizeof text);
    EXPECT_STREQ(text, "abcdefg") << "cut to the buffer less one byte";
    config::ReadConfigString("t.ini", "other", "text", "d", text, sizeof text);
    EXPECT_STREQ(text, "d");
    EXPECT_TRUE(folder_.Exists("t.ini")) << "written in the current directory";
}

TEST_F(IniFileTest, NothingIsReadOrWrittenWhereThePathDoesNotFit) {
    // "<folder>\<name>" with its terminator needs 301 bytes; nothing may be
    // written under such a name, nor found.
    const std::string name(299 - folder_.Path().size(), 'n');
    EXPECT_FALSE(config::WriteConfigString(name.c_str(), "s", "k", "7"));
    EXPECT_EQ(config::ReadConfigInt(name.c_str(), "s", "k", 3), 3);
    char text[8];
    config::ReadConfigString(name.c_str(), "s", "k", "default-cut", text, sizeof text);
    EXPECT_STREQ(text, "default");
}

}  // namespace
