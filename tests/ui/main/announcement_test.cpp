// The announcement page and its check, against a stand-in browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "ui/main/announcement.h"
#include "ui/skin/page_browser.h"

namespace {

// A browser whose answers the test sets; it records every navigation.
class StandInBrowser : public skin::PageBrowser {
public:
    // Fails and records nothing while reachable is false; otherwise each address is appended in
    // call order.
    bool Navigate(const char* address) override {
        if (!reachable) return false;
        navigations.push_back(address);
        return true;
    }
    // Hands back whatever the test set in ready, and succeeds only while reachable.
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
    // The check treats this starting value as still loading; it reports done only once the test
    // sets skin::kReadyStateComplete.
    int32_t ready = 1;
    std::wstring title;
    bool has_title = true;
    std::vector<std::string> navigations;
};

class AnnouncementTest : public ::testing::Test {
protected:
    // The game folder holds two sections with different url, title and default values, so a test
    // can tell which section a page read.
    void SetUp() override {
        ASSERT_TRUE(folder.Enter());
        folder.Write(
            "updatecfg.ini",
            "[announce]\r\nurl=http://news.example.com/\r\ntitle=News\r\ndefault=news.htm\r\n"
            "[announce_4W4W]\r\nurl=http://4w.example.com/\r\ntitle=Portal\r\ndefault=p.htm\r\n");
    }
    testsupport::GameFolder folder;
    StandInBrowser browser;
};

// The section name given to Announcement picks which url Show navigates to, in the order the pages
// were shown.
TEST_F(AnnouncementTest, SectionChoosesTheKeys) {
    mainwin::Announcement plain(browser, "announce");
    mainwin::Announcement portal(browser, "announce_4W4W");
    EXPECT_TRUE(plain.Show());
    EXPECT_TRUE(portal.Show());
    EXPECT_EQ(browser.navigations,
              (std::vector<std::string>{"http://news.example.com/", "http://4w.example.com/"}));
}

TEST_F(AnnouncementTest, CheckWaitsForLoadingThenKeepsOrReplacesThePage) {
    // The replacement page is the section's default file in the game folder, joined with a
    // backslash.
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
        // A fresh browser for each case, so navigations holds only that case's addresses.
        StandInBrowser b;
        mainwin::Announcement page(b, "announce");
        ASSERT_TRUE(page.Show());
        b.title = c.title;
        b.has_title = c.has_title;
        // A title that does not match, like "news" against "News", or a missing title (has_title
        // false), replaces the page once loading is complete.
        EXPECT_FALSE(page.Check()) << "still loading";
        b.ready = skin::kReadyStateComplete;
        EXPECT_TRUE(page.Check());
        const std::vector<std::string> expected =
            c.replaced ? std::vector<std::string>{"http://news.example.com/", fallback}
                       : std::vector<std::string>{"http://news.example.com/"};
        EXPECT_EQ(b.navigations, expected);
    }
}

// The wide title is compared with the narrow text after conversion; a title holding only the first
// two characters does not match.
TEST_F(AnnouncementTest, ChineseTitleMatchesAfterConversion) {
    EXPECT_TRUE(mainwin::TitleMatches(L"\u9752\u9704\u68a6\u5f55\u5ba2\u6237\u7aef\u9875\u9762",
                                      "青霄梦录客户端页面"));
    EXPECT_FALSE(mainwin::TitleMatches(L"\u9752\u9704", "青霄梦录客户端页面"));
}

// With an unreachable browser Show fails, Check never succeeds and nothing is navigated.
TEST_F(AnnouncementTest, NoBrowserNoCheck) {
    browser.reachable = false;
    mainwin::Announcement page(browser, "announce");
    EXPECT_FALSE(page.Show());
    EXPECT_FALSE(page.Check());
    EXPECT_TRUE(browser.navigations.empty());
}

}  // namespace
