// The announcement keys and the game command, the path rule they share, and
// the refusal of a path that does not fit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_folder.h"
#include "ui/main/config_file.h"
#include "ui/main/page_and_game_config.h"
#include "ui/main/switches.h"

namespace {

// SetUp enters a fresh game folder, so relative names such as "updatecfg.ini" resolve inside it;
// the ASSERT stops the test if entering fails.
class PageAndGameConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    testsupport::GameFolder folder_;
};

// With no updatecfg.ini present, each reader falls back to its built-in default, and the game
// command defaults to "game.exe".
TEST_F(PageAndGameConfigTest, DefaultsWithoutFile) {
    char text[mainwin::kAnnounceBytes];
    mainwin::ReadAnnounceUrl("announce", text);
    EXPECT_STREQ(text, mainwin::kDefaultAnnounceUrl);
    mainwin::ReadAnnounceTitle("announce", text);
    // "青霄梦录客户端页面" in code page 936.
    EXPECT_STREQ(text, "\xc7\xe0\xcf\xf6\xc3\xce\xc2\xbc\xbf\xcd\xbb\xa7\xb6\xcb\xd2\xb3\xc3\xe6");
    mainwin::ReadAnnounceFallback("announce", text);
    EXPECT_STREQ(text, mainwin::kDefaultAnnounceFallback);
    char command[mainwin::kGameCommandBytes];
    mainwin::ReadGameCommand(command);
    EXPECT_STREQ(command, "game.exe");
}

// SkinFor picks the announce section from nbgtype. Of the types tried here only 2 selects
// "[announce_4W4W]"; 0, 1, 3 and 5 all read "[announce]".
TEST_F(PageAndGameConfigTest, SectionFollowsTheSkinType) {
    ASSERT_TRUE(folder_.Write("updatecfg.ini",
                              "[announce]\r\nurl=http://a/\r\ntitle=A\r\ndefault=a.htm\r\n"
                              "[announce_4W4W]\r\nurl=http://b/\r\ntitle=B\r\ndefault=b.htm\r\n"));
    struct Case {
        int nbgtype;
        const char* url;
        const char* title;
        const char* fallback;
    };
    const Case cases[] = {{0, "http://a/", "A", "a.htm"},
                          {1, "http://a/", "A", "a.htm"},
                          {2, "http://b/", "B", "b.htm"},
                          {3, "http://a/", "A", "a.htm"},
                          {5, "http://a/", "A", "a.htm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nbgtype);
        const char* section = mainwin::SkinFor(c.nbgtype).announce_section;
        char text[mainwin::kAnnounceBytes];
        mainwin::ReadAnnounceUrl(section, text);
        EXPECT_STREQ(text, c.url);
        mainwin::ReadAnnounceTitle(section, text);
        EXPECT_STREQ(text, c.title);
        mainwin::ReadAnnounceFallback(section, text);
        EXPECT_STREQ(text, c.fallback);
    }
}

// Overlong values are cut, not rejected: the 407-character URL keeps its first 299 characters, and
// the 331-character command (31 characters of path and a space, then 300 'x's) keeps its first
// 255.
TEST_F(PageAndGameConfigTest, LongValuesAreCut) {
    std::string url = "http://" + std::string(400, 'u');
    std::string command = "C:\\Program Files\\Game\\game.exe " + std::string(300, 'x');
    ASSERT_TRUE(folder_.Write(
        "updatecfg.ini", "[announce]\r\nurl=" + url + "\r\n[run]\r\ngame_exe=" + command + "\r\n"));
    char text[mainwin::kAnnounceBytes];
    mainwin::ReadAnnounceUrl("announce", text);
    EXPECT_EQ(std::string(text), url.substr(0, 299));
    char game[mainwin::kGameCommandBytes];
    mainwin::ReadGameCommand(game);
    EXPECT_EQ(std::string(game), command.substr(0, 255));
}

// FormConfigPath joins the current directory, which SetUp made the test folder, and the name with
// one backslash.
TEST_F(PageAndGameConfigTest, PathIsTheCurrentDirectoryAndTheName) {
    char path[mainwin::kMaxConfigPathBytes];
    ASSERT_TRUE(mainwin::FormConfigPath("updatecfg.ini", path));
    EXPECT_EQ(std::string(path), folder_.Path() + "\\updatecfg.ini");
}

TEST_F(PageAndGameConfigTest, PathThatDoesNotFitIsRefused) {
    // "<folder>\<name>" with its terminator needs 301 bytes; nothing may be
    // written under such a name, nor found.
    std::string name(299 - folder_.Path().size(), 'n');
    char path[mainwin::kMaxConfigPathBytes];
    // A refused path leaves path empty, and every config call then behaves as if the file were
    // absent: the write returns false and the int read returns its default of 3.
    EXPECT_FALSE(mainwin::FormConfigPath(name.c_str(), path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(mainwin::WriteConfigString(name.c_str(), "s", "k", "7"));
    EXPECT_EQ(mainwin::ReadConfigInt(name.c_str(), "s", "k", 3), 3);
    char text[8];
    // The string read still copies its default, cut to the 8-byte buffer: the 7 characters of
    // "default" plus the terminator.
    mainwin::ReadConfigString(name.c_str(), "s", "k", "default-cut", text, sizeof text);
    EXPECT_STREQ(text, "default");

    // One byte shorter fits exactly: 299 characters and the terminator.
    name.pop_back();
    EXPECT_TRUE(mainwin::FormConfigPath(name.c_str(), path));
}

}  // namespace
