// The start-up's rules that need no window: the arguments text, the account
// and password in it, the editions' keys, client paths and page targets, and
// the settings dialog's folder box text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/edition_config.h"
#include "app/settings_dialog.h"
#include "tests/support/game_folder.h"

namespace {

// Each case pairs a whole command line with the text ArgumentsText must return once the program
// name and the separators after it are passed over. In the third case the quoted name runs to the
// quote after update.exe, the one space is skipped, and "acc pw" is left; a quote that never
// closes takes the whole line as the name, so nothing is left.
TEST(ArgumentsText, FollowsThePlatformsStartUpRules) {
    struct Case {
        const char* command_line;
        const char* arguments;
    };
    const Case cases[] = {
        {"update.exe", ""},
        {"update.exe acc pw", "acc pw"},
        {"\"C:\\Game Dir\\update.exe\" acc pw", "acc pw"},
        // The quoted name ends at its closing quote, even inside a word.
        {"\"up date\".exe acc", ".exe acc"},
        {"\"unterminated name acc", ""},
        // Tabs and other codes up to 32 end an unquoted name and are skipped after it.
        {"update.exe\t\t acc\tpw ", "acc\tpw "},
        {"update.exe \x01\x1f"
         "acc",
         "acc"},
        // GBK bytes are above 32: they belong to the name.
        {"升级.exe 帐号 密码", "帐号 密码"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // All cases share the one expectation below, so the trace names the command line that
        // failed.
        SCOPED_TRACE(c.command_line);
        EXPECT_STREQ(app::ArgumentsText(c.command_line), c.arguments);
    }
}

// Only a space splits the two fields: a tab is no blank, so "player\tsecret" gives kNoBlank, and a
// leading space gives an empty account. The account field holds 31 characters and the password 63;
// one more in either gives kTooLong.
TEST(AccountArguments, SplitAtTheFirstBlankWithinTheirFields) {
    struct Case {
        std::string arguments;
        app::AccountArguments result;
        const char* account;
        const char* password;
    };
    // 31 and 63 are the longest values that fit the 32- and 64-byte fields below with their
    // terminators.
    const std::string account31(31, 'a');
    const std::string password63(63, 'p');
    const Case cases[] = {
        {"player secret", app::AccountArguments::kTaken, "player", "secret"},
        {"player", app::AccountArguments::kNoBlank, "", ""},
        {"player ", app::AccountArguments::kTaken, "player", ""},
        {"player two words", app::AccountArguments::kTaken, "player", "two words"},
        {"player\tsecret", app::AccountArguments::kNoBlank, "", ""},
        {"", app::AccountArguments::kNoBlank, "", ""},
        {" secret", app::AccountArguments::kTaken, "", "secret"},
        {account31 + " " + password63, app::AccountArguments::kTaken, account31.c_str(),
         password63.c_str()},
        {account31 + "a x", app::AccountArguments::kTooLong, "", ""},
        {"x " + password63 + "p", app::AccountArguments::kTooLong, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Guard bytes after each field catch a write past its end.
        struct {
            char account[32];
            char guard1[8];
            char password[64];
            char guard2[8];
        } fields;
        // Filling every byte with 'X' first means the empty-string expectations for kNoBlank and
        // kTooLong pass only if TakeAccountArguments writes a terminator into both fields even
        // when it takes nothing.
        std::memset(&fields, 'X', sizeof fields);
        EXPECT_EQ(
            app::TakeAccountArguments(c.arguments.c_str(), fields.account, sizeof fields.account,
                                      fields.password, sizeof fields.password),
            c.result);
        EXPECT_STREQ(fields.account, c.account);
        EXPECT_STREQ(fields.password, c.password);
        // Eight untouched guard bytes after each field show that neither the 31- and 63-character
        // values nor the too-long ones are written beyond their field.
        EXPECT_EQ(std::string(fields.guard1, 8), std::string(8, 'X'));
        EXPECT_EQ(std::string(fields.guard2, 8), std::string(8, 'X'));
    }
}

// Enter runs before each test and must succeed. The tests below read updatecfg.ini, probe relative
// paths and compare against GetCurrentDirectoryA, so they rely on the fresh game folder being
// current.
class EditionConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Enter()); }
    testsupport::GameFolder folder;
};

// Count says 3 but keys exist only for entries 0 and 1. The 200-character name comes back as 127
// characters, and entry 2 gets the default name, kind 0 and an empty folder.
TEST_F(EditionConfigTest, EntriesWithDefaultsAndCutNames) {
    folder.Write("updatecfg.ini",
                 "[ServerType]\r\nCount=3\r\nServerName0=免费一区\r\nServerType0=1\r\n"
                 "DirName0=free\\one\r\nServerName1=" +
                     std::string(200, 'n') + "\r\n");
    EXPECT_EQ(app::ReadEditionCount(), 3);
    const app::EditionEntry first = app::ReadEditionEntry(0);
    EXPECT_STREQ(first.Name, "免费一区");
    EXPECT_EQ(first.Kind, 1);
    EXPECT_STREQ(first.Dir, "free\\one");
    EXPECT_EQ(std::string(app::ReadEditionEntry(1).Name), std::string(127, 'n'));
    const app::EditionEntry missing = app::ReadEditionEntry(2);
    EXPECT_STREQ(missing.Name, "配置错误");
    EXPECT_EQ(missing.Kind, 0);
    EXPECT_STREQ(missing.Dir, "");
}

// With no updatecfg.ini every value is 0. Saving true and 4 reads back as LastSelType 1, so the
// flag is stored as a number.
TEST_F(EditionConfigTest, CountAndRememberedChoiceDefaultToZero) {
    EXPECT_EQ(app::ReadEditionCount(), 0);
    EXPECT_EQ(app::ReadEditionChoice().LastSelType, 0);
    EXPECT_EQ(app::ReadEditionChoice().LastSel, 0);
    app::SaveEditionChoice(true, 4);
    EXPECT_EQ(app::ReadEditionChoice().LastSelType, 1);
    EXPECT_EQ(app::ReadEditionChoice().LastSel, 4);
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
        // The client path is the folder, a slash and the 12-character client name. With 50
        // characters that is 63 plus the terminator, 64 bytes; 51 would need 65, so FormClientPath
        // returns false.
        char path[app::kClientPathBytes];
        EXPECT_EQ(app::FormClientPath(c.dir.c_str(), path), c.formed);
        if (c.formed) {
            // The slash is appended verbatim, so "ed1/" forms "ed1//" and "ed1\" forms "ed1\/"
            // before the name. Both spellings are still found present.
            EXPECT_EQ(std::string(path), c.dir + "/Zelmoria.exe");
        }
        app::EditionEntry entry;
        // EditionPresent sees only the entry's folder here. An empty folder counts as present
        // although FormClientPath forms no path for it.
        std::snprintf(entry.Dir, sizeof entry.Dir, "%s", c.dir.c_str());
        EXPECT_EQ(app::EditionPresent(entry), c.present);
    }
    // A file name followed by a backslash is still reported present; an empty path is reported
    // absent.
    EXPECT_TRUE(app::PathPresent("ed1\\Zelmoria.exe\\"));
    EXPECT_FALSE(app::PathPresent(""));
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
        // "http:" plus 254 characters is 259 and is kept as given. One more character makes
        // FormPageTarget return false and leave the target empty rather than cut.
        char target[app::kPageTargetBytes];
        EXPECT_EQ(app::FormPageTarget(c.url.c_str(), target), c.formed);
        EXPECT_EQ(std::string(target), c.target);
    }
}

// Position 1 reads key url1. With no url0 key, position 0 gets the fixed default address.
TEST_F(EditionConfigTest, PageKeyIsTheRememberedPosition) {
    folder.Write("updatecfg.ini", "[ServerType]\r\nurl1=http://www.example.com/one\r\n");
    char url[app::kPageUrlBytes];
    app::ReadPageUrl(1, url);
    EXPECT_STREQ(url, "http://www.example.com/one");
    app::ReadPageUrl(0, url);
    EXPECT_STREQ(url, "http://www.example.com/");
}

// A drive path is shown as it is. Any other value is joined to the directory with one backslash:
// "\Shots" does not double it, an empty value leaves a trailing backslash, and an empty directory
// leaves the value alone.
TEST(FolderBoxText, DrivePathsAsTheyAreOthersUnderTheCurrentDirectory) {
    struct Case {
        std::string cap_path;
        std::string directory;
        std::string text;
    };
    // "C:\" plus 290 characters is 293. Adding "\1234" gives 298, the most OK writes back;
    // "\12345" would give 299 and be cut, so the relative text is shown instead.
    const std::string deep(290, 'd');
    const Case cases[] = {
        {"DURed", "C:\\Game", "C:\\Game\\DURed"},
        {"D:\\Shots", "C:\\Game", "D:\\Shots"},
        {"\\Shots", "C:\\Game", "C:\\Game\\Shots"},
        {"sub\\dir", "C:\\Game", "C:\\Game\\sub\\dir"},
        {"", "C:\\Game", "C:\\Game\\"},
        // 298 bytes still fit what OK writes back; 299 would be cut, so the
        // value stays relative.
        {"1234", "C:\\" + deep, "C:\\" + deep + "\\1234"},
        {"12345", "C:\\" + deep, "12345"},
        {"DURed", "", "DURed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap_path);
        char text[app::kCapPathBytes];
        app::FormFolderBoxText(c.cap_path.c_str(), c.directory.c_str(), text);
        EXPECT_EQ(std::string(text), c.text);
    }
}

}  // namespace
