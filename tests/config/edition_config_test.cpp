// [ServerType] of updatecfg.ini: the editions' keys, client paths and their
// presence, and page targets.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/edition_config.h"
#include "tests/support/game_folder.h"

namespace {

// Enter must succeed before each test, since updatecfg.ini, the client paths and the page targets
// are all taken from the current directory.
class EditionConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Enter()); }
    testsupport::GameFolder folder;
};

// Only entries 0 and 1 have keys though Count is 3. Entry 1's 200-character name is cut to 127,
// and entry 2 falls back to the default name, kind 0 and no folder.
TEST_F(EditionConfigTest, EntriesWithDefaultsAndCutNames) {
    folder.Write("updatecfg.ini",
                 "[ServerType]\r\nCount=3\r\nServerName0=免费一区\r\nServerType0=1\r\n"
                 "DirName0=free\\one\r\nServerName1=" +
                     std::string(200, 'n') + "\r\n");
    EXPECT_EQ(config::ReadEditionCount(), 3);
    const config::EditionEntry first = config::ReadEditionEntry(0);
    EXPECT_STREQ(first.Name, "免费一区");
    EXPECT_EQ(first.Kind, 1);
    EXPECT_STREQ(first.Dir, "free\\one");
    EXPECT_EQ(std::string(config::ReadEditionEntry(1).Name), std::string(127, 'n'));
    const config::EditionEntry missing = config::ReadEditionEntry(2);
    EXPECT_STREQ(missing.Name, "配置错误");
    EXPECT_EQ(missing.Kind, 0);
    EXPECT_STREQ(missing.Dir, "");
}

// Without updatecfg.ini count and both remembered values are 0; the saved flag true reads back as
// 1.
TEST_F(EditionConfigTest, CountAndRememberedChoiceDefaultToZero) {
    EXPECT_EQ(config::ReadEditionCount(), 0);
    EXPECT_EQ(config::ReadEditionChoice().LastSelType, 0);
    EXPECT_EQ(config::ReadEditionChoice().LastSel, 0);
    config::SaveEditionChoice(true, 4);
    EXPECT_EQ(config::ReadEditionChoice().LastSelType, 1);
    EXPECT_EQ(config::ReadEditionChoice().LastSel, 4);
}

TEST_F(EditionConfigTest, ClientPathsAndTheirPresence) {
    folder.Write("ed1\\Zelmoria.exe", "MZ");
    folder.Write("ed2\\Zelmoria.exe\\inside.txt", "a directory of that name");
    folder.Write("ed3\\other.exe", "MZ");
    struct Case {
        std::string dir;
        bool formed;
        bool present;
    };
    const Case cases[] = {
        {"ed1", true, true},
        {"ed1/", true, true},
        {"ed1\\", true, true},
        {"ed2", true, true},  // a directory called Zelmoria.exe counts
        {"ed3", true, false},
        {"nowhere", true, false},
        {"", false, true},  // this directory's own edition
        {std::string(50, 'd'), true, false},
        {std::string(51, 'd'), false, false},  // the client path would not fit 64 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // Folder, slash and the 12-character client name: 50 + 1 + 12 = 63 characters plus the
        // terminator fill 64 bytes, so 51 is refused.
        char path[config::kClientPathBytes];
        EXPECT_EQ(config::FormClientPath(c.dir.c_str(), path), c.formed);
        if (c.formed) {
            // The slash is added as it is, even after a folder that already ends in "/" or "\".
            EXPECT_EQ(std::string(path), c.dir + "/Zelmoria.exe");
        }
        config::EditionEntry entry;
        // Presence is decided from the folder alone; an empty folder is present even though no
        // client path is formed for it.
        std::snprintf(entry.Dir, sizeof entry.Dir, "%s", c.dir.c_str());
        EXPECT_EQ(config::EditionPresent(entry), c.present);
    }
    // A trailing backslash after a file name does not hide it; an empty path is never present.
    EXPECT_TRUE(config::PathPresent("ed1\\Zelmoria.exe\\"));
    EXPECT_FALSE(config::PathPresent(""));
}

TEST_F(EditionConfigTest, PageTargets) {
    char directory[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof directory, directory), 0u);
    const std::string here = directory;
    struct Case {
        std::string url;
        bool formed;
        std::string target;
    };
    // Anything not starting with exactly "http:" is taken as a file name beside the updater and
    // joined to the current directory with a backslash.
    const Case cases[] = {
        {"http://www.example.com/a.htm", true, "http://www.example.com/a.htm"},
        {"pages\\edition.htm", true, here + "\\pages\\edition.htm"},
        // Only "http:" exactly: another scheme or case is a file beside the updater.
        {"https://www.example.com/", true, here + "\\https://www.example.com/"},
        {"HTTP://www.example.com/", true, here + "\\HTTP://www.example.com/"},
        {"http:" + std::string(254, 'x'), true, "http:" + std::string(254, 'x')},
        {"http:" + std::string(255, 'x'), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // 259 characters is the longest target kept; at 260 FormPageTarget returns false and the
        // target is left empty, not cut.
        char target[config::kPageTargetBytes];
        EXPECT_EQ(config::FormPageTarget(c.url.c_str(), target), c.formed);
        EXPECT_EQ(std::string(target), c.target);
    }
}

// The position picks key urlN; with no url0, position 0 falls back to the fixed default.
TEST_F(EditionConfigTest, PageKeyIsTheRememberedPosition) {
    folder.Write("updatecfg.ini", "[ServerType]\r\nurl1=http://www.example.com/one\r\n");
    char url[config::kPageUrlBytes];
    config::ReadPageUrl(1, url);
    EXPECT_STREQ(url, "http://www.example.com/one");
    config::ReadPageUrl(0, url);
    EXPECT_STREQ(url, "http://www.example.com/");
}

}  // namespace
