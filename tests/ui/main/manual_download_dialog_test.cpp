// The manual download address: the record's or the deployment's fallback, and
// its checked opening in a browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/main/manual_download_dialog.h"

namespace {

// ManualDownloadAddress returns the record's address unchanged when it is nonempty and short
// enough; an empty address, a null one or one that is too long yields the fallback, and an empty
// fallback simply comes back empty.
TEST(ManualDownloadAddressTest, RecordAddressOrTheFallback) {
    const char fallback[] = "dl.example.com/fallback";
    EXPECT_STREQ(mainwin::ManualDownloadAddress("http://a.example.com/x", fallback),
                 "http://a.example.com/x");
    EXPECT_STREQ(mainwin::ManualDownloadAddress("", fallback), fallback);
    EXPECT_STREQ(mainwin::ManualDownloadAddress(nullptr, fallback), fallback);
    EXPECT_STREQ(mainwin::ManualDownloadAddress("", ""), "") << "no fallback configured";
    const std::string longest = "http://" + std::string(120, 'a');
    EXPECT_EQ(mainwin::ManualDownloadAddress(longest.c_str(), fallback), longest)
        << "127 characters fit whole";
    EXPECT_STREQ(mainwin::ManualDownloadAddress((longest + "b").c_str(), fallback), fallback)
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
        // The output is checked on refusal too, so a refused address must leave out holding an
        // empty string, not leftover text.
        char out[mainwin::kMaxBrowserAddressBytes];
        EXPECT_EQ(mainwin::FormBrowserAddress(c.address, out), c.opened != nullptr) << c.address;
        EXPECT_STREQ(out, c.opened == nullptr ? "" : c.opened) << c.address;
    }
}

struct ShellCall {
    std::string file;
    std::string parameters;
};
// Shared between RecordShell and the test body, so each scenario clears g_calls and sets
// g_iexplore_present before calling OpenInBrowser.
std::vector<ShellCall> g_calls;
bool g_iexplore_present = true;

// Logs every launch request and reports failure only for "iexplore" while g_iexplore_present is
// false, which lets the test make the first attempt fail.
bool RecordShell(const char* file, const char* parameters) {
    g_calls.push_back({file, parameters == nullptr ? "" : parameters});
    return g_iexplore_present || std::string(file) != "iexplore";
}

// OpenInBrowser first launches "iexplore" with the formed address as its parameter; if that fails
// it launches the address itself with no parameters, so two calls are logged. An address
// FormBrowserAddress refuses is never launched.
TEST(ManualDownloadAddressTest, IexploreFirstThenTheDefaultBrowser) {
    g_calls.clear();
    g_iexplore_present = true;
    EXPECT_TRUE(mainwin::OpenInBrowser("www.example.com", RecordShell));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].file, "iexplore");
    EXPECT_EQ(g_calls[0].parameters, "http://www.example.com");

    g_calls.clear();
    g_iexplore_present = false;
    EXPECT_TRUE(mainwin::OpenInBrowser("https://dl.example.com/", RecordShell));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].file, "https://dl.example.com/");
    EXPECT_EQ(g_calls[1].parameters, "");

    g_calls.clear();
    EXPECT_FALSE(mainwin::OpenInBrowser("notepad.exe c:\\boot.ini", RecordShell));
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
