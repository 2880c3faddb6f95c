// The game's command line, the page check against a stand-in browser, and the
// checked opening of the manual download address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "ui/main/announcement.h"
#include "ui/main/launch_game.h"
#include "ui/skin/manual_download_dialog.h"

namespace {

// With pass false the game string is copied as is and account and password are dropped; with pass
// true the three are joined by single spaces without quoting, so "game.exe", "ann", "secret word"
// gives "game.exe ann secret word", and an empty password still leaves the trailing space.
TEST(FormGameCommandLineTest, Cases) {
    const struct {
        const char* game;
        bool pass;
        const char* account;
        const char* password;
        const char* expected;
    } cases[] = {
        {"game.exe", false, "ann", "pw", "game.exe"},
        {"game.exe -window", false, "", "", "game.exe -window"},
        {"game.exe", true, "ann", "secret word", "game.exe ann secret word"},
        {"game.exe", true, "ann", "", "game.exe ann "},
        {"C:\\Program Files\\g.exe", true, "a", "b", "C:\\Program Files\\g.exe a b"},
    };
    for (const auto& c : cases) {
        char out[config::kGameCommandBytes];
        EXPECT_TRUE(mainwin::FormGameCommandLine(c.game, c.pass, c.account, c.password, out));
        EXPECT_STREQ(out, c.expected);
    }
}

// The output holds at most 255 characters: a 255-character game fits while 256 is refused, and 200
// + 1 + 7 + 1 + 60 = 269 characters is refused with out left empty instead of holding a shortened
// command.
TEST(FormGameCommandLineTest, ACommandThatDoesNotFitIsRefusedNotCut) {
    const std::string game(200, 'g');
    const std::string password(60, 'p');
    char out[config::kGameCommandBytes];
    EXPECT_FALSE(
        mainwin::FormGameCommandLine(game.c_str(), true, "account", password.c_str(), out));
    EXPECT_STREQ(out, "");
    const std::string fits(255, 'g');
    EXPECT_TRUE(mainwin::FormGameCommandLine(fits.c_str(), false, "", "", out));
    EXPECT_FALSE(mainwin::FormGameCommandLine((fits + "g").c_str(), false, "", "", out));
}

// A browser whose answers the test sets; it records every navigation.
class StandInBrowser : public mainwin::PageBrowser {
public:
    // A refused navigation is not recorded, so navigations lists only the addresses sent while
    // reachable.
    bool Navigate(const char* address) override {
        if (!reachable) return false;
        navigations.push_back(address);
        return true;
    }
    // Each query reports failure whenever reachable is false, so one flag models a browser that
    // cannot be reached at all.
    bool ReadyState(int32_t* state) override {
        *state = ready;
        return reachable;
    }
    bool LocationName(std::wstring* out, bool* has) override {
        *out = title;
        *has = has_title;
        return reachable;
    }

    bool reachable = true;
    // The tests treat this starting value as still loading: Check returns false until a test sets
    // ready to kReadyStateComplete.
    int32_t ready = 1;
    std::wstring title;
    // With has_title false the browser reports no title at all, which Check handles like a wrong
    // title.
    bool has_title = true;
    std::vector<std::string> navigations;
};

class AnnouncementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Enter());
        // Each section has its own url, title and default keys, so the address an Announcement
        // navigates to shows which section it read.
        folder.Write(
            "updatecfg.ini",
            "[announce]\r\nurl=http://news.example.com/\r\ntitle=News\r\ndefault=news.htm\r\n"
            "[announce_4W4W]\r\nurl=http://4w.example.com/\r\ntitle=Portal\r\ndefault=p.htm\r\n");
    }
    testsupport::GameFolder folder;
    StandInBrowser browser;
};

TEST_F(AnnouncementTest, SectionChoosesTheKeys) {
    mainwin::Announcement plain(browser, "announce");
    mainwin::Announcement portal(browser, "announce_4W4W");
    EXPECT_TRUE(plain.Show());
    EXPECT_TRUE(portal.Show());
    EXPECT_EQ(browser.navigations,
              (std::vector<std::string>{"http://news.example.com/", "http://4w.example.com/"}));
}

// Show navigates to the section's url. Check returns false while the page loads, then compares the
// title with the section's title exactly. On a mismatch or a missing title it navigates once more,
// to the folder path joined with default, here folder + "\\news.htm".
TEST_F(AnnouncementTest, CheckWaitsForLoadingThenKeepsOrReplacesThePage) {
    const std::string fallback = folder.Path() + "\\news.htm";
    const struct {
        const wchar_t* title;
        bool has_title;
        bool replaced;
    } cases[] = {
        {L"News", true, false},
        {L"news", true, true},  // letter case counts
        {L"Error", true, true},
        {L"", false, true},  // no title at all
    };
    for (const auto& c : cases) {
        StandInBrowser b;
        mainwin::Announcement page(b, "announce");
        ASSERT_TRUE(page.Show());
        b.title = c.title;
        b.has_title = c.has_title;
        EXPECT_FALSE(page.Check()) << "still loading";
        b.ready = mainwin::kReadyStateComplete;
        EXPECT_TRUE(page.Check());
        const std::vector<std::string> expected =
            c.replaced ? std::vector<std::string>{"http://news.example.com/", fallback}
                       : std::vector<std::string>{"http://news.example.com/"};
        EXPECT_EQ(b.navigations, expected);
    }
}

// The wide title is compared with the configured narrow title after conversion; a title that is
// only a leading part of it does not match.
TEST_F(AnnouncementTest, ChineseTitleMatchesAfterConversion) {
    EXPECT_TRUE(mainwin::TitleMatches(L"\u9752\u9704\u68a6\u5f55\u5ba2\u6237\u7aef\u9875\u9762",
                                      "青霄梦录客户端页面"));
    EXPECT_FALSE(mainwin::TitleMatches(L"\u9752\u9704", "青霄梦录客户端页面"));
}

// When the first navigation fails, Show reports it, and Check neither reads the page nor navigates
// to the fallback.
TEST_F(AnnouncementTest, NoBrowserNoCheck) {
    browser.reachable = false;
    mainwin::Announcement page(browser, "announce");
    EXPECT_FALSE(page.Show());
    EXPECT_FALSE(page.Check());
    EXPECT_TRUE(browser.navigations.empty());
}

TEST(ManualDownloadAddressTest, StoredAddress) {
    skin::SetManualDownloadAddress("http://a.example.com/x");
    EXPECT_STREQ(skin::ManualDownloadAddress(), "http://a.example.com/x");
    skin::SetManualDownloadAddress("");
    EXPECT_STREQ(skin::ManualDownloadAddress(), skin::kDefaultManualDownloadAddress);
    const std::string longest = "http://" + std::string(120, 'a');
    skin::SetManualDownloadAddress(longest.c_str());
    EXPECT_EQ(skin::ManualDownloadAddress(), longest) << "127 characters fit whole";
    skin::SetManualDownloadAddress((longest + "b").c_str());
    EXPECT_STREQ(skin::ManualDownloadAddress(), skin::kDefaultManualDownloadAddress)
        << "a longer address would be cut into a wrong one";
}

TEST(ManualDownloadAddressTest, OnlyWebAddressesReachTheBrowser) {
    const struct {
        const char* address;
        const char* opened;  // null: refused
    } cases[] = {
        {"http://dl.example.com/client.exe", "http://dl.example.com/client.exe"},
        {"HTTPS://dl.example.com/", "HTTPS://dl.example.com/"},
        {"www.example.com", "http://www.example.com"},
        {"dl.example.com:8080/new?v=2", "http://dl.example.com:8080/new?v=2"},
        {"http://", nullptr},
        {"file:///C:/Windows/system32/calc.exe", nullptr},
        {"C:\\Windows\\system32\\cmd.exe", nullptr},
        {"calc.exe /c del", nullptr},
        {"\\\\server\\share\\setup.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://a.example.com/\" -nohome", nullptr},
        {"-embedding", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        char out[skin::kMaxBrowserAddressBytes];
        EXPECT_EQ(skin::FormBrowserAddress(c.address, out), c.opened != nullptr) << c.address;
        EXPECT_STREQ(out, c.opened == nullptr ? "" : c.opened) << c.address;
    }
}

struct ShellCall {
    std::string file;
    std::string parameters;
};
// Shared by RecordShell and the test below, so each part of that test clears it first.
std::vector<ShellCall> g_calls;
bool g_iexplore_present = true;

// Records every call and fails only for the file "iexplore" while g_iexplore_present is false,
// letting a test make the first browser choice fail.
bool RecordShell(const char* file, const char* parameters) {
    g_calls.push_back({file, parameters == nullptr ? "" : parameters});
    return g_iexplore_present || std::string(file) != "iexplore";
}

// OpenInBrowser first runs "iexplore" with the formed address as its parameters. Only when that
// fails does it hand the address itself to the shell as the file, with no parameters. A refused
// address never reaches the shell.
TEST(ManualDownloadAddressTest, IexploreFirstThenTheDefaultBrowser) {
    g_calls.clear();
    g_iexplore_present = true;
    EXPECT_TRUE(skin::OpenInBrowser("www.example.com", RecordShell));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].file, "iexplore");
    EXPECT_EQ(g_calls[0].parameters, "http://www.example.com");

    g_calls.clear();
    g_iexplore_present = false;
    EXPECT_TRUE(skin::OpenInBrowser("https://dl.example.com/", RecordShell));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].file, "https://dl.example.com/");
    EXPECT_EQ(g_calls[1].parameters, "");

    g_calls.clear();
    EXPECT_FALSE(skin::OpenInBrowser("notepad.exe c:\\boot.ini", RecordShell));
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
