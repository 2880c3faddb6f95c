// The announcement keys and the game command of updatecfg.ini.
#include <gtest/gtest.h>

#include <string>

#include "config/page_and_game_config.h"
#include "tests/support/game_folder.h"

namespace {

// Enter must succeed so updatecfg.ini is looked up in a fresh folder for each test.
class PageAndGameConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Enter()); }
    testsupport::GameFolder folder_;
};

// With no updatecfg.ini each announcement value and the game command take their built-in defaults.
TEST_F(PageAndGameConfigTest, DefaultsWithoutFile) {
    char text[config::kAnnounceBytes];
    config::ReadAnnounceUrl("announce", text);
    EXPECT_STREQ(text, config::kDefaultAnnounceUrl);
    config::ReadAnnounceTitle("announce", text);
    // "青霄梦录客户端页面" in code page 936.
    EXPECT_STREQ(text, "\xc7\xe0\xcf\xf6\xc3\xce\xc2\xbc\xbf\xcd\xbb\xa7\xb6\xcb\xd2\xb3\xc3\xe6");
    config::ReadAnnounceFallback("announce", text);
    EXPECT_STREQ(text, config::kDefaultAnnounceFallback);
    char command[config::kGameCommandBytes];
    config::ReadGameCommand(command);
    EXPECT_STREQ(command, "game.exe");
}

// The section name alone chooses which url, title and default keys are read, so two sections in
// one file give independent values.
TEST_F(PageAndGameConfigTest, SectionChoosesTheKeys) {
    ASSERT_TRUE(folder_.Write("updatecfg.ini",
                              "[announce]\r\nurl=http://a/\r\ntitle=A\r\ndefault=a.htm\r\n"
                              "[announce_4W4W]\r\nurl=http://b/\r\ntitle=B\r\ndefault=b.htm\r\n"));
    struct Case {
        const char* section;
        const char* url;
        const char* title;
        const char* fallback;
    };
    const Case cases[] = {{"announce", "http://a/", "A", "a.htm"},
                          {"announce_4W4W", "http://b/", "B", "b.htm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        char text[config::kAnnounceBytes];
        config::ReadAnnounceUrl(c.section, text);
        EXPECT_STREQ(text, c.url);
        config::ReadAnnounceTitle(c.section, text);
        EXPECT_STREQ(text, c.title);
        config::ReadAnnounceFallback(c.section, text);
        EXPECT_STREQ(text, c.fallback);
    }
}

// Long values are cut, not refused: the announcement URL keeps its first 299 characters and the
// game command its first 255.
TEST_F(PageAndGameConfigTest, LongValuesAreCut) {
    std::string url = "http://" + std::string(400, 'u');
    std::string command = "C:\\Program Files\\Game\\game.exe " + std::string(300, 'x');
    ASSERT_TRUE(folder_.Write(
        "updatecfg.ini", "[announce]\r\nurl=" + url + "\r\n[run]\r\ngame_exe=" + command + "\r\n"));
    char text[config::kAnnounceBytes];
    config::ReadAnnounceUrl("announce", text);
    EXPECT_EQ(std::string(text), url.substr(0, 299));
    char game[config::kGameCommandBytes];
    config::ReadGameCommand(game);
    EXPECT_EQ(std::string(game), command.substr(0, 255));
}

}  // namespace
